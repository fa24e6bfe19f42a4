/*
 * Wraps libavformat, libavcodec and libswscale behind the FrameDecoder interface for the first
 * video stream of a file. LoadFile opens the MediaInput, then the DecodingRun on that stream and
 * the FrameStepper built on the run; every decode and seek call goes through the stepper, which
 * holds the current picture. Times cross the interface in microseconds counted from the file's
 * start and are converted to the stream's time base on the way in and back on the way out.
 * CopyToBitmap turns the stepper's current picture into rotated RGB24 rows with a cached swscale
 * context, which CloseFile frees.
 */
#include "platform/FFFrameDecoder.h"

#include "platform/BitmapRotation.h"
#include "platform/FFDecoder.h"
#include "platform/MediaFile.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr int64_t NoTime = AV_NOPTS_VALUE;
// Spare bytes after an RGB picture: some swscale writers store whole vectors.
constexpr int PicturePadding = 64;
} // namespace

FFFrameDecoder::FFFrameDecoder() = default;

FFFrameDecoder::~FFFrameDecoder() {
    CloseFile();
}

std::unique_ptr<FrameDecoder> FFFrameDecoder::Create() {
    return std::make_unique<FFFrameDecoder>();
}

bool FFFrameDecoder::AVLibLoaded() const {
    // Asks a fresh probing decoder, so the answer reflects library state that decoders share
    // rather than anything held by this object.
    return FFDecoder().AVLibLoaded();
}

bool FFFrameDecoder::LoadAVLib(const QString& folder) {
    // The probing decoder owns the check of the library series; both share its outcome.
    FFDecoder libraries;
    if (libraries.LoadAVLib(folder))
        return true;
    // The error text is only taken over on failure, so a success leaves m_lastError as it was.
    m_lastError = libraries.LastErrMsg();
    return false;
}

void FFFrameDecoder::SetCacheBudget(qint64 bytes) {
    m_stepper.SetCacheBudget(bytes);
}

bool FFFrameDecoder::LoadFile(const QString& path, const QString& formatName) {
    // Reopening always starts from a clean state: the stepper, the scaler, the run and the input
    // are all released first.
    CloseFile();
    if (!m_input.Open(path, formatName, m_lastError))
        return false;
    AVFormatContext* format = m_input.Format();
    // start_time is in AV_TIME_BASE (microsecond) units; a file without one gets a zero offset, so
    // its times are used unshifted.
    m_startUs = format->start_time != NoTime ? format->start_time : 0;
    const int videoIndex = m_input.FirstVideoStream();
    m_input.ReadOnly(videoIndex); // only the first video stream is ever read
    m_stepper.Open();
    m_run.Open(format, m_input.Stream(videoIndex), videoIndex);
    return true;
}

void FFFrameDecoder::CloseFile() {
    // The stepper goes before the run it was constructed on, and the input is closed last.
    m_stepper.Close();
    sws_freeContext(m_sws);
    m_sws = nullptr;
    m_run.Close();
    m_input.Close();
}

TFileStreamInfo FFFrameDecoder::FileStreamInfo() const {
    return m_input.FileStreamInfo();
}

QString FFFrameDecoder::FormatName() const {
    return m_input.FormatName();
}

int FFFrameDecoder::VideoStreamCount() const {
    return m_input.VideoStreamCount();
}

TFirstVideoStreamInfo FFFrameDecoder::FirstVideoStreamInfo() const {
    TFirstVideoStreamInfo info;
    const AVStream* video = m_run.Video();
    if (!video)
        return info;
    info.FrameRate = StreamFrameRate(video);
    // Only a positive duration is reported; otherwise the default in TFirstVideoStreamInfo stays.
    if (const qint64 duration = StreamDuration(video); duration > 0)
        info.DurationScaled = duration;
    const QSize size = ShownSize(video);
    info.Width = size.width();
    info.Height = size.height();
    return info;
}

TFrameInfo FFFrameDecoder::FrameInfo() const {
    TFrameInfo info;
    // Without a current picture the default TFrameInfo is returned.
    if (m_stepper.HasCurrent()) {
        info.PTS = ToMicroseconds(m_stepper.CurrentTime());
        info.KeyFrame = m_stepper.Current()->key_frame != 0;
    }
    return info;
}

bool FFFrameDecoder::Usable(int stream) const {
    // Only the default stream argument -1 is accepted; any explicit index makes every Decode call
    // return false.
    return stream == -1 && m_run.CanDecode();
}

int64_t FFFrameDecoder::ToStreamTime(qint64 microseconds) const {
    // Far beyond any real file, yet clear of overflow once the start time is added.
    constexpr qint64 Limit = qint64(1) << 60;
    const qint64 bounded = std::clamp(microseconds, -Limit, Limit);
    // Example: 1,000,000 µs with a zero start in a 1/90000 time base gives 90000 stream ticks.
    return av_rescale_q(bounded + m_startUs, MicrosecondTimeBase, m_run.Video()->time_base);
}

qint64 FFFrameDecoder::ToMicroseconds(int64_t streamTime) const {
    if (streamTime == NoTime || !m_run.Video())
        return NoTimeValue;
    // Subtracting the start offset makes the first frame of a file that starts at 1.4 s report
    // about 0.
    return av_rescale_q(streamTime, m_run.Video()->time_base, MicrosecondTimeBase) - m_startUs;
}

bool FFFrameDecoder::Decode(int stream) {
    return Usable(stream) && m_stepper.Decode();
}

bool FFFrameDecoder::DecodeNextKeyFrame(int stream) {
    return Usable(stream) && m_stepper.DecodeNextKeyFrame();
}

bool FFFrameDecoder::DecodePreviousFrame(int stream) {
    return Usable(stream) && m_stepper.DecodePreviousFrame();
}

bool FFFrameDecoder::DecodePreviousKeyFrame(int stream) {
    return Usable(stream) && m_stepper.DecodePreviousKeyFrame();
}

bool FFFrameDecoder::DecodeKeyFrameAt(qint64 time, int stream) {
    return Usable(stream) && m_stepper.DecodeKeyFrameAt(ToStreamTime(time));
}

bool FFFrameDecoder::Seek(qint64 time, TSeekFlags flags) {
    // Checks for a video stream before ToStreamTime, which reads its time base.
    return m_run.Video() && m_stepper.Seek(ToStreamTime(time), flags);
}

// --- picture -------------------------------------------------------------------------

bool FFFrameDecoder::CopyToBitmap(TBitmap& bitmap) {
    const AVFrame* picture = m_stepper.Current();
    if (!m_stepper.HasCurrent() || picture->width <= 0 || picture->height <= 0)
        return false;
    // The context is reused while the picture's size and pixel format stay the same, otherwise
    // replaced; the output has the same size in RGB24, so only the format changes.
    m_sws = sws_getCachedContext(
        m_sws, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
        picture->width, picture->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    // Untagged HD video is BT.709 in practice, smaller video BT.601.
    int colorSpace = picture->colorspace;
    if (colorSpace == AVCOL_SPC_UNSPECIFIED)
        colorSpace = picture->height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    // Limited range is assumed unless the picture is tagged full (JPEG) range. The output is full
    // range, with brightness 0 and contrast and saturation at 1.0 in 16.16 fixed point.
    const int fullRange = picture->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Refused for pictures that are RGB already, which need no matrix.
    sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorSpace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

    // Rows are rounded up to a multiple of 4 bytes: a width of 101 gives 303 bytes, and (303 + 3)
    // & ~3 = 304.
    const int bytesPerLine = (picture->width * 3 + 3) & ~3;
    QByteArray pixels;
    pixels.resize(static_cast<qsizetype>(bytesPerLine) * picture->height + PicturePadding);
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    const int targetStride[4] = {bytesPerLine, 0, 0, 0};
    const int rows = sws_scale(m_sws, picture->data, picture->linesize, 0, picture->height, target,
                               targetStride);
    // A short conversion leaves the caller's bitmap untouched, because it is only assigned at the
    // end.
    if (rows != picture->height)
        return false;
    // Drops the padding again, so Pixels holds exactly Height rows of BytesPerLine bytes.
    pixels.resize(static_cast<qsizetype>(bytesPerLine) * picture->height);
    TBitmap decoded;
    decoded.Width = picture->width;
    decoded.Height = picture->height;
    decoded.BytesPerLine = bytesPerLine;
    decoded.Pixels = std::move(pixels);
    // Shown (and saved) as players show it.
    bitmap = RotatedBitmap(decoded, DisplayRotation(m_run.Video()));
    return true;
}
