#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One block of ffmpeg's "-progress" output: key=value lines ended by a "progress=" line.
// A value ffmpeg could not give (N/A, missing key, garbage) stays at -1.
struct FfmpegProgressBlock {
    qint64 frame = -1;
    double fps = -1;
    double quality = -1;     // stream_0_0_q, the first video stream's quantiser
    double bitRateKbps = -1; // "bitrate=  66.1kbits/s"
    qint64 totalSize = -1;   // bytes written so far
    qint64 outTimeUs = -1;   // microseconds of output so far
    bool end = false;        // "progress=end": ffmpeg has written its last block
};

// Reads one "key=value" line into block. True when the line closes the block
// ("progress=continue" or "progress=end").
bool ParseFfmpegProgressLine(const QByteArray& line, FfmpegProgressBlock& block);

// "HH:MM:SS.ffffff" (ffmpeg's out_time) in microseconds; -1 for N/A, negative or malformed.
qint64 ParseFfmpegClock(const QByteArray& text);

// The last few lines ffmpeg wrote to its error output, joined by carriage returns, without
// the addresses it puts in its "[libx264 @ 0x55aa07eb4a40]" prefixes, which mean nothing to a
// user.
QString LastErrorLines(const QByteArray& errors);
// The first few of those lines: where ffmpeg refuses its options, it names the cause first.
QString FirstErrorLines(const QByteArray& errors);

// Cuts the progress stream into blocks, whatever the size of the pieces it is fed: a line
// or a block split across two reads is completed by the next one.
class FfmpegProgressReader {
public:
    // The blocks completed by these bytes, oldest first.
    QVector<FfmpegProgressBlock> Feed(const QByteArray& bytes);

private:
    QByteArray m_partialLine;
    FfmpegProgressBlock m_block;
};
