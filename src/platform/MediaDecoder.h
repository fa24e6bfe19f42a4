#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <limits>
#include <memory>

// What the decoder reports of a whole file. Duration is in microseconds;
// NoTimeValue marks a container that does not know its duration.
constexpr qint64 NoTimeValue = std::numeric_limits<qint64>::min();

struct TRational {
    int num = 0;
    int den = 0;
};

enum class TStreamKind { Video, Audio, Subtitle, Other };

// One stream of a file, of any kind, as the properties window lists it. An empty text or a
// zero: the file does not tell.
struct TStreamInfo {
    TStreamKind Kind = TStreamKind::Other;
    QString Codec; // the codec's short name: "h264", "aac", "subrip"
    // Video: the pictures as they are shown, and their rate.
    int Width = 0;
    int Height = 0;
    TRational FrameRate;
    bool CoverPicture = false; // one still picture attached to the file, such as cover art
    // Audio.
    QString ChannelLayout; // "stereo", "5.1(side)", "3 channels"
    int Channels = 0;
    int SampleRate = 0; // hertz
    // Subtitles: text (SubRip, ASS, mov_text) or pictures (PGS, DVD); neither when unknown.
    bool TextSubtitle = false;
    bool PictureSubtitle = false;
    // Bookkeeping of the container that its reader sets aside (an MP4 file's chapter track).
    bool SetAside = false;
    bool DefaultTrack = false; // marked as the one to play of its kind
    // The stream's "language" and "title" tags.
    QString Language;
    QString Title;
    // A file carried along in the container (a font for ASS subtitles), and its name.
    bool Attachment = false;
    QString FileName;
};

struct TFileStreamInfo {
    qint64 Duration = NoTimeValue;
    qint64 StartTime = NoTimeValue;
    qint64 BitRate = 0;         // bits per second, 0 when unknown
    QList<TStreamInfo> Streams; // every stream, in the file's order
    int Chapters = 0;
};

struct TVideoStreamInfo {
    TRational FrameRate;
    qint64 BitRate = 0; // bits per second, 0 when unknown
    int Width = 0;
    int Height = 0;
    qint64 Duration = NoTimeValue; // microseconds
};

struct TAudioStreamInfo {
    QString Codec; // the codec's short name: "aac"; empty when unknown
    int Channels = 0;
    int SampleRate = 0;            // hertz
    qint64 BitRate = 0;            // bits per second, 0 when unknown
    qint64 Duration = NoTimeValue; // microseconds
};

// The media decoder as the file list, the run windows and the preview use it.
// One instance opens one file at a time; instances are independent and may live on
// different threads.
class MediaDecoder {
public:
    virtual ~MediaDecoder() = default;

    // Are the media libraries usable in this process? LoadAVLib checks them once; on
    // failure LastErrMsg() reads "Load library %s error(#%d): %s".
    virtual bool AVLibLoaded() const = 0;
    virtual bool LoadAVLib(const QString& folder) = 0;

    // Opens and probes a file; an empty format name detects the format from the content.
    virtual bool LoadFile(const QString& path, const QString& formatName = QString()) = 0;
    // Asked again and again while LoadFile opens a file; true gives the opening up at once
    // (Cancel in the adding window). The test runs on LoadFile's thread.
    virtual void SetInterruptTest(std::function<bool()> interrupted) { (void)interrupted; }
    virtual void CloseFile() = 0;

    virtual TFileStreamInfo FileStreamInfo() const = 0;
    virtual int VideoStreamCount() const = 0;
    // True for a real video stream; a cover picture attached to an audio file is not one.
    virtual bool IsVideoStream(int streamIndex) const = 0;
    virtual bool GetVideoStreamInfos(TVideoStreamInfo& info, int streamIndex) const = 0;
    virtual QString FormatName() const = 0;
    // All streams of the file, of every kind; a stream index runs from 0 to StreamCount() - 1.
    virtual int StreamCount() const { return 0; }
    // False for a stream that is not audio.
    virtual bool GetAudioStreamInfos(TAudioStreamInfo& info, int streamIndex) const {
        Q_UNUSED(info)
        Q_UNUSED(streamIndex)
        return false;
    }

    virtual QString LastErrMsg() const = 0;
};

using MediaDecoderFactory = std::function<std::unique_ptr<MediaDecoder>()>;
