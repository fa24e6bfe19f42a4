/*
 * Tests for writing and reading list documents and for the checks on their folder lines. Utf16,
 * RandomBytes and Lines build the input bytes. ListDocumentBytes writes a document;
 * ParseListDocument returns only the names, while ReadListDocumentBytes also reports whether the
 * bytes are text and how many names past MaxListDocumentEntries were left out. ListFolderRefusal
 * decides whether a folder line may be searched, given the list of other users' homes that
 * OtherUsersHomes finds by folder owner.
 */
#include "filelist/ListDocument.h"
#include "filelist/ListFolders.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {
// The byte-order mark comes first, then each QChar (a UTF-16 code unit) split into two bytes: 'ü'
// (0x00FC) becomes FC 00 little-endian and 00 FC big-endian.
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

// Bytes as a damaged disk or a wrong file gives them, the same on every run.
QByteArray RandomBytes(qsizetype size, bool withoutNul = false) {
    // The fixed seed gives the same byte sequence on every run, so a failure can be repeated.
    std::mt19937 generator(20240611);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        // With withoutNul, a zero byte becomes 0x01, so the cases can show that noise is refused
        // even without the NUL test.
        byte = static_cast<char>(generator() & 0xFF);
        if (withoutNul && byte == '\0')
            byte = '\x01';
    }
    return bytes;
}

// Each line ends in CR LF; a call with MaxListDocumentEntries gives a document exactly at the
// limit.
QByteArray Lines(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "/v/clip " + QByteArray::number(i) + ".mp4\r\n";
    return bytes;
}

TEST(ListDocument, WritesUtf8WithCrLfAfterEveryLine) {
    // Every line ends in CR LF, the last one too, and names are UTF-8 (ü as C3 BC, ß as C3 9F); an
    // empty list gives no bytes at all, not a lone line end.
    EXPECT_EQ(ListDocumentBytes({QStringLiteral("/v/b.mp4"), QStringLiteral("/v/Grüße.mkv")}),
              QByteArray("/v/b.mp4\r\n/v/Gr\xC3\xBC\xC3\x9F"
                         "e.mkv\r\n"));
    EXPECT_EQ(ListDocumentBytes({}), QByteArray());
}

TEST(ListDocument, ReadsEveryEncodingAndLineEnd) {
    const QString accented = QStringLiteral("/v/Grüße.mkv");
    // All six encodings must give these same three entries, so empty lines are dropped and a
    // byte-order mark never becomes part of the first name.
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
    // In the 8-bit case, FC and DF are not valid UTF-8, and the expected "Grüße" shows that such
    // bytes are read as Latin-1.
    for (const auto& c : cases)
        EXPECT_EQ(ParseListDocument(c.bytes), expected) << c.name;
    EXPECT_TRUE(ParseListDocument(QByteArray()).isEmpty());
}

// Bytes that are no text are no list: a stray "/" among them would have the whole machine
// searched. Names in any encoding the reader knows, odd characters and all, are a list.
TEST(ListDocument, OnlyTextIsAListAndAtMostTheLimitIsTaken) {
    // The 2 MiB of noise has a "/" line in its middle; one line that reads as a path must not make
    // the rest count as a list.
    const QByteArray noise = RandomBytes(2 * 1024 * 1024);
    const QByteArray noiseWithoutNul = RandomBytes(64 * 1024, true);
    const QByteArray atTheLimit = Lines(MaxListDocumentEntries);
    // taken is what the reader keeps at exactly the limit; the case two names past it expects the
    // same entries and 2 in leftOut.
    const QStringList taken = ParseListDocument(atTheLimit);
    // With these defaults, a document that is not text gives no entries and nothing left out. The
    // NUL case passes its length, 21, because the literal's embedded NUL would otherwise end it.
    const struct {
        const char* name;
        QByteArray bytes;
        bool isText;
        QStringList entries = {};
        qsizetype leftOut = 0;
    } cases[] = {
        {"a NUL in a name", QByteArray("/v/a.mp4\r\n/v/b\0.mp4\r\n", 21), false},
        {"2 MB of random bytes with a lone / line",
         noise.left(noise.size() / 2) + "\n/\n" + noise.mid(noise.size() / 2), false},
        {"random bytes without a NUL", noiseWithoutNul + "\n/\n", false},
        {"random bytes after a UTF-16 mark", "\xFF\xFE" + noiseWithoutNul, false},
        {"a NUL in UTF-16",
         Utf16(QStringLiteral("/v/a.mp4\r\n/v/b") + QChar(0) + QStringLiteral(".mp4"), true),
         false},
        {"UTF-8 names beyond Latin",
         "/v/Gr\xC3\xBC\xC3\x9F"
         "e.mkv\n/\xD0\xB2/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC.mp4\n",
         true,
         {QStringLiteral("/v/Grüße.mkv"), QStringLiteral("/в/日本 🎬.mp4")}},
        {"a Latin-1 name",
         "/v/Gr\xFC\xDF"
         "e.mkv\r\n",
         true,
         {QStringLiteral("/v/Grüße.mkv")}},
        {"a tab and a stray control character in real names",
         "/v/a\tb.mp4\n/v/odd\x01name.mp4\n",
         true,
         {QStringLiteral("/v/a\tb.mp4"), QStringLiteral("/v/odd\x01name.mp4")}},
        {"nothing", "", true},
        {"as many names as taken", atTheLimit, true, taken},
        {"two names past the limit", atTheLimit + "/v/late\n/v/later\n", true, taken, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ListDocumentReading reading = ReadListDocumentBytes(c.bytes);
        EXPECT_EQ(reading.isText, c.isText);
        EXPECT_EQ(reading.entries, c.entries);
        EXPECT_EQ(reading.leftOut, c.leftOut);
    }
    // The "%1" in the path must come back as written; a placeholder inside a path is not filled a
    // second time.
    EXPECT_EQ(NotAFileListText(QStringLiteral("/p/%1.fls")),
              QStringLiteral("\"/p/%1.fls\" is not a file list."));
    // The limit is shown with thousands separators, as 100,000.
    EXPECT_EQ(TooManyEntriesText(QStringLiteral("/p/x.fls")),
              QStringLiteral("\"/p/x.fls\" holds more than 100,000 files; only the first 100,000 "
                             "are taken."));
}
} // namespace

// A folder line of a list document never names the whole machine, the system's own folders or
// another user's home, however it is written: through "..", or through a link.
TEST(ListFolders, TheSystemAndOtherUsersHomesAreRefused) {
    // A temporary tree holds the user's own folder, a folder given as another user's home, and
    // links to "/" and to that home, so that refusals can be checked through links as well as
    // direct paths.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("videos"));
    const QString other = dir.filePath(QStringLiteral("homes/alice"));
    ASSERT_TRUE(QDir().mkpath(own) && QDir().mkpath(other + QStringLiteral("/films")));
    const QString toRoot = dir.filePath(QStringLiteral("to root"));
    const QString toOther = dir.filePath(QStringLiteral("to alice"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), toRoot));
    ASSERT_TRUE(QFile::link(other, toOther));
    // The homes are passed in, so the result does not depend on the users of the machine running
    // the test.
    const QStringList homes{other};
    const QString root = QStringLiteral("a list document cannot name the file system's root");
    const QString home = QStringLiteral("a list document cannot name another user's home folder");
    const auto system = [](const char* folder) {
        return QStringLiteral("a list document cannot name the system's folder ") +
               QLatin1String(folder);
    };
    const struct {
        QString folder;
        QString refusal;
    } cases[] = {
        {own, QString()},
        {dir.filePath(QStringLiteral("homes")), QString()}, // holds others' homes, is none
        {QStringLiteral("/"), root},
        {own + QStringLiteral("/../../../../../../.."), root},
        {toRoot, root},
        {QStringLiteral("/proc"), system("/proc")},
        {QStringLiteral("/proc/self/cwd"), system("/proc")}, // leads elsewhere, still /proc
        {QStringLiteral("/sys/kernel"), system("/sys")},
        {QStringLiteral("/dev/"), system("/dev")},
        {other, home},
        {other + QStringLiteral("/films"), home},
        {toOther + QStringLiteral("/films"), home},
    };
    // An empty refusal means the folder may be searched. The seven ".." steps reach "/" from any
    // shallower start, and "/proc/self/cwd" is refused as /proc even though it leads elsewhere.
    for (const auto& c : cases)
        EXPECT_EQ(ListFolderRefusal(c.folder, homes), c.refusal) << c.folder.toStdString();
    // The count in the text gets a thousands separator.
    EXPECT_EQ(FolderOverLimitText(100000),
              QStringLiteral("it holds more than 100,000 files, more than a list document adds"));
}

// Homes are told by their owners: one that another user owns is theirs, the user's own is not.
TEST(ListFolders, OtherUsersHomesAreThoseOthersOwn) {
    // Giving a folder to another user takes root, so without it the test is skipped, not failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    QTemporaryDir dir;
    const QString alice = dir.filePath(QStringLiteral("alice"));
    const QString mine = dir.filePath(QStringLiteral("me"));
    ASSERT_TRUE(QDir().mkpath(alice) && QDir().mkpath(mine));
    // As root, the folder goes to a uid other than 0, so it belongs to someone else.
    ASSERT_EQ(::chown(QFile::encodeName(alice).constData(), 4242, 4242), 0);
    // The results are compared as canonical paths, so the homes must come back resolved.
    const QStringList homes = OtherUsersHomes(dir.path());
    EXPECT_TRUE(homes.contains(QFileInfo(alice).canonicalFilePath()));
    EXPECT_FALSE(homes.contains(QFileInfo(mine).canonicalFilePath()));
    // The running user's own home and the root are never counted among the others' homes.
    EXPECT_FALSE(homes.contains(QDir::homePath()));
    EXPECT_FALSE(homes.contains(QStringLiteral("/")));
}
