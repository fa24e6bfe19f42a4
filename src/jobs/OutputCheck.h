#pragma once

#include "platform/MediaDecoder.h"

#include <QString>
#include <optional>

// What a media file holds, as far as judging a finished output needs it.
struct MediaFacts {
    bool hasVideo = false; // a real video stream, not a cover picture
    bool hasAudio = false;
    qint64 duration = NoTimeValue;      // the container's, microseconds
    qint64 videoDuration = NoTimeValue; // the longest video stream's
    qint64 audioDuration = NoTimeValue; // the longest audio stream's
    qint64 firstAudioDuration = NoTimeValue;
    // Subtitles or data, whose end (a stray cue at 99:59:59) may lie far past the sound and
    // picture's and stretch the container's duration.
    bool otherStreams = false;
};

// The facts of the file the decoder has open.
MediaFacts FactsOfOpenFile(const MediaDecoder& decoder);

// What a whole output of a source must hold, given the option text it was converted with.
struct OutputExpectation {
    bool video = false;
    bool audio = false;
    qint64 length = NoTimeValue; // microseconds; NoTimeValue when it cannot be told
};

OutputExpectation ExpectedOutput(const MediaFacts& source, bool audioOnly, const QString& options);

// Why an output that opened is not whole ("The output is incomplete: 3.1 s of 10.0 s"), or
// nothing. A converter that runs out of disk may still say it succeeded and leave a file
// that opens but ends early, so its word is checked against the file itself.
std::optional<QString> OutputShortcoming(const OutputExpectation& expected,
                                         const MediaFacts& output);

// How much shorter than expected an output may be: muxers round the last packet, and a
// container's duration is an estimate in some formats.
constexpr double LengthToleranceShare = 0.02;
constexpr qint64 LengthToleranceMinimum = 500000; // microseconds
