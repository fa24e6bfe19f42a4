#include "filelist/ListDocument.h"

#include <QLocale>
#include <QStringDecoder>

namespace {
char16_t Unit(QChar c) {
    return c.unicode();
}

char16_t Unit(char c) {
    return static_cast<unsigned char>(c);
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// The lines of a text, each decoded on its own; CR LF, CR and LF end a line, empty lines are
// dropped. Each line is cut from the text as it stands: a document of many names must not
// cost a copy of itself per step.
template <typename Text, typename Decode>
QStringList SplitLines(Text text, Decode decode) {
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? Unit(text.at(i)) : u'\n';
        if (!IsLineBreak(c))
            continue;
        if (i > start)
            lines.append(decode(text.sliced(start, i - start)));
        if (c == u'\r' && i + 1 < size && Unit(text.at(i + 1)) == u'\n')
            ++i;
        start = i + 1;
    }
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
QString DecodeLine(QByteArrayView line) {
    QStringDecoder utf8(QStringDecoder::Utf8, DecoderFlags);
    const QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(line);
}

// A name may hold the odd control character; text that is one in ten of them is none.
bool IsText(const QStringList& lines) {
    qsizetype characters = 0;
    qsizetype strange = 0;
    for (const QString& line : lines) {
        characters += line.size();
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar unit = line.at(i);
            if (unit.isNull())
                return false; // no name on this system can hold a NUL
            char32_t c = unit.unicode();
            if (unit.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(unit, line.at(++i));
            if (!QChar::isPrint(c) && c != U'\t')
                ++strange;
        }
    }
    return strange * 10 <= characters;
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
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        const QString text = DecodeUtf16(
            bytes.mid(2), littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return SplitLines(QStringView(text), [](QStringView line) { return line.toString(); });
    }
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // Line by line, so one line in an 8-bit code page does not spoil the others.
    return SplitLines(body, DecodeLine);
}

ListDocumentReading ReadListDocumentBytes(const QByteArray& bytes) {
    ListDocumentReading reading;
    reading.entries = ParseListDocument(bytes);
    if (!IsText(reading.entries)) {
        reading.isText = false;
        reading.entries.clear();
        return reading;
    }
    if (reading.entries.size() > MaxListDocumentEntries) {
        reading.leftOut = reading.entries.size() - MaxListDocumentEntries;
        reading.entries.resize(MaxListDocumentEntries);
    }
    return reading;
}

QString NotAFileListText(const QString& path) {
    // Concatenated, not formatted: a path may hold "%1".
    return QLatin1Char('"') + path + QStringLiteral("\" is not a file list.");
}

QString TooManyEntriesText(const QString& path) {
    const QString limit = QLocale(QLocale::English).toString(MaxListDocumentEntries);
    return QLatin1Char('"') + path + QStringLiteral("\" holds more than ") + limit +
           QStringLiteral(" files; only the first ") + limit + QStringLiteral(" are taken.");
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
