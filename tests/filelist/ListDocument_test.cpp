#include "filelist/ListDocument.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

TEST(ListDocument, WritesUtf8WithCrLfAfterEveryLine) {
    EXPECT_EQ(ListDocumentBytes({QStringLiteral("/v/b.mp4"), QStringLiteral("/v/Grüße.mkv")}),
              QByteArray("/v/b.mp4\r\n/v/Gr\xC3\xBC\xC3\x9F"
                         "e.mkv\r\n"));
    EXPECT_EQ(ListDocumentBytes({}), QByteArray());
}

TEST(ListDocument, ReadsEveryEncodingAndLineEnd) {
    const QString accented = QStringLiteral("/v/Grüße.mkv");
    const QStringList expected = {QStringLiteral("/v/a.mp4"), accented,
                                  QStringLiteral("/v/folder")};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8, CR LF", "/v/a.mp4\r\n/v/Gr\xC3\xBC\xC3\x9F"
                         "e.mkv\r\n/v/folder\r\n"},
        {"UTF-8 with BOM, LF, empty lines", "\xEF\xBB\xBF/v/a.mp4\n\n/v/Gr\xC3\xBC\xC3\x9F"
                                            "e.mkv\n\n/v/folder"},
        {"CR only", "/v/a.mp4\r/v/Gr\xC3\xBC\xC3\x9F"
                    "e.mkv\r/v/folder\r"},
        {"8-bit code page line", "/v/a.mp4\r\n/v/Gr\xFC\xDF"
                                 "e.mkv\r\n/v/folder\r\n"},
        {"UTF-16 LE",
         Utf16(QStringLiteral("/v/a.mp4\r\n") + accented + QStringLiteral("\r\n\r\n/v/folder\r\n"),
               true)},
        {"UTF-16 BE",
         Utf16(QStringLiteral("/v/a.mp4\n") + accented + QStringLiteral("\n/v/folder"), false)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseListDocument(c.bytes), expected) << c.name;
    EXPECT_TRUE(ParseListDocument(QByteArray()).isEmpty());
}
} // namespace
