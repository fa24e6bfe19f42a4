/*
 * Tests IniFile on text loaded with LoadText or from disk. It covers how ReadInteger, ReadBool and
 * ReadString treat names and values, what WriteInteger and WriteString change in the text, and how
 * Save puts it on disk. Each test builds its own IniFile and checks either the values read back or
 * the bytes that Text() or the saved file holds.
 */
#include "settings/IniFile.h"
#include "support/QtPrint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
TEST(IniFile, ValuesAsThePrivateProfileFunctionsReadThem) {
    IniFile ini;
    ini.LoadText("[reelsmith]\nlocoption=3\nHex1=0x1F\nHex2=$10\nBad=abc\nEmpty=\nNeg=-1\n"
                 "On=7\nOff=0\n[Settings]\nCPUusage=1\n");
    // Section and key names match whatever their case: the text holds them in lower case, and the
    // reads ask in mixed case.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("LocOption"), 1), 3);
    // 0x1F reads as 31 and $10 as 16. A value that is no number, or is empty, gives the default,
    // and -1 stays negative.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Hex1"), 0), 31);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Hex2"), 0), 16);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Bad"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Empty"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Neg"), 5), -1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Missing"), 9), 9);
    // ReadBool is true for a nonzero number and false for 0, and it gives its default for text
    // that is no number.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Reelsmith"), QStringLiteral("On"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Reelsmith"), QStringLiteral("Off"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Reelsmith"), QStringLiteral("Bad"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("settings"), QStringLiteral("cpuusage"), 2), 1);

    IniFile garbage;
    // The length is given so that all nine bytes are loaded, the leading NUL too; the read after
    // them must still give the default.
    garbage.LoadText(QByteArray("\x00\xFF\x01[[[=\n\x80", 9));
    EXPECT_EQ(garbage.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Threads"), 0), 0);
}

TEST(IniFile, SavingKeepsForeignKeysAndOrderAndReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/deeper/reelsmith.ini");
    IniFile first;
    first.LoadText("[Reelsmith]\nLocOption=2\nHandAdded=keep me\n[Mine]\nx=1\n");
    // Lower-case names update the existing LocOption line in place, and the new Settings section
    // is added at the end, after Mine.
    first.WriteInteger(QStringLiteral("reelsmith"), QStringLiteral("locoption"), 3);
    first.WriteString(QStringLiteral("Settings"), QStringLiteral("Custom"),
                      QStringLiteral("1000x500"));
    // Save also creates the missing folder on the way.
    ASSERT_TRUE(first.Save(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nHandAdded=keep me\n"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("[Reelsmith]")), text.indexOf(QStringLiteral("[Mine]")));
    EXPECT_LT(text.indexOf(QStringLiteral("[Mine]")), text.indexOf(QStringLiteral("[Settings]")));

    IniFile second;
    second.Load(path);
    EXPECT_EQ(second.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("LocOption"), 1), 3);
    EXPECT_EQ(second.ReadString(QStringLiteral("Settings"), QStringLiteral("Custom"), QString()),
              QStringLiteral("1000x500"));
    EXPECT_EQ(second.ReadString(QStringLiteral("Mine"), QStringLiteral("x"), QString()),
              QStringLiteral("1"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/deeper")).entryList(QDir::Files).size(), 1);
}

// Every line is written "key=value"; a file written by hand or by an older version with blanks
// around the "=" reads the same and comes back without them.
TEST(IniFile, LinesAreWrittenWithoutBlanksAndReadEitherWay) {
    const char* const lines[] = {"Threads = 3", "Threads=3", "Threads =3", "Threads= 3",
                                 "Threads\t=\t3", "  Threads = 3  "};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        IniFile ini;
        // Each case also has a Location line with blanks around its = sign, and the blank inside
        // the value stays.
        ini.LoadText(QByteArray("[Settings]\n") + line + "\nLocation = /home/user/my videos\n");
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Threads"), 0), 3);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Location"), QString()),
                  QStringLiteral("/home/user/my videos"));
        // Any write regenerates every line as key=value and appends a new key at the end of its
        // section.
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("CPUusage"), 1);
        EXPECT_EQ(ini.Text(), QByteArray("[Settings]\nThreads=3\nLocation=/home/user/my videos\n"
                                         "CPUusage=1\n"));
    }
}

// A folder name may hold a line break; written raw it would start a new line of the file
// and the keys after it would be misread or lost.
TEST(IniFile, ALineBreakInAValueSpoilsNoOtherKey) {
    IniFile ini;
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Location"),
                    QStringLiteral("/out\r[Conversion\nThreads=9\r\n"));
    ini.WriteInteger(QStringLiteral("Conversion"), QStringLiteral("Threads"), 2);
    IniFile reread;
    reread.LoadText(ini.Text());
    EXPECT_EQ(reread.ReadInteger(QStringLiteral("Conversion"), QStringLiteral("Threads"), -1), 2);
    // Each line break comes back as one blank between the words and none at the end, and the
    // bracket and Threads=9 inside the value started no section or key.
    EXPECT_EQ(reread.ReadString(QStringLiteral("Main"), QStringLiteral("Location"), QString()),
              QStringLiteral("/out [Conversion Threads=9"));
}
} // namespace
