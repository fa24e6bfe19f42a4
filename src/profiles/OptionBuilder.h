#pragma once

#include "filelist/SourceFacts.h"
#include "profiles/Catalogue.h"
#include "profiles/EffectSettings.h"

#include <QString>

// One setting box as the builders see it: its position (−1 = nothing selected) and the
// text it shows (empty when nothing is selected).
struct BoxChoice {
    int position = -1;
    QString text;
};

// Everything the option builders read, taken from the setting boxes in one go, so the
// window, the command line and the tests build the same text from the same values.
struct ConversionSnapshot {
    BoxChoice videoFormat;
    BoxChoice videoEncoder;
    BoxChoice audioEncoder;
    BoxChoice frameSize;
    BoxChoice aspect;
    BoxChoice frameRate;
    BoxChoice videoBitrate;
    BoxChoice sampleRate;
    BoxChoice channel;
    BoxChoice audioBitrate;
    BoxChoice audioFormat;
    EffectSettings effects;
    // Every audio track and subtitle the container holds: the run names the streams, and
    // the text no longer turns the subtitles off.
    bool keepTracks = false;
    int loudness = 0; // the position of "Loudness:"; the run measures and corrects
};

// The snapshot that boxes at these positions would give, with the catalogue's entries
// and customFrameSize in the frame size list's last entry.
ConversionSnapshot
SnapshotFromPositions(const SettingPositions& positions, const EffectSettings& effects = {},
                      const QString& customFrameSize = Catalogue::DefaultCustomFrameSize());

// The output options of a video conversion of one source, in ffmpeg's command-line syntax,
// without file names. "Original" keeps what the source has, and a choice the encoder
// cannot take becomes the nearest one it can; an unknown source (the default) is taken as
// an ordinary one.
QString BuildVideoOptions(const ConversionSnapshot& settings, const SourceFacts& source = {});

// The output options of an audio extraction of one source.
QString BuildAudioOptions(const ConversionSnapshot& settings, const SourceFacts& source = {});

// The output options of one source for a job: an extraction (extractAudio) or a conversion.
QString BuildJobOptions(const ConversionSnapshot& settings, bool extractAudio,
                        const SourceFacts& source = {});
// The output extension of one source for a job: the container's, or the extraction's.
QString JobExtension(const ConversionSnapshot& settings, bool extractAudio,
                     const SourceFacts& source = {});

// Whether an extraction with these settings copies the source's first audio stream as it is.
inline bool CopiesAudio(const ConversionSnapshot& settings) {
    return settings.audioFormat.position == Catalogue::CopyAudioFormat;
}

// The output extension of an extraction of one source: the copied codec's file type, else
// the chosen format's.
QString ExtractionExtension(const ConversionSnapshot& settings, const SourceFacts& source = {});
