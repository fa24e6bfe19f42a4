#pragma once

#include "platform/MediaDecoder.h"

#include <QString>
#include <QStringList>

// What a run asks ffmpeg for beside the option text, for one source: the source's tags and
// chapters, the streams to keep, and a line for each stream or detail the output goes
// without. The option text and its "Parameters" line stay the user's.
struct TrackRequest {
    QString extension;       // of the output: ".mkv"
    bool audioRun = false;   // an extraction: one audio track, no pictures
    bool keepTracks = false; // every audio track and the subtitles the container holds
    bool typed = false;      // a typed text chooses its streams itself
    QString options;         // the option text the file runs with
    TFileStreamInfo source;
};

struct TrackPlan {
    QStringList arguments; // after the option text
    // The lines of the file's block: what the output goes without ("Left out: audio 2
    // (German): keeping every track is off"), then what the encoders make of its sound.
    QStringList leftOut;
    // When the plan keeps subtitles: the arguments without them, for a second try when the
    // converter refuses them, and the lines that then say so. Empty otherwise.
    QStringList withoutSubtitles;
    QStringList subtitlesRefused;
};

TrackPlan PlanTracks(const TrackRequest& request);

// Whether ffmpeg writes chapters into a file with this extension (".mkv").
bool HoldsChapters(const QString& extension);
