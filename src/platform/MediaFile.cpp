#include "platform/MediaFile.h"

#include "common/SafeFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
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

int InterruptCallback(void* opaque) {
    const auto* state = static_cast<const InterruptState*>(opaque);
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
    // The state outlives the open only as long as this call: the callback goes with it.
    InterruptState state{&interrupted, QDeadlineTimer(ProbeTimeLimitMs)};
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        av_dict_free(&options);
        error = AvErrorText(AVERROR(ENOMEM));
        return nullptr;
    }
    context->interrupt_callback = {&InterruptCallback, &state};
    int rc = avformat_open_input(&context, url.constData(), format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = AvErrorText(rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(context, nullptr);
    context->interrupt_callback = {nullptr, nullptr};
    if (rc < 0 || state.deadline.hasExpired()) {
        error = state.deadline.hasExpired() ? QStringLiteral("Reading the file took too long")
                                            : AvErrorText(rc);
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}
