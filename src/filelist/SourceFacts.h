#pragma once

#include <QString>
#include <QtGlobal>

// What a probe found out about a source that the conversion of it depends on. Rates are
// 0 when the file does not tell them; `known` is false for a source nobody probed.
struct SourceFacts {
    bool known = false;
    // The video stream a conversion takes (the first real one).
    bool hasVideo = false;
    qint64 videoBitRate = 0; // bits per second
    int frameRateNum = 0;
    int frameRateDen = 0;
    int width = 0;
    int height = 0;
    // The audio stream a conversion takes: ffmpeg picks the one with the most channels.
    bool hasAudio = false;
    int audioChannels = 0;
    int audioSampleRate = 0;  // hertz
    qint64 audioBitRates = 0; // of all audio streams together
    // The codec of the first audio stream, the one an extraction copies: ffmpeg's short
    // name ("aac"), empty when there is none or the codec is unknown.
    QString firstAudioCodec;
    qint64 containerBitRate = 0;
};

// The bit rate of the source's video: the stream's own, else what the container's rate
// leaves after the audio streams; 0 when neither is known.
inline qint64 SourceVideoBitRate(const SourceFacts& source) {
    if (source.videoBitRate > 0)
        return source.videoBitRate;
    if (source.hasVideo && source.containerBitRate > source.audioBitRates)
        return source.containerBitRate - source.audioBitRates;
    return 0;
}
