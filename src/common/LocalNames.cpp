/*
 * Converts raw Linux file-name bytes into the text the program shows, and back. Valid UTF-8 passes
 * through unchanged, while any byte outside a valid sequence becomes a four-character "\xNN"
 * escape. IsUndecodableName turns those escapes back into bytes and asks the file system whether
 * such a name exists.
 */
#include "common/LocalNames.h"

#include <QByteArrayView>
#include <QFile>
#include <sys/stat.h>

namespace {
// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

int HexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The bytes a shown name stands for: every "\xNN" back to its byte, the rest as UTF-8.
QByteArray BytesOfShownName(const QString& shown) {
    QByteArray bytes;
    int plainFrom = 0;
    // Only a position with three characters after it can start a full escape. A backslash-x
    // followed by a non-hex digit stays as plain text.
    for (int i = 0; i + 3 < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('\\') || shown[i + 1] != QLatin1Char('x'))
            continue;
        const int high = HexValue(shown[i + 2]);
        const int low = HexValue(shown[i + 3]);
        if (high < 0 || low < 0)
            continue;
        bytes += shown.mid(plainFrom, i - plainFrom).toUtf8();
        bytes += static_cast<char>(high * 16 + low);
        // Skips the rest of the escape. For example, "a\x80b" yields 'a', then byte 0x80, then 'b'
        // from the tail.
        i += 3;
        plainFrom = i + 1;
    }
    bytes += shown.mid(plainFrom).toUtf8();
    return bytes;
}
} // namespace

QString ShownLocalName(const QByteArray& bytes) {
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString shown;
    const auto size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = SequenceLength(static_cast<unsigned char>(bytes[i]));
        // The lead byte's length alone is not enough: the whole sequence must also decode. A
        // truncated sequence or a bad continuation byte falls to the escape branch, one byte at a
        // time.
        if (length > 0 && i + length <= size &&
            QByteArrayView(bytes.constData() + i, length).isValidUtf8()) {
            shown += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            // Only bytes of 0x80 and above reach this branch, so every escape has two hex digits.
            // For example, a lone 0xE9 followed by ASCII becomes "\xE9".
            shown += QStringLiteral("\\x") +
                     QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return shown;
}

bool IsUndecodableName(const QString& shown) {
    // Without any escape the text was never made from invalid bytes, so no file system call is
    // needed.
    if (!shown.contains(QLatin1String("\\x")))
        return false;
    const QByteArray bytes = BytesOfShownName(shown);
    struct stat info {};
    // Both conditions must hold. The decoded bytes must really be invalid UTF-8: a name that
    // literally contains "\x41" decodes to valid 'A' and gives false. lstat must also find the
    // entry, taking a link itself without following it.
    return !QByteArrayView(bytes).isValidUtf8() && ::lstat(bytes.constData(), &info) == 0;
}
