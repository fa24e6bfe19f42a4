#pragma once

#include "platform/MediaDecoder.h"

#include <QSize>
#include <QString>
#include <functional>

struct AVFormatContext;
struct AVStream;

// An opened media file as both decoders see it: its streams and what they tell of the file.
// A cover picture attached to an audio file is no video stream here.
class MediaInput {
public:
    MediaInput() = default;
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // As OpenMediaFile; a file opened before is closed first.
    bool Open(const QString& path, const QString& formatName, QString& error,
              const std::function<bool()>& interrupted = {});
    void Close();
    AVFormatContext* Format() const { return m_format; }

    TFileStreamInfo FileStreamInfo() const;
    QString FormatName() const;
    int StreamCount() const;
    // nullptr for an index out of range or no file.
    AVStream* Stream(int index) const;
    int VideoStreamCount() const;
    bool IsVideoStream(int index) const;
    int FirstVideoStream() const; // its index; -1 when there is none
    // Reading passes over every other stream.
    void ReadOnly(int index);

private:
    AVFormatContext* m_format = nullptr;
};

// The stream's average frame rate, else its base rate.
TRational StreamFrameRate(const AVStream* stream);
// The size of the stream's pictures as they are shown, turned as the stream asks.
QSize ShownSize(const AVStream* stream);
// Microseconds; NoTimeValue when unknown.
qint64 StreamDuration(const AVStream* stream);
