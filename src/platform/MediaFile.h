#pragma once

#include <QString>

struct AVFormatContext;

// Opens a media file for reading and reads its stream information. The path is always
// taken as a plain file: never as a protocol, a device or a playlist of other addresses.
// formatName empty: the format is detected from the content. On failure returns nullptr
// with the reason in error.
AVFormatContext* OpenMediaFile(const QString& path, const QString& formatName, QString& error);

// FFmpeg's text for an error code.
QString AvErrorText(int code);
