#pragma once

#include "platform/MediaDecoder.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <functional>
#include <memory>

// What the frame preview needs of a media decoder: open a file, step through the frames of
// its first video stream one by one or by key frame, seek, and copy the frame on display
// as an RGB picture. Times are microseconds counted from the start of the file; an unknown
// time is NoTimeValue.

struct TFirstVideoStreamInfo {
    qint64 DurationScaled = 0; // microseconds; 0 or less when unknown
    TRational FrameRate;       // den 0 when unknown
    int Width = 0;
    int Height = 0;
};

struct TFrameInfo {
    qint64 PTS = NoTimeValue; // presentation time of the frame on display
    bool KeyFrame = false;
};

// 24-bit RGB, rows of BytesPerLine bytes (a multiple of 4), top row first.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;
    QByteArray Pixels;
};

enum TSeekFlag : unsigned {
    sfBackward = 0x1, // the container's own backward seek
    sfAny = 0x2,      // any frame, not only key frames
};
Q_DECLARE_FLAGS(TSeekFlags, TSeekFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSeekFlags)

// One instance opens one file at a time and is used by one thread at a time. The stream
// argument of the decoding calls is -1: the first video stream (cover pictures of audio
// files do not count); the preview decodes no other.
class FrameDecoder {
public:
    virtual ~FrameDecoder() = default;

    virtual bool AVLibLoaded() const = 0;
    virtual bool LoadAVLib(const QString& folder) = 0;
    virtual QString LastErrMsg() const = 0;

    virtual bool LoadFile(const QString& path, const QString& formatName = QString()) = 0;
    virtual void CloseFile() = 0;

    virtual TFileStreamInfo FileStreamInfo() const = 0;
    virtual QString FormatName() const = 0; // "image2" for a single picture file
    virtual int VideoStreamCount() const = 0;
    virtual TFirstVideoStreamInfo FirstVideoStreamInfo() const = 0;

    // Each call moves to another frame and makes it the frame on display; false when there
    // is no such frame or decoding fails, and then the frame on display stays.
    virtual bool Decode(int stream = -1) = 0; // the next frame of the current run
    virtual bool DecodeNextKeyFrame(int stream = -1) = 0;
    virtual bool DecodePreviousFrame(int stream = -1) = 0;
    virtual bool DecodePreviousKeyFrame(int stream = -1) = 0;

    // Makes the key frame at or before time the frame on display, decoding that one picture
    // alone: the quick answer to a dragged slider. Steps from it are exact again.
    virtual bool DecodeKeyFrameAt(qint64 time, int stream = -1) = 0;

    // Repositions the reading: the next Decode delivers the first frame from there. The frame
    // on display stays until then.
    virtual bool Seek(qint64 time, TSeekFlags flags = {}) = 0;

    virtual TFrameInfo FrameInfo() const = 0;
    // The frame on display as RGB at its own size; false when there is none.
    virtual bool CopyToBitmap(TBitmap& bitmap) = 0;

    // Long work inside one call asks this between frames and gives up (returning false, the
    // frame on display unchanged) once it answers true. Called on the decoding thread.
    virtual void SetCancelCheck(std::function<bool()> check) = 0;
};

using FrameDecoderFactory = std::function<std::unique_ptr<FrameDecoder>()>;
