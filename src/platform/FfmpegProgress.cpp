#include "platform/FfmpegProgress.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace {
constexpr qint64 MicrosecondsPerSecond = 1000000;

// ffmpeg pads some values with blanks ("speed=  24x", "bitrate=  72.7kbits/s").
qint64 ToCount(const QByteArray& value) {
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    return ok && number >= 0 ? number : -1;
}

double ToReal(QByteArray value, const char* unit = nullptr) {
    value = value.trimmed();
    if (unit && value.endsWith(unit))
        value.chop(qstrlen(unit));
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number >= 0 ? number : -1;
}
} // namespace

qint64 ParseFfmpegClock(const QByteArray& text) {
    const QByteArray clock = text.trimmed();
    if (clock.startsWith('-'))
        return -1;
    const QList<QByteArray> parts = clock.split(':');
    if (parts.size() != 3)
        return -1;
    const qint64 hours = ToCount(parts[0]);
    const qint64 minutes = ToCount(parts[1]);
    // More hours than microseconds can count is garbage, not a time.
    constexpr qint64 MaxHours =
        std::numeric_limits<qint64>::max() / (3600 * MicrosecondsPerSecond) - 1;
    if (hours < 0 || hours > MaxHours || minutes < 0 || minutes > 59)
        return -1;
    // Seconds carry up to six decimals; read them as digits, not as a double, so no
    // microsecond is lost to rounding.
    const QByteArray seconds = parts[2];
    const qsizetype dot = seconds.indexOf('.');
    const qint64 whole = ToCount(dot < 0 ? seconds : seconds.left(dot));
    if (whole < 0 || whole > 59)
        return -1;
    qint64 fraction = 0;
    if (dot >= 0) {
        QByteArray digits = seconds.mid(dot + 1).left(6);
        if (digits.isEmpty())
            return -1;
        for (const char digit : digits)
            if (digit < '0' || digit > '9')
                return -1;
        digits = digits.leftJustified(6, '0');
        fraction = digits.toLongLong();
    }
    return ((hours * 60 + minutes) * 60 + whole) * MicrosecondsPerSecond + fraction;
}

bool ParseFfmpegProgressLine(const QByteArray& line, FfmpegProgressBlock& block) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    const QByteArray key = line.left(equals).trimmed();
    const QByteArray value = line.mid(equals + 1).trimmed();
    if (key == "progress") {
        block.end = value == "end";
        return true;
    }
    if (key == "frame") {
        block.frame = ToCount(value);
    } else if (key == "fps") {
        block.fps = ToReal(value);
    } else if (key == "stream_0_0_q") {
        block.quality = ToReal(value);
    } else if (key == "bitrate") {
        block.bitRateKbps = ToReal(value, "kbits/s");
    } else if (key == "total_size") {
        block.totalSize = ToCount(value);
    } else if (key == "out_time_us") {
        const qint64 microseconds = ToCount(value);
        if (microseconds >= 0)
            block.outTimeUs = microseconds;
    } else if (key == "out_time_ms") {
        // Despite its name this is microseconds too (ffmpeg 5.1). The other two keys only
        // stand in when out_time_us gave no number.
        if (block.outTimeUs < 0)
            block.outTimeUs = ToCount(value);
    } else if (key == "out_time") {
        if (block.outTimeUs < 0)
            block.outTimeUs = ParseFfmpegClock(value);
    }
    return false;
}

QVector<FfmpegProgressBlock> FfmpegProgressReader::Feed(const QByteArray& bytes) {
    QVector<FfmpegProgressBlock> blocks;
    m_partialLine += bytes;
    qsizetype start = 0;
    for (qsizetype newline = m_partialLine.indexOf('\n'); newline >= 0;
         newline = m_partialLine.indexOf('\n', start)) {
        const QByteArray line = m_partialLine.mid(start, newline - start);
        start = newline + 1;
        if (ParseFfmpegProgressLine(line, m_block)) {
            blocks << m_block;
            m_block = FfmpegProgressBlock();
        }
    }
    m_partialLine.remove(0, start);
    return blocks;
}

namespace {
constexpr int ErrorLinesShown = 3;

// The lines ffmpeg wrote, cleaned, from the end or from the start. ffmpeg writes a message
// it repeats once and then "Last message repeated N times": the count goes with its message,
// and without it (cut off the kept tail) says nothing.
QString ErrorLines(const QByteArray& errors, bool fromEnd) {
    static const QRegularExpression address(QStringLiteral(" @ 0x[0-9a-fA-F]+\\]"));
    static const QRegularExpression repeated(
        QStringLiteral("^Last message repeated (\\d+) times$"));
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(errors).split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch count = repeated.match(text);
        if (count.hasMatch()) {
            if (!lines.isEmpty())
                lines.last() += QStringLiteral(" (repeated %1 more times)").arg(count.captured(1));
            continue;
        }
        text.replace(address, QStringLiteral("]"));
        lines.append(text);
    }
    const qsizetype shown = std::min<qsizetype>(lines.size(), ErrorLinesShown);
    // Line breaks in texts shown to the user are carriage returns.
    return (fromEnd ? lines.mid(lines.size() - shown) : lines.mid(0, shown))
        .join(QLatin1Char('\r'));
}
} // namespace

QString LastErrorLines(const QByteArray& errors) {
    return ErrorLines(errors, true);
}

QString FirstErrorLines(const QByteArray& errors) {
    return ErrorLines(errors, false);
}
