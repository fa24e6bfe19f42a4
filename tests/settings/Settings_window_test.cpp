/*
 * Runs the settings file through the window parts that use it. KeptWindow builds a SettingsPanel,
 * a FileListPane and the two menu check marks under a plain QWidget, and SettingsCommands loads
 * the file into them at once; close() saves the way the main window does on closing. The fixture's
 * settingsFile holds the raw bytes the window reads and writes. Each test writes a file, opens a
 * window, checks the controls, closes it and reads the bytes back, while FakeMessageBoxes records
 * every message that loading or saving shows.
 */
#include "common/SafeFile.h"
#include "filelist/FileListPane.h"
#include "filelist/FileListView.h"
#include "settings/IniFile.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsPanel.h"
#include "support/FakeMessageBoxes.h"
#include "support/SettingsFile.h"
#include "support/SettingsPanelControls.h"
#include "support/WriteLimit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// The size a window returns to with "Restore default settings".
const QSize DefaultSize(882, 684);

// What reelsmith.ini keeps of a window, without the main window: the settings pages, the
// list's columns, the two check marks of the menus and the size and state of a plain window
// around them, read from the file when made.
class KeptWindow {
public:
    // All parts are made before SettingsCommands, which is handed each of them, and Load comes
    // last, once everything it fills exists.
    explicit KeptWindow(MessageBoxes& boxes) {
        panel = new SettingsPanel({&boxes, {}, {}}, &window);
        list = new FileListPane({}, &window);
        // A QAction that is not checkable ignores setChecked, so these lines come before Load sets
        // the marks from the file.
        checkForUpdate.setCheckable(true);
        darkTheme.setCheckable(true);
        commands = new SettingsCommands(
            {&window, panel, list, &darkTheme, &checkForUpdate, &boxes, DefaultSize, {}});
        commands->Load();
    }

    SettingsCommands& Settings() const { return *commands; }
    // What closing the main window does with its settings.
    void close() const { commands->Save(); }

    QWidget window;
    QAction darkTheme;
    QAction checkForUpdate;
    SettingsPanel* panel;
    FileListPane* list;
    SettingsCommands* commands;
};

SettingsPanelControls Ui(const KeptWindow& kept) {
    return SettingsPanelControls(*kept.panel);
}

class SettingsStore : public ::testing::Test {
protected:
    // Every call makes a new window, which loads the file as it is at that moment.
    std::unique_ptr<KeptWindow> Open() { return std::make_unique<KeptWindow>(boxes); }
    void WriteFile(const QByteArray& text) { ASSERT_TRUE(settingsFile.Write(text)); }
    QByteArray ReadFile() const { return settingsFile.Read(); }

    OwnSettingsFile settingsFile;
    FakeMessageBoxes boxes;
};

TEST_F(SettingsStore, FirstRunDefaultsAndTheFileAfterClose) {
    auto window = Open();
    // Load creates the settings folder even when no file exists yet.
    EXPECT_TRUE(QDir(SettingsFolder()).exists());
    EXPECT_EQ(Ui(*window).cb_CPUUsage->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(Ui(*window).cb_Threads->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Ui(*window).txt_Hosts->text(), QString());
    EXPECT_EQ(Ui(*window).txt_Hosts->placeholderText(), QStringLiteral("(this computer only)"));
    EXPECT_EQ(window->Settings().RemoteProgram(), QStringLiteral("reelsmith"));
    EXPECT_TRUE(Ui(*window).chk_OriginalSettings->isChecked());
    EXPECT_TRUE(window->checkForUpdate.isChecked());
    EXPECT_TRUE(Ui(*window).chk_Specify->isChecked());
    EXPECT_TRUE(Ui(*window).chk_KeepDates->isChecked());
    EXPECT_FALSE(Ui(*window).chk_KeepTracks->isChecked());
    EXPECT_EQ(Ui(*window).PageControl1->currentIndex(), 0);
    // Position 29, the last of 30 entries, is the custom slot, and it starts with 7680x4800.
    EXPECT_EQ(Ui(*window).cb_VideoFrameSize->itemText(29), QStringLiteral("7680x4800"));
    // Closing writes both sections even though no choice was changed.
    window->close();
    const QByteArray text = ReadFile();
    EXPECT_TRUE(text.contains("[Reelsmith]"));
    EXPECT_TRUE(text.contains("[Settings]"));
}

TEST_F(SettingsStore, EveryChoiceSurvivesARestartAndForeignKeysStay) {
    // The store does not know HandAdded, and the RemoteProgram set here must come back through
    // RemoteProgram().
    WriteFile("[Reelsmith]\nHandAdded=keep me\n[Settings]\nRemoteProgram=/opt/rs/reelsmith\n");
    {
        auto window = Open();
        Ui(*window).chk_Path->setChecked(true);
        Ui(*window).txt_Path->setText(QStringLiteral("/videos/out"));
        window->Settings().AddFiles().folder = QStringLiteral("/videos");
        window->Settings().AddFiles().view = 2;
        window->checkForUpdate.setChecked(false);
        Ui(*window).chk_OriginalSettings->setChecked(false);
        Ui(*window).chk_KeepDates->setChecked(false);
        Ui(*window).chk_KeepTracks->setChecked(true);
        Ui(*window).cb_VideoFrameSize->setItemText(29, QStringLiteral("1000x500"));
        Ui(*window).cb_VideoFrameSize->setCurrentIndex(29);
        Ui(*window).PageControl1->setCurrentIndex(3);
        Ui(*window).cb_CPUUsage->setCurrentIndex(1);
        Ui(*window).cb_Threads->setCurrentIndex(3);
        Ui(*window).txt_Hosts->setText(QStringLiteral("/home/me/farm.txt"));
        // Picking MKV refills the encoder lists, so H.265 at position 2 can be chosen next.
        SettingsPanelControls::Pick(Ui(*window).cb_VideoFormat, 2); // MKV
        Ui(*window).cb_VideoEncoder->setCurrentIndex(2); // H.265: exists only after the refill
        Ui(*window).cb_AudioEncoder->setCurrentIndex(1);
        Ui(*window).cb_AudioFormat->setCurrentIndex(3);
        Ui(*window).cb_AudioBitrate->setCurrentIndex(5);
        window->list->View()->header()->resizeSection(1, 123);
        window->window.resize(700, 600);
        window->close();
    }
    auto window = Open();
    EXPECT_TRUE(Ui(*window).chk_Path->isChecked());
    EXPECT_TRUE(Ui(*window).txt_Path->isEnabled()) << "the radio button's handler ran";
    EXPECT_EQ(Ui(*window).txt_Path->text(), QStringLiteral("/videos/out"));
    EXPECT_EQ(window->Settings().AddFiles().folder, QStringLiteral("/videos"));
    EXPECT_EQ(window->Settings().AddFiles().view, 2);
    EXPECT_FALSE(window->checkForUpdate.isChecked());
    EXPECT_FALSE(Ui(*window).chk_OriginalSettings->isChecked());
    EXPECT_FALSE(Ui(*window).chk_KeepDates->isChecked());
    EXPECT_TRUE(Ui(*window).chk_KeepTracks->isChecked());
    EXPECT_EQ(Ui(*window).cb_VideoFrameSize->itemText(29), QStringLiteral("1000x500"));
    EXPECT_EQ(Ui(*window).cb_VideoFrameSize->currentIndex(), 29);
    // The list still has 30 entries: the custom size replaced the slot's text instead of adding an
    // entry.
    EXPECT_EQ(Ui(*window).cb_VideoFrameSize->count(), 30);
    EXPECT_EQ(Ui(*window).PageControl1->currentIndex(), 3);
    // Positions are what is stored: CPU position 1 reads as Low, and thread position 3 reads as 4.
    EXPECT_EQ(Ui(*window).cb_CPUUsage->currentText(), QStringLiteral("Low"));
    EXPECT_EQ(Ui(*window).cb_Threads->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Ui(*window).txt_Hosts->text(), QStringLiteral("/home/me/farm.txt"));
    EXPECT_EQ(window->Settings().RemoteProgram(), QStringLiteral("/opt/rs/reelsmith"));
    EXPECT_EQ(Ui(*window).cb_VideoFormat->currentText(), QStringLiteral("MKV"));
    // H.265 comes back, so the container was restored before the encoder position was set.
    EXPECT_EQ(Ui(*window).cb_VideoEncoder->currentText(), QStringLiteral("H.265"));
    EXPECT_EQ(Ui(*window).cb_AudioEncoder->currentText(), QStringLiteral("AAC"));
    EXPECT_EQ(Ui(*window).cb_AudioFormat->currentText(), QStringLiteral("FLAC"));
    EXPECT_EQ(Ui(*window).cb_AudioBitrate->currentIndex(), 5);
    // The list's column width and the plain window's size are kept too.
    EXPECT_EQ(window->list->View()->header()->sectionSize(1), 123);
    EXPECT_EQ(window->window.size(), QSize(700, 600));
    window->close();
    // The key this program does not know is still in the saved file.
    EXPECT_TRUE(ReadFile().contains("keep me"));
}

TEST_F(SettingsStore, DamagedValuesGiveDefaultsOrNoSelection) {
    WriteFile("[Settings]\nCPUusage=1\nVideoFormat2=999\nAudioBitRate2=-1\nThreads=zz\n"
              "VideoFormat2=3\n[Reelsmith]\nCustom=abc\nLocOption=7\nTab=0x2\n");
    auto window = Open();
    // CPUusage=1 is usable and taken, while Threads=zz gives the default, 1.
    EXPECT_EQ(Ui(*window).cb_CPUUsage->currentText(), QStringLiteral("Low"));
    EXPECT_EQ(Ui(*window).cb_Threads->currentText(), QStringLiteral("1"));
    // A stored -1 is taken as it is, which means no bit rate is selected.
    EXPECT_EQ(Ui(*window).cb_AudioBitrate->currentIndex(), -1);
    // Custom=abc is no size, so the slot keeps its default, and chk_Specify stays checked as at a
    // first start despite LocOption=7.
    EXPECT_EQ(Ui(*window).cb_VideoFrameSize->itemText(29), QStringLiteral("7680x4800"));
    EXPECT_TRUE(Ui(*window).chk_Specify->isChecked());
    // Tab=0x2 is read as hex, which gives page 2.
    EXPECT_EQ(Ui(*window).PageControl1->currentIndex(), 2);
    // Whichever duplicate wins, the encoder lists match the container shown.
    const int container = Ui(*window).cb_VideoFormat->currentIndex();
    // VideoFormat2 appears twice, as 999 and as 3. 999 would leave no container and an empty
    // encoder list, while 3 gives a filled one.
    if (container < 0) {
        EXPECT_EQ(Ui(*window).cb_VideoEncoder->count(), 0);
    } else {
        EXPECT_GT(Ui(*window).cb_VideoEncoder->count(), 0);
    }

    // Garbage: defaults, no crash.
    WriteFile(QByteArray("\x00\x01\xFF\xFE garbage [[[ =", 18));
    auto second = Open();
    EXPECT_EQ(Ui(*second).cb_CPUUsage->currentText(), QStringLiteral("Normal"));
    // Without its key the audio bit rate starts at 128; a stored position is read as it is.
    EXPECT_EQ(Ui(*second).cb_AudioBitrate->currentText(), QStringLiteral("128"));
    second.reset();
    WriteFile("[Settings]\nAudioBitRate2=0\n");
    // Position 0 is a valid stored value and gives the list's first entry, 32, not the 128 that a
    // missing key gives.
    EXPECT_EQ(Ui(*Open()).cb_AudioBitrate->currentText(), QStringLiteral("32"));
}

TEST_F(SettingsStore, MaximizedKeepsTheLastNormalSizeAndRestoreDefaults) {
    WriteFile("[Reelsmith]\nWidth=640\nHeight=480\nMaximized=1\n[Settings]\nDark=0\n");
    auto window = Open();
    EXPECT_TRUE(window->window.windowState() & Qt::WindowMaximized);
    window->close();
    IniFile ini;
    ini.Load(SettingsFilePath());
    // Save keeps the 640 the file held, not the maximized size, and writes Maximized back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Reelsmith"), QStringLiteral("Width"), 0), 640);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Reelsmith"), QStringLiteral("Maximized"), false));

    auto restored = Open();
    {
        // Each effect is set through its own copy from Effects(), so all three are on before the
        // reset.
        EffectSettings e = restored->panel->Effects();
        e.rotate = true;
        restored->panel->SetEffects(e);
    }
    {
        EffectSettings e = restored->panel->Effects();
        e.vFlip = true;
        restored->panel->SetEffects(e);
    }
    {
        EffectSettings e = restored->panel->Effects();
        e.negate = true;
        restored->panel->SetEffects(e);
    }
    Ui(*restored).cb_CPUUsage->setCurrentIndex(0);
    restored->Settings().RestoreDefaults(); // "Restore default settings"
    // RestoreDefaults deletes the file and resets the open window. Rotation stays on, while
    // vertical flip and negate are cleared, and the CPU choice, size, theme and page return to
    // their defaults.
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_TRUE(restored->panel->Effects().rotate);
    EXPECT_FALSE(restored->panel->Effects().vFlip);
    EXPECT_FALSE(restored->panel->Effects().negate);
    EXPECT_EQ(Ui(*restored).cb_CPUUsage->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(restored->window.size(), DefaultSize);
    EXPECT_FALSE(restored->darkTheme.isChecked());
    EXPECT_EQ(Ui(*restored).PageControl1->currentIndex(), 0);
}
TEST_F(SettingsStore, AFullDiskKeepsTheOldFileAndSaysSo) {
    // The file's content is known, so any partial write would show in the bytes read back.
    const QByteArray old = "[Reelsmith]\nLocOption=2\nWidth=700\nHeight=600\n[Settings]\n"
                           "CPUusage=1\nThreads=3\nVideoFormat2=2\nDark=0\n";
    WriteFile(old);
    auto window = Open();
    Ui(*window).cb_Threads->setCurrentIndex(0);
    // The close runs under RunWithWriteLimit, and its checks come back as the return value: 0 only
    // if exactly one box was shown, with caption Error and text starting "Cannot create file".
    const int result = RunWithWriteLimit(8, [&] {
        window->close();
        return boxes.shown.size() == 1 &&
                       boxes.shown.first().text.startsWith(QStringLiteral("Cannot create file")) &&
                       boxes.shown.first().caption == QStringLiteral("Error")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    // The failed save leaves the old bytes in place.
    EXPECT_EQ(ReadFile(), old);
}

TEST_F(SettingsStore, ASettingsFileThatIsNoRegularFileIsRefusedNotRead) {
    // A named pipe would block the start for ever; a huge file would fill the memory.
    QDir().mkpath(SettingsFolder());
    // A named pipe takes the settings file's place; mkfifo returns 0 on success.
    ASSERT_EQ(mkfifo(QFile::encodeName(SettingsFilePath()).constData(), 0600), 0);
    auto window = Open();
    // The start shows one "Cannot open file" message and goes on with defaults instead of waiting
    // on the pipe.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().text.startsWith(QStringLiteral("Cannot open file \"")));
    EXPECT_EQ(Ui(*window).cb_CPUUsage->currentText(), QStringLiteral("Normal"));
}

// A settings file that is there but cannot be read holds the user's own settings: the
// window says so once and leaves it byte for byte, however it ends.
TEST_F(SettingsStore, AFileThatCannotBeReadIsNeverWrittenOver) {
    QByteArray large = "[Mine]\nkeep=1\n";
    // The 14 text bytes plus this many spaces make the file exactly MaxDocumentBytes + 1 bytes,
    // one byte too large.
    large += QByteArray(MaxDocumentBytes + 1 - large.size(), ' ');
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // The INI reader would stop at the NUL and the next save drop all after it.
        {"a NUL byte", QByteArray("[Reelsmith]\nWidth=700\n[Mine]\nnote=a\0b\nkeep=1\n", 45)},
        {"larger than a settings file can be", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is cleared for each case, so the count below is this case's alone.
        boxes.shown.clear();
        WriteFile(c.bytes);
        auto window = Open();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.startsWith(QStringLiteral("Cannot open file \"")));
        EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("will not be saved")));
        EXPECT_EQ(Ui(*window).cb_CPUUsage->currentText(), QStringLiteral("Normal"));
        // Threads and the window size are changed, so any save would alter the file.
        Ui(*window).cb_Threads->setCurrentIndex(3);
        window->window.resize(640, 480);
        window->close();
        EXPECT_EQ(boxes.shown.size(), 1) << "said once";
        // EXPECT_TRUE over == reports only true or false, not the bytes of a large file.
        EXPECT_TRUE(ReadFile() == c.bytes);
    }

    // Readable at the start, unreadable when the window closes: still kept, and said.
    WriteFile("[Settings]\nThreads=1\n");
    auto window = Open();
    boxes.shown.clear();
    // The length 36 keeps the NUL and everything that follows it.
    const QByteArray damaged("[Settings]\nThreads=1\n\0[Mine]\nkeep=1\n", 36);
    WriteFile(damaged);
    Ui(*window).cb_Threads->setCurrentIndex(3);
    window->close();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("will not be saved")));
    EXPECT_TRUE(ReadFile() == damaged);
    window->close();
    EXPECT_EQ(boxes.shown.size(), 1) << "said once";
}

TEST_F(SettingsStore, TheStallLimitComesFromTheFileOnly) {
    WriteFile("[Settings]\nStallSeconds=3\n");
    // The window here is a temporary that is destroyed at the end of the line without close(), so
    // nothing is saved.
    EXPECT_EQ(Open()->Settings().StallSeconds(), 3);
    WriteFile("[Settings]\n");
    auto window = Open();
    EXPECT_EQ(window->Settings().StallSeconds(), StoredSettings::DefaultStallSeconds);
    window->close();
    // A default that came from no key is not written back.
    EXPECT_FALSE(ReadFile().contains("StallSeconds"));
}
} // namespace
