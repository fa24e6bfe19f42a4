#include "common/LocalNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
TEST(LocalNames, StrayBytesAreShownAsHexAndValidLettersStay) {
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"clip.mp4", QStringLiteral("clip.mp4")},
        {"caf\xC3\xA9.mp4", QStringLiteral("caf\u00E9.mp4")},
        {"caf\xE9.mp4", QStringLiteral("caf\\xE9.mp4")},             // Latin-1
        {"\xC3\xA9t\xE9", QStringLiteral("\u00E9t\\xE9")},           // mixed
        {"end\xE2\x82", QStringLiteral("end\\xE2\\x82")},            // cut short
        {"\xC0\xAF.avi", QStringLiteral("\\xC0\\xAF.avi")},          // overlong '/'
        {"\xED\xA0\x80.mkv", QStringLiteral("\\xED\\xA0\\x80.mkv")}, // a surrogate
        {"\xF0\x9F\x8E\xA5\xFF", QStringLiteral("\U0001F3A5\\xFF")}, // 4 bytes, then junk
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownLocalName(c.bytes), c.shown) << c.bytes.toHex().constData();
}

TEST(LocalNames, OnlyAnExistingUndecodableNameIsReportedAsSuch) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray odd = folder + "caf\xE9.mp4";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_TRUE(IsUndecodableName(ShownLocalName(odd)));
    // Not there, a valid name, or a name that merely holds the letters "\x": no such reason.
    EXPECT_FALSE(IsUndecodableName(ShownLocalName(folder + "gone\xE9.mp4")));
    EXPECT_FALSE(IsUndecodableName(dir.path() + QStringLiteral("/caf\u00E9.mp4")));
    const QString literal = dir.path() + QStringLiteral("/a\\x41.mp4");
    ASSERT_TRUE(QFile(literal).open(QIODevice::WriteOnly));
    EXPECT_FALSE(IsUndecodableName(literal));
    ::unlink(odd.constData()); // the temporary folder cannot remove what it cannot name
}
} // namespace
