#pragma once

#include <QString>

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
// with the reason in error.
AVFormatContext* OpenMediaFile(const QString& path, const QString& formatName, QString& error);

// FFmpeg's text for an error code.
QString AvErrorText(int code);

// How far the stream's pictures are to be turned clockwise for display (0, 90, 180 or 270
// degrees), from its display matrix; 0 when it has none. Phones record portrait clips as
// landscape pictures with such a matrix, and players turn them.
int DisplayRotation(const AVStream* stream);
