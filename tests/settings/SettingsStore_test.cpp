#include "settings/IniFile.h"
#include "settings/SettingsStore.h"
#include "support/QtPrint.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
const QString Golden = QStringLiteral(REELSMITH_TESTS_FOLDER "/settings/golden-reelsmith.ini");

// The keys of the program's two sections in an INI text, as "Section/Key".
QSet<QString> OurKeys(const QByteArray& text) {
    QSet<QString> keys;
    QString section;
    static const QRegularExpression header(QStringLiteral("^\\[(.*)\\]$"));
    static const QRegularExpression key(QStringLiteral("^(\\w+)\\s*="));
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const QRegularExpressionMatch sectionName = header.match(trimmed);
        const QRegularExpressionMatch keyName = key.match(trimmed);
        if (sectionName.hasMatch())
            section = sectionName.captured(1);
        else if (keyName.hasMatch() &&
                 (section == QLatin1String("Reelsmith") || section == QLatin1String("Settings")))
            keys.insert(section + QLatin1Char('/') + keyName.captured(1));
    }
    return keys;
}

// The file every version of the program has read and written: its keys and values come
// through the store unchanged, and the keys of others stay.
TEST(SettingsStore, TheGoldenFileComesThroughUnchanged) {
    IniFile ini;
    ASSERT_TRUE(ini.Load(Golden));
    const QByteArray before = ini.Text();
    const StoredSettings stored = ReadStoredSettings(ini);
    EXPECT_EQ(stored.locationOption, 3);
    EXPECT_EQ(stored.location, QStringLiteral("/home/user/Videos/out"));
    EXPECT_EQ(stored.customFrameSize, QStringLiteral("720x576"));
    EXPECT_EQ(stored.columnWidths, (std::array<int, 4>{210, 95, 300, 180}));
    EXPECT_EQ(stored.threads, 3);
    EXPECT_EQ(stored.positions.frameSize, 5);
    EXPECT_EQ(stored.positions.audioBitrate, 9);
    EXPECT_EQ(stored.remoteProgram, QStringLiteral("/opt/reelsmith/reelsmith"));
    EXPECT_EQ(stored.stallSeconds, 45);
    EXPECT_EQ(stored.watchQuietSeconds, 12);
    EXPECT_TRUE(stored.dark);
    EXPECT_FALSE(stored.keepDates);
    EXPECT_TRUE(stored.keepTracks);
    EXPECT_FALSE(stored.checkForUpdate);

    WriteStoredSettings(ini, stored);
    EXPECT_EQ(ini.Text(), before);
    // Written back byte for byte as the file holds it: "key=value", no blanks around "=".
    QFile golden(Golden);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(ini.Text()), QString::fromUtf8(golden.readAll()));

    // Written into an empty file, the store writes every key the golden file holds but the
    // ones only a person sets.
    IniFile fresh;
    WriteStoredSettings(fresh, stored);
    QSet<QString> expected = OurKeys(before);
    expected.remove(QStringLiteral("Settings/StallSeconds"));
    expected.remove(QStringLiteral("Settings/WatchQuietSeconds"));
    expected.remove(QStringLiteral("Reelsmith/SomeoneElses"));
    EXPECT_EQ(OurKeys(fresh.Text()), expected);
    const StoredSettings again = ReadStoredSettings(fresh);
    EXPECT_EQ(again.positions.videoEncoder, stored.positions.videoEncoder);
    EXPECT_EQ(again.hosts, stored.hosts);
}

TEST(SettingsStore, AnEmptyOrDamagedFileReadsAsTheDefaults) {
    IniFile ini;
    ini.LoadText("[Reelsmith]\nCustom=huge\nHeight=x\n[Settings]\nRemoteProgram=  \n");
    const StoredSettings stored = ReadStoredSettings(ini);
    EXPECT_EQ(stored.customFrameSize, StoredSettings().customFrameSize);
    EXPECT_EQ(stored.height, StoredSettings::Unset);
    EXPECT_EQ(stored.remoteProgram, StoredSettings::DefaultRemoteProgram);
    EXPECT_EQ(stored.positions.audioBitrate, Catalogue::InitialAudioBitrate);
    EXPECT_EQ(stored.stallSeconds, StoredSettings::DefaultStallSeconds);

    // A maximized window keeps the last normal size the file had.
    IniFile sized;
    sized.LoadText("[Reelsmith]\nHeight=500\nWidth=700\n");
    StoredSettings maximized;
    maximized.maximized = true;
    WriteStoredSettings(sized, maximized);
    EXPECT_EQ(sized.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Height"), 0), 500);
    EXPECT_EQ(sized.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Width"), 0), 700);
}
} // namespace
