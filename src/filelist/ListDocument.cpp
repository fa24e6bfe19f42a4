#include "filelist/ListDocument.h"

#include <QStringDecoder>

namespace {
QStringList SplitLines(const QString& text) {
    QStringList lines;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// The document's own byte-order mark is gone by now; a U+FEFF after it is part of a path and
// stays, so no line can decode to nothing.
constexpr QStringDecoder::Flags DecoderFlags =
    QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

QString DecodeUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, DecoderFlags);
    QString text = decoder.decode(bytes);
    // A half of a surrogate pair names no character and could not be saved back as UTF-8:
    // it reads as the replacement character, as invalid UTF-8 would.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// UTF-8 where the bytes are valid UTF-8, Latin-1 where they are not.
QString DecodeLine(const QByteArray& line) {
    QStringDecoder utf8(QStringDecoder::Utf8, DecoderFlags);
    const QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(line);
}
} // namespace

QByteArray ListDocumentBytes(const QStringList& paths) {
    QByteArray bytes;
    // A first path that itself starts with U+FEFF would be taken for a byte-order mark and
    // lose it; a real mark in front keeps it.
    if (!paths.isEmpty() && paths.first().startsWith(QChar(0xFEFF)))
        bytes += "\xEF\xBB\xBF";
    for (const QString& path : paths) {
        bytes += path.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QStringList ParseListDocument(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return SplitLines(DecodeUtf16(bytes.mid(2), QStringDecoder::Utf16LE));
    if (bytes.startsWith("\xFE\xFF"))
        return SplitLines(DecodeUtf16(bytes.mid(2), QStringDecoder::Utf16BE));
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringList lines;
    // Line by line, so one line in an 8-bit code page does not spoil the others.
    const QString latin = QString::fromLatin1(body); // one byte per character: splits exactly
    for (const QString& line : SplitLines(latin))
        lines.append(DecodeLine(line.toLatin1()));
    return lines;
}

QString FirstUnsaveableEntry(const QStringList& paths) {
    for (const QString& path : paths)
        if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
            return path;
    return QString();
}

QString UnsaveableEntryText(const QString& entry) {
    // The name is shown with its line breaks made visible, or the message would break there.
    QString shown = entry;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("A list document cannot hold a name with a line break: ") + shown;
}

bool IsListDocumentName(const QString& path) {
    return path.endsWith(QStringLiteral(".fls"), Qt::CaseInsensitive);
}
