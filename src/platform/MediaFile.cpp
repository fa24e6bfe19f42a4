#include "platform/MediaFile.h"

#include "common/SafeFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

QString AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace {
struct InterruptState {
    const std::function<bool()>* interrupted;
    QDeadlineTimer deadline;
};

// FFmpeg keeps a copy of the callback for the file's whole life, also for reads long after
// the opening (on other threads, too): the state is found through the opening thread, and
// any other call finds none and goes on.
thread_local const InterruptState* t_opening = nullptr;

int InterruptCallback(void*) {
    const InterruptState* state = t_opening;
    if (!state)
        return 0;
    return (state->deadline.hasExpired() || (*state->interrupted && (*state->interrupted)())) ? 1
                                                                                              : 0;
}
} // namespace

AVFormatContext* OpenMediaFile(const QString& path, const QString& formatName, QString& error,
                               const std::function<bool()>& interrupted) {
    // Opening a named pipe or a device waits for a writer that may never come.
    if (!IsRegularFile(path)) {
        error = QFileInfo::exists(path) ? QStringLiteral("Not a regular file")
                                        : QStringLiteral("File not found");
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    if (!formatName.isEmpty()) {
        format = av_find_input_format(formatName.toUtf8().constData());
        if (!format) {
            error = QStringLiteral("Unknown format: %1").arg(formatName);
            return nullptr;
        }
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const InterruptState state{&interrupted, QDeadlineTimer(ProbeTimeLimitMs)};
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        av_dict_free(&options);
        error = AvErrorText(AVERROR(ENOMEM));
        return nullptr;
    }
    context->interrupt_callback = {&InterruptCallback, nullptr};
    t_opening = &state;
    int rc = avformat_open_input(&context, url.constData(), format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        t_opening = nullptr;
        error = state.deadline.hasExpired() ? QStringLiteral("Reading the file took too long")
                                            : AvErrorText(rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(context, nullptr);
    t_opening = nullptr;
    if (rc < 0) {
        error = state.deadline.hasExpired() ? QStringLiteral("Reading the file took too long")
                                            : AvErrorText(rc);
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

int DisplayRotation(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    // The matrix turns counter-clockwise; a player rounds to the nearest quarter turn.
    const double counterClockwise =
        av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}
