#include "platform/MediaFile.h"

#include <QFile>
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

AVFormatContext* OpenMediaFile(const QString& path, const QString& formatName, QString& error) {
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
    AVFormatContext* context = nullptr;
    int rc = avformat_open_input(&context, url.constData(), format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = AvErrorText(rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(context, nullptr);
    if (rc < 0) {
        error = AvErrorText(rc);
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
