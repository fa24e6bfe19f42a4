#pragma once

#include <QString>
#include <functional>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVFormatContext;
struct AVStream;

// FFmpeg's microsecond time base. AV_TIME_BASE_Q is a C compound literal, which C++ only
// takes as a compiler extension.
constexpr AVRational MicrosecondTimeBase{1, AV_TIME_BASE};

// Opens a media file for reading and reads its stream information. The path is always
// taken as a plain file: never as a protocol, a device or a playlist of other addresses.
// formatName empty: the format is detected from the content. On failure returns nullptr
// with the reason in error. Only regular files are opened. Probing gives up when interrupted
// returns true (asked between reads, so a cancel takes effect within a moment) or when it has
// taken ProbeTimeLimitMs. The returned context no longer asks either.
AVFormatContext* OpenMediaFile(const QString& path, const QString& formatName, QString& error,
                               const std::function<bool()>& interrupted = {});

// Longer than any real file needs to show its streams, even from a slow disk.
constexpr int ProbeTimeLimitMs = 60000;

// FFmpeg's text for an error code.
QString AvErrorText(int code);

// How far the stream's pictures are to be turned clockwise for display (0, 90, 180 or 270
// degrees), from its display matrix; 0 when it has none. Phones record portrait clips as
// landscape pictures with such a matrix, and players turn them.
int DisplayRotation(const AVStream* stream);
