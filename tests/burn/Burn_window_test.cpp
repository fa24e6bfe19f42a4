/*
 * Drives the burn window from the outside. Either the Burn disc command runs with the libburn
 * burner on pseudo drives named in an environment variable, or the window is built directly over a
 * fake burner. The fixture supplies the file list, fake message boxes that record beeps and
 * questions, and a taskbar spy. RunBurnWindow queues a zero-delay timer and then blocks in the
 * command's modal loop; the timer waits for the window to go idle, runs the test's steps, reads
 * the log and clicks Close. WhenReady polls every 2 ms so that tests can act inside nested dialogs
 * such as the burning dialog. Results are checked in the log's texts and colours, the boxes, the
 * taskbar, and the disc image read back with the DiscImageTools helpers.
 */
#include "burn/BurnCommand.h"
#include "burn/BurnWindow.h"
#include "burn/BurningDialog.h"
#include "burn/DiscImageTools.h"
#include "burn/FakeBurner.h"
#include "common/LogPane.h"
#include "filelist/FileListModel.h"
#include "platform/LibburnBurner.h"
#include "platform/TaskbarProgress.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/ModalWindows.h"
#include "support/QtPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DiscImageTools;

namespace {
// Bytes in one GiB, used to size the sparse file that keeps a burn running long enough to cancel.
constexpr qint64 GiB = 1073741824;

// Records what the window tells the taskbar into a State that the fixture owns, so tests read it
// after the window has gone.
class TaskbarSpy : public TaskbarProgress {
public:
    // The "ever" flags latch: a progress shown and later hidden, or an error set and later
    // cleared, still reads true at the end.
    struct State {
        bool visible = false;
        int position = 0;
        bool everVisible = false;
        bool error = false;
        bool everError = false;
    };
    explicit TaskbarSpy(State* state) : m_state(state) {}
    void SetVisible(bool visible) override {
        m_state->visible = visible;
        m_state->everVisible = m_state->everVisible || visible;
    }
    // Only the position is kept; the maximum is ignored.
    void SetProgress(int position, int) override { m_state->position = position; }
    void SetError(bool error) override {
        m_state->error = error;
        m_state->everError = m_state->everError || error;
    }

private:
    State* m_state;
};

// The control of that objectName in window.
template <typename Control> Control* Child(const QWidget& window, const char* name) {
    // findChild searches every descendant by objectName. When the control is absent, the test is
    // marked failed with the name.
    auto* control = window.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The burn window (the fixture below takes its name, hence "::").
::BurnWindow* OpenBurnWindow() {
    // OpenWindow finds the window by objectName. The cast gives nullptr when no burn window is
    // open.
    return qobject_cast<::BurnWindow*>(OpenWindow(QStringLiteral("frm_Burn")));
}

BurningDialog* OpenBurningDialog() {
    return qobject_cast<BurningDialog*>(OpenWindow(QStringLiteral("frm_BurnProcess")));
}

// One line of the log with its colour; time stamps read "[t] ".
struct LogLine {
    // The colour is invalid for an empty line, which has no text fragment to carry one.
    QString text;
    QColor color;
};

// The burn command alone, over a window of its own, given the list the main window would
// give it; Add Files is only counted.
class BurnWindow : public ::testing::Test {
protected:
    // The owner is shown and exposed first so that the windows parented to it can open over it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    void TearDown() override {
        // Clearing the drive list here stops one test's pseudo drives from reaching the next. No
        // genisoimage child may outlive a test.
        qunsetenv(PseudoDrivesVariable);
        EXPECT_EQ(ChildCount(QStringLiteral("genisoimage")), 0);
    }

    void UseDrives(const QStringList& addresses) {
        // The burner reads the drive addresses from this variable as one string joined by
        // semicolons.
        qputenv(PseudoDrivesVariable, addresses.join(QLatin1Char(';')).toLocal8Bit());
    }

    void AddRow(const QString& caption, const QString& path) {
        FileRow row;
        row.caption = caption;
        // The path and size sub-items are what the burn reads. For a missing file the size is "0",
        // because QFileInfo reports 0 for a file it cannot find.
        row.sub(SubItem::Path) = path;
        row.sub(SubItem::DurationUs) = QStringLiteral("0");
        row.sub(SubItem::SizeBytes) = QString::number(QFileInfo(path).size());
        files.AppendRows({row});
    }

    QString MakeClip(const QString& name, double seconds = 0.5) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Fixtures::MakeClip(path, seconds));
        return path;
    }

    // A file of the given size that takes no disk space.
    QString MakeSparse(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    // Runs the Burn disc command; once the burn window is idle, steps run and the window is
    // closed with its Close button. Returns the log.
    QList<LogLine> RunBurnWindow(const std::function<void(::BurnWindow&)>& steps) {
        QList<LogLine> log;
        // The timer fires only once RunBurn has entered its modal loop, because RunBurn blocks
        // until the window closes. log is captured by reference and filled before Close is
        // clicked.
        QTimer::singleShot(0, [&] {
            // The wait ends as well when the window has closed by itself, which is what happens
            // when no drive is found.
            const bool settled = QTest::qWaitFor(
                [] {
                    const ::BurnWindow* burn = OpenBurnWindow();
                    return burn && (Idle(*burn) || !burn->isVisible());
                },
                30000);
            ::BurnWindow* burn = OpenBurnWindow();
            // On a timeout the window is rejected so that RunBurn returns instead of waiting for
            // ever.
            if (!settled) {
                ADD_FAILURE() << "the burn window did not become idle";
                if (burn)
                    burn->reject();
                return;
            }
            // A window that closed itself skips the steps, but its log is still read.
            if (burn->isVisible())
                steps(*burn);
            log = LogOf(*burn);
            if (burn->isVisible())
                Child<QPushButton>(*burn, "Button1")->click();
        });
        RunBurn();
        // After the command returns, no burn window may be left open.
        EXPECT_EQ(OpenBurnWindow(), nullptr);
        return log;
    }

    // The drives are listed and nothing runs.
    static bool Idle(const ::BurnWindow& burn) {
        // Busy is true while a flow runs; a listed drive means the drive search has finished.
        return Child<QComboBox>(burn, "cb_Device_Burn")->count() > 0 && !burn.Busy();
    }

    // A burn window over the fake burner: check runs once it is idle, then it is closed.
    void WithFakeBurner(std::unique_ptr<FakeBurner> burner,
                        const std::function<void(::BurnWindow&)>& check) {
        BurnServices services;
        services.messageBoxes = &boxes;
        ::BurnWindow burn(&owner, files, services, std::move(burner));
        QTimer::singleShot(0, [&] {
            if (QTest::qWaitFor([&] { return Idle(burn); }, 30000))
                check(burn);
            else
                ADD_FAILURE() << "the burn window did not become idle";
            burn.reject();
        });
        burn.exec();
    }

    // The Burn disc command, built as the main window builds it, over the real burner.
    void RunBurn() {
        BurnCommand::Needs needs;
        needs.owner = &owner;
        needs.files = &files;
        // Add Files only counts its calls, so an empty list stays empty.
        needs.addFiles = [this] { ++addFilesCalls; };
        needs.messageBoxes = &boxes;
        // The command takes the spy in place of the real taskbar, so every progress call lands in
        // the fixture's State.
        needs.taskbar = [this] { return &taskbarSpy; };
        // The real libburn burner is used, so the drives are whatever PseudoDrivesVariable names.
        needs.burnerFactory = [] { return CreateLibburnBurner(); };
        BurnCommand(needs).Run();
    }

    static QList<LogLine> LogOf(const ::BurnWindow& burn) {
        // This matches a twelve-hour stamp such as "[1:02:03 PM] ". Replacing it with "[t] " lets
        // lines compare whatever the clock said.
        static const QRegularExpression stamp(
            QStringLiteral("^\\[\\d{1,2}:\\d\\d:\\d\\d\\s[AP]M\\] "));
        QList<LogLine> lines;
        const LogPane* pane = Child<LogPane>(burn, "log_Main");
        const QStringList texts = pane->Lines();
        // The document's blocks are walked alongside Lines(), one block per line. Each colour is
        // read from the foreground of the block's first fragment.
        QTextBlock block = pane->document()->begin();
        for (const QString& text : texts) {
            QString plain = text;
            plain.replace(stamp, QStringLiteral("[t] "));
            const QColor color = block.begin().atEnd()
                                     ? QColor()
                                     : block.begin().fragment().charFormat().foreground().color();
            lines.append({plain, color});
            block = block.next();
        }
        return lines;
    }

    static QStringList Texts(const QList<LogLine>& log) {
        QStringList texts;
        for (const LogLine& line : log)
            texts.append(line.text);
        return texts;
    }

    // Returns the colour of the first line with that exact text, or an invalid colour when no line
    // matches.
    static QColor ColorOf(const QList<LogLine>& log, const QString& text) {
        for (const LogLine& line : log) {
            if (line.text == text)
                return line.color;
        }
        return QColor();
    }

    // Calls action once, as soon as condition holds, while modal windows run.
    void WhenReady(const std::function<bool()>& condition, const std::function<void()>& action) {
        // The timer is parented to the owner and fires inside whatever modal loop is running.
        // Stopping it before the action, and deleting it later, makes the action run exactly once.
        auto* watcher = new QTimer(&owner);
        watcher->setInterval(2);
        QObject::connect(watcher, &QTimer::timeout, [watcher, condition, action] {
            if (!condition())
                return;
            watcher->stop();
            watcher->deleteLater();
            action();
        });
        watcher->start();
    }

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    TaskbarSpy::State taskbar;
    TaskbarSpy taskbarSpy{&taskbar};
    int addFilesCalls = 0;
    QWidget owner;
    FileListModel files;
    // These are the exact foregrounds the log uses for success and for failure lines.
    const QColor green = QColor(0, 128, 0);
    const QColor red = QColor(255, 0, 0);
};

TEST_F(BurnWindow, BurnsTheListToADiscImageThatReadsBackWhole) {
    const QString first = MakeClip(QStringLiteral("first clip.mp4"));
    const QString second = MakeClip(QStringLiteral("second=clip.mkv"), 0.8);
    AddRow(QStringLiteral("first clip.mp4"), first);
    // The row for a missing file must be skipped without a question, leaving two files to burn.
    AddRow(QStringLiteral("gone.mp4"), dir.filePath(QStringLiteral("gone.mp4")));
    AddRow(QStringLiteral("second=clip.mkv"), second);
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    // A "stdio:" address makes the pseudo drive write into this image file.
    UseDrives({QStringLiteral("stdio:") + image});

    // The burning dialog's state is captured when its step ends, before the dialog closes and its
    // labels go with it.
    struct {
        QString label, percent, written;
        bool cancelEnabled = true;
    } atDone;
    WhenReady([] { return OpenBurningDialog() && OpenBurningDialog()->StepEnded(); },
              [&atDone] {
                  const BurningDialog& burning = *OpenBurningDialog();
                  atDone = {Child<QLabel>(burning, "lbl_Burn")->text(),
                            Child<QLabel>(burning, "lbl_Percent")->text(),
                            Child<QLabel>(burning, "lbl_Written")->text(),
                            Child<QPushButton>(burning, "btn_Cancel")->isEnabled()};
              });

    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow& burn) {
        EXPECT_EQ(burn.windowTitle(), QStringLiteral("Burn Disc"));
        // The listed name is the drive's address followed by the name the drive reports.
        EXPECT_EQ(Child<QComboBox>(burn, "cb_Device_Burn")->itemText(0),
                  QStringLiteral("stdio:") + image + QStringLiteral(": YOYODYNE WARP DRIVE"));
        // An image file has no speed to choose.
        EXPECT_EQ(Child<QComboBox>(burn, "cb_WriteSpeed")->count(), 0);
        EXPECT_FALSE(Child<QComboBox>(burn, "cb_WriteSpeed")->isEnabled());
        EXPECT_FALSE(burn.NoDisc());
        // The files against the space the image can take where it goes.
        const QProgressBar* space = Child<QProgressBar>(burn, "prg_DiscSpace");
        // The 1 MB of files is set against the free space wherever the temporary folder lies,
        // shown in MB or in GB, so the regular expression accepts either unit.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^1 MB of ([\\d,]+ MB|\\d+\\.\\d\\d GB)$"))
                        .match(space->text())
                        .hasMatch())
            << space->text().toStdString();
        EXPECT_TRUE(space->isEnabled());
        Child<QLineEdit>(burn, "txt_Label")->setText(QStringLiteral("Holiday 2024"));
        Child<QCheckBox>(burn, "chk_Eject")->setChecked(false);
        Child<QPushButton>(burn, "btn_Burn")->click();
    });

    const QStringList texts = Texts(log);
    // 17 lines: seven of setup, one disc line, then nine from the burn to the verification.
    ASSERT_EQ(texts.size(), 17) << texts.join(QLatin1Char('|')).toStdString();
    const QStringList head{QStringLiteral("Initialization..."),  QStringLiteral("Devices found:"),
                           QStringLiteral("stdio:") + image,     QString(),
                           QStringLiteral("Adding files..."),    QString(),
                           QStringLiteral("Data: 2 files, 1 MB")};
    EXPECT_EQ(texts.mid(0, 7), head);
    EXPECT_TRUE(texts[7].startsWith(QStringLiteral("Disc: stdio file, ")))
        << texts[7].toStdString();
    // The disc is read back in the order its files lie on it.
    const QStringList tail{QString(),
                           QStringLiteral("[t] Burning disc..."),
                           QStringLiteral("[t] Closing track..."),
                           QStringLiteral("[t] Success!"),
                           QStringLiteral("[t] Verifying written data..."),
                           QStringLiteral("Verified... ") + first,
                           QStringLiteral("Verified... ") + second,
                           QStringLiteral("[t] Verification passed: 2 of 2 files identical."),
                           QString()};
    EXPECT_EQ(texts.mid(8), tail);
    // Indices 4, 9 and 11 to 15 are "Adding files...", "Burning disc..." and the success and
    // verification lines. "Closing track..." at 10 keeps the default colour, and the data line at
    // 6 is black.
    for (int line : {4, 9, 11, 12, 13, 14, 15})
        EXPECT_EQ(log[line].color, green) << line;
    EXPECT_EQ(log[6].color, QColor(0, 0, 0));
    // One plain beep for the success, no error beep and no message box.
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(boxes.errorBeeps, 0);
    EXPECT_TRUE(boxes.shown.isEmpty());

    // When the step ends, the dialog shows the closing step at 100% and Cancel can no longer be
    // pressed.
    EXPECT_EQ(atDone.label, QStringLiteral("Closing track... "));
    EXPECT_EQ(atDone.percent, QStringLiteral("100%"));
    EXPECT_FALSE(atDone.cancelEnabled);
    EXPECT_TRUE(atDone.written.startsWith(QStringLiteral("Written: ")))
        << atDone.written.toStdString();
    // Shown during the burn, reset and hidden when the window closed.
    EXPECT_TRUE(taskbar.everVisible);
    EXPECT_FALSE(taskbar.visible);
    EXPECT_EQ(taskbar.position, 0);
    EXPECT_FALSE(taskbar.everError);

    // The image is read back three ways: its UDF revision and label, its ISO volume with Joliet
    // and Rock Ridge, and the extracted files compared byte for byte. Exactly two files are found,
    // so the missing row added nothing.
    const QMap<QString, QString> udf = UdfInfo(image);
    EXPECT_EQ(udf.value(QStringLiteral("udfrev")), QStringLiteral("1.02"));
    EXPECT_EQ(udf.value(QStringLiteral("label")), QStringLiteral("Holiday 2024"));
    const QString description = IsoDescription(image);
    EXPECT_TRUE(description.contains(QStringLiteral("Volume id: Holiday 2024")));
    EXPECT_TRUE(description.contains(QStringLiteral("Joliet with UCS level 3 found")));
    EXPECT_TRUE(description.contains(QStringLiteral("Rock Ridge signatures version 1 found")));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(ExtractUdf(image, out));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/first clip.mp4")), ReadAll(first));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/second=clip.mkv")), ReadAll(second));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
}

// A byte changed on the disc between the burn and the read-back is found and its file named;
// without the check box the disc is not read back at all.
TEST_F(BurnWindow, VerificationNamesTheFileThatDiffers) {
    const QString first = MakeClip(QStringLiteral("first.mp4"));
    const QString second = MakeClip(QStringLiteral("second.mkv"), 0.8);
    AddRow(QStringLiteral("first.mp4"), first);
    AddRow(QStringLiteral("second.mkv"), second);
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    UseDrives({QStringLiteral("stdio:") + image});
    // The 64 bytes of the second clip starting at this offset are found in the image, and the
    // first of them is inverted. The log counts bytes from one, so the reported difference is at
    // byte 1,001.
    constexpr int FlippedAt = 1000;
    const auto flipInSecond = [&] {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const qint64 at = bytes.indexOf(ReadAll(second).mid(FlippedAt, 64));
        // The sample must be found in the image, or no byte of the second file could be changed.
        ASSERT_GT(at, 0);
        ASSERT_TRUE(file.seek(at));
        // Inverting every bit makes sure the written byte differs from the original.
        ASSERT_EQ(file.write(QByteArray(1, static_cast<char>(~bytes[at]))), 1);
    };

    QStringList unverified;
    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow& burn) {
        EXPECT_TRUE(Child<QCheckBox>(burn, "chk_Verify")->isChecked());
        EXPECT_EQ(Child<QCheckBox>(burn, "chk_Verify")->text(),
                  QStringLiteral("Verify written data"));
        // The first burn runs with verification off. Its log is taken before the box is ticked
        // again, so it must hold no "Verif" line at all.
        Child<QCheckBox>(burn, "chk_Verify")->setChecked(false);
        Child<QPushButton>(burn, "btn_Burn")->click();
        unverified = Texts(LogOf(burn));
        Child<QCheckBox>(burn, "chk_Verify")->setChecked(true);
        // OnBurnDone comes after the writing and before the read-back, so the flip lands between
        // them. It is skipped when the burn reported an error.
        QObject::connect(&burn.Burner(), &DiscBurner::OnBurnDone, &burn, [&](const QString& error) {
            if (error.isEmpty())
                flipInSecond();
        });
        Child<QPushButton>(burn, "btn_Burn")->click();
    });

    EXPECT_TRUE(unverified.filter(QStringLiteral("Verif")).isEmpty())
        << unverified.join(QLatin1Char('|')).toStdString();
    const QStringList texts = Texts(log);
    const QString differs = QStringLiteral("First difference at byte 1,001... ") + second;
    const QString failed = QStringLiteral("[t] Verification failed: 1 of 2 files differ.");
    const QStringList tail{QStringLiteral("[t] Verifying written data..."),
                           QStringLiteral("Verified... ") + first, differs, failed, QString()};
    // The log's last five lines are the verification's start, the first file passing, the red
    // difference, the red summary and a blank line.
    EXPECT_EQ(texts.mid(texts.size() - 5), tail) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ColorOf(log, differs), red);
    EXPECT_EQ(ColorOf(log, failed), red);
    // The first burn's success, then the failed verification.
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(boxes.errorBeeps, 1);
    // The taskbar showed the error during the failed verification and had it cleared by the time
    // the window closed.
    EXPECT_TRUE(taskbar.everError);
    EXPECT_FALSE(taskbar.error);
}

TEST_F(BurnWindow, WriteErrorAndCancelEndInARedLine) {
    AddRow(QStringLiteral("small.mp4"), MakeClip(QStringLiteral("small.mp4")));
    // /dev/full fails every write with "No space left on device", while /dev/null accepts
    // everything.
    UseDrives({QStringLiteral("stdio:/dev/full"), QStringLiteral("stdio:/dev/null")});

    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow& burn) {
        // The first drive fails every write.
        Child<QPushButton>(burn, "btn_Burn")->click();

        // Plenty to write, so the burn is still running when it is cancelled.
        files.Clear();
        // A 3 GiB sparse file keeps the burn running long enough to be cancelled twice.
        AddRow(QStringLiteral("long.ts"), MakeSparse(QStringLiteral("long.ts"), 3 * GiB));
        Child<QComboBox>(burn, "cb_Device_Burn")->setCurrentIndex(1);
        // As a choice in the list does.
        Q_EMIT Child<QComboBox>(burn, "cb_Device_Burn")->activated(1);

        // Esc while the cache fills.
        WhenReady(
            [] {
                const BurningDialog* burning = OpenBurningDialog();
                return burning && burning->isVisible() && !burning->Starting();
            },
            [] { QTest::keyClick(OpenBurningDialog(), Qt::Key_Escape); });
        Child<QPushButton>(burn, "btn_Burn")->click();
        // Cancel once the drive writes.
        WhenReady(
            [] {
                const BurningDialog* burning = OpenBurningDialog();
                return burning && Child<QProgressBar>(*burning, "prg_Extract")->value() >= 1;
            },
            [] { Child<QPushButton>(*OpenBurningDialog(), "btn_Cancel")->click(); });
        Child<QPushButton>(burn, "btn_Burn")->click();
    });

    const QStringList texts = Texts(log);
    // Each burn's end is the one stamped line that is not "Burning disc...", so the three ends are
    // one write error and two cancels.
    const QStringList ends =
        texts.filter(QRegularExpression(QStringLiteral("^\\[t\\] (?!Burning)")));
    ASSERT_EQ(ends.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ends[0].contains(QStringLiteral("No space left on device")))
        << ends[0].toStdString();
    EXPECT_EQ(ends[1], QStringLiteral("[t] Burn cancelled by user."));
    EXPECT_EQ(ends[2], QStringLiteral("[t] Burn cancelled by user."));
    EXPECT_EQ(ColorOf(log, ends[0]), red);
    EXPECT_EQ(ColorOf(log, ends[1]), red);
    // No burn got as far as closing its track.
    EXPECT_FALSE(texts.contains(QStringLiteral("[t] Closing track...")));
    // Each of the three burns ends in an error beep, and none of them succeeds.
    EXPECT_EQ(boxes.errorBeeps, 3);
    EXPECT_EQ(boxes.beeps, 0);
}

TEST_F(BurnWindow, DuplicateNameAsksBeforeBurningTheRest) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("one")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("two")));
    // Both clips have the caption clip.mp4 but sit in different folders, so the second is refused
    // as a duplicate name on the disc.
    const QString first = MakeClip(QStringLiteral("one/clip.mp4"), 0.4);
    const QString second = MakeClip(QStringLiteral("two/clip.mp4"), 0.9);
    AddRow(QStringLiteral("clip.mp4"), first);
    AddRow(QStringLiteral("clip.mp4"), second);
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    UseDrives({QStringLiteral("stdio:") + image});

    // The first question is answered No, so nothing is burned and no image appears. The second is
    // answered Yes, so the burn goes on with the first clip alone.
    boxes.answers = {false, true};
    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow& burn) {
        Child<QPushButton>(burn, "btn_Burn")->click();
        EXPECT_FALSE(QFile::exists(image));
        Child<QPushButton>(burn, "btn_Burn")->click();
    });

    const QString refused =
        QStringLiteral("A file with the same name is already on the disc... ") + second;
    const QStringList texts = Texts(log);
    EXPECT_EQ(texts.count(refused), 2);
    EXPECT_EQ(ColorOf(log, refused), red);
    EXPECT_EQ(texts.count(QStringLiteral("[t] Burning disc...")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Data: 1 file, 1 MB")));
    EXPECT_TRUE(texts.contains(QStringLiteral("[t] Success!")));
    ASSERT_EQ(boxes.asked.size(), 2);
    EXPECT_EQ(
        boxes.asked[0].text,
        QStringLiteral("Some files were not added. Would you like to continue with burning?"));
    EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxes::Icon::Warning);
    // The Rock Ridge entry clip.mp4 holds the first clip's bytes, not the refused second clip's.
    EXPECT_EQ(RockRidgeFile(image, QStringLiteral("clip.mp4")), ReadAll(first));
}

TEST_F(BurnWindow, EraseOnAFileDescriptorDriveAndRefusedWhenBlank) {
    const QString target = dir.filePath(QStringLiteral("rewritable.img"));
    ASSERT_TRUE(Fixtures::WriteBytes(target, QByteArray(100000, 'x')));
    // The drive is addressed through /dev/fd/N, so libburn writes through this descriptor.
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    UseDrives({QStringLiteral("stdio:/dev/fd/") + QString::number(fd)});
    AddRow(QStringLiteral("a.mp4"), MakeClip(QStringLiteral("a.mp4")));

    // The first erase is answered No and leaves the 100,000 bytes. The second is answered Yes and
    // empties the file. The third click finds the disc blank.
    boxes.answers = {false, true, true};
    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow& burn) {
        Child<QPushButton>(burn, "btn_Erase_Burn")->click(); // answered No: nothing happens
        EXPECT_EQ(QFileInfo(target).size(), 100000);
        Child<QPushButton>(burn, "btn_Erase_Burn")->click();
        EXPECT_EQ(QFileInfo(target).size(), 0);
        Child<QPushButton>(burn, "btn_Erase_Burn")->click(); // now blank
    });
    ::close(fd);

    ASSERT_GE(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].text,
              QStringLiteral("Are you sure you want to erase the disc?\rErasing "
                             "will remove all information from the disc."));
    const QStringList texts = Texts(log);
    // A failed erase names the burner's reason after "Error!".
    ASSERT_GE(texts.size(), 7);
    // The burner's reason is the line before the final blank line, so its text is taken from the
    // log itself.
    const QString reason = texts.at(texts.size() - 2);
    const QStringList erases{QStringLiteral("[t] Erasing disc..."),
                             QStringLiteral("[t] Success!"),
                             QString(),
                             QStringLiteral("[t] Erasing disc..."),
                             QStringLiteral("[t] Error!"),
                             reason,
                             QString()};
    EXPECT_EQ(texts.mid(texts.size() - 7), erases);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("[t] ")) && reason.size() > 4)
        << reason.toStdString();
    EXPECT_EQ(ColorOf(log, reason), red);
    EXPECT_EQ(ColorOf(log, QStringLiteral("[t] Error!")), red);
    EXPECT_EQ(ColorOf(log, QStringLiteral("[t] Success!")), green);
    // One success beep from the erase and one error beep from the erase that was refused.
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(boxes.errorBeeps, 1);
}

// Esc does what Close does, and nothing while a flow runs.
TEST_F(BurnWindow, EscClosesOnlyTheIdleWindow) {
    AddRow(QStringLiteral("a.mp4"), MakeClip(QStringLiteral("a.mp4")));
    UseDrives({QStringLiteral("stdio:") + dir.filePath(QStringLiteral("disc.iso"))});
    bool openDuringBurn = false;
    bool openAfterBurn = false;
    // reject() while the burning dialog is up must leave the burn window open.
    WhenReady([] { return OpenBurningDialog() && OpenBurningDialog()->isVisible(); },
              [&openDuringBurn] {
                  OpenBurnWindow()->reject();
                  openDuringBurn = OpenBurnWindow()->isVisible();
              });
    RunBurnWindow([&](::BurnWindow& burn) {
        Child<QPushButton>(burn, "btn_Burn")->click();
        // The burn window is still open once the burn returns, and only then does Esc close it.
        openAfterBurn = burn.isVisible();
        QTest::keyClick(&burn, Qt::Key_Escape);
        EXPECT_FALSE(burn.isVisible());
    });
    EXPECT_TRUE(openDuringBurn);
    EXPECT_TRUE(openAfterBurn);
}

TEST_F(BurnWindow, NoDriveClosesTheWindowWithAnError) {
    AddRow(QStringLiteral("a.mp4"), MakeClip(QStringLiteral("a.mp4")));
    bool stepsRan = false;
    // No pseudo drives are set, so the drive search finds nothing. The window closes before it
    // goes idle and the steps never run.
    const QList<LogLine> log = RunBurnWindow([&](::BurnWindow&) { stepsRan = true; });
    EXPECT_FALSE(stepsRan);
    // The log holds only the first line, and one error box explains the missing drive.
    EXPECT_EQ(Texts(log), QStringList{QStringLiteral("Initialization...")});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Unable to detect CD/DVD/Blu-ray drive.\r\rIf a drive is connected, "
                             "your user needs read and write access to it: on Debian, "
                             "membership of the \"cdrom\" group."));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MessageBoxes::Icon::Error);
}

// A drive that is there but not open to this user is named, with the group that opens it.
TEST_F(BurnWindow, DriveWithoutPermissionNamesTheCdromGroup) {
    AddRow(QStringLiteral("a.mp4"), MakeClip(QStringLiteral("a.mp4")));
    auto burner = std::make_unique<FakeBurner>();
    // No drive opens, and /dev/sr0 is reported as present but not permitted.
    burner->deviceCount = 0;
    burner->denied = {QStringLiteral("/dev/sr0")};
    BurnServices services;
    services.messageBoxes = &boxes;
    ::BurnWindow burn(&owner, files, services, std::move(burner));
    burn.exec();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(
        QStringLiteral("No permission to open the CD/DVD/Blu-ray drive /dev/sr0.\r\r")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("\"cdrom\" group")));
    // The message names the cdrom group and does not point to an administrator.
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral("administrator")));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Error"));
}

// How full the disc will be: the listed files (those that exist) against the free space of the
// disc in the chosen drive, read again when another drive is chosen; an image file has no
// speed to choose and nothing to eject.
TEST_F(BurnWindow, FillOfTheDiscAndSpeedsFollowTheChosenDrive) {
    AddRow(QStringLiteral("film.ts"), MakeSparse(QStringLiteral("film.ts"), 1200000000));
    AddRow(QStringLiteral("gone.ts"), dir.filePath(QStringLiteral("gone.ts")));
    TMediumInfo dvd;
    dvd.MediumType = QStringLiteral("DVD+R");
    dvd.MediumTypeCode = mtcDVD_PLUS_R;
    dvd.MediumFreeSize = 4706074624.0;
    TMediumInfo image;
    image.MediumType = QStringLiteral("stdio file");
    image.MediumTypeCode = mtcImageFile;
    // 200,000,000,000 free bytes is 186.26 GiB. 1,200,000,000 bytes is 1.12 GiB, 255 per mille of
    // the DVD and 6 per mille of the image, as the bar values below expect.
    image.MediumFreeSize = 200000000000.0;
    auto burner = std::make_unique<FakeBurner>();
    burner->deviceCount = 3;
    // These are the speeds the fake reports. Nearest rounding turns them into the entries of the
    // speed list.
    burner->speeds = {22160, 16620, 11080, 5540};
    burner->rounding = FakeBurner::Rounding::Nearest;
    // The third drive has a default medium, which means no disc is in it.
    burner->media = {dvd, image, TMediumInfo()};

    struct Step {
        int drive;
        int speeds;
        const char* fill;
        bool known;
        int value;
        bool eject;
    };
    const Step steps[] = {
        {0, 4, "1.12 GB of 4.38 GB", true, 255, true},
        {1, 0, "1.12 GB of 186.26 GB", true, 6, false},
        // no disc: the fixed speeds, and no space to compare
        {2, 6, "1.12 GB", false, 0, true},
        {0, 4, "1.12 GB of 4.38 GB", true, 255, true},
    };
    WithFakeBurner(std::move(burner), [&](::BurnWindow& burn) {
        auto* drives = Child<QComboBox>(burn, "cb_Device_Burn");
        const QComboBox* speeds = Child<QComboBox>(burn, "cb_WriteSpeed");
        const QProgressBar* space = Child<QProgressBar>(burn, "prg_DiscSpace");
        const QCheckBox* eject = Child<QCheckBox>(burn, "chk_Eject");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.drive);
            if (step.drive != drives->currentIndex()) {
                drives->setCurrentIndex(step.drive);
                Q_EMIT drives->activated(step.drive); // as a choice in the list does
            }
            // BurnDevice counts from one, so list index 0 is drive 1.
            EXPECT_EQ(burn.Burner().BurnDevice(), step.drive + 1);
            EXPECT_EQ(speeds->count(), step.speeds);
            EXPECT_EQ(speeds->isEnabled(), step.speeds > 0);
            EXPECT_EQ(space->text(), QLatin1String(step.fill));
            EXPECT_EQ(space->isEnabled(), step.known);
            EXPECT_EQ(space->value(), step.value);
            // The eject box is hidden only for the image file, which has nothing to eject.
            EXPECT_EQ(eject->isVisible(), step.eject);
        }
    });
}

// More than the disc holds fills the bar and says by how much; the red is the bar's own.
TEST_F(BurnWindow, FillOverTheDiscsSpaceSaysSo) {
    // Together the files are 5,100,000,000 bytes, the same fill as the 5,101,048,576-byte case
    // once the allowance is added, hence 377 MB too much.
    AddRow(QStringLiteral("a.ts"), MakeSparse(QStringLiteral("a.ts"), 3000000000));
    AddRow(QStringLiteral("b.ts"), MakeSparse(QStringLiteral("b.ts"), 2100000000));
    auto burner = std::make_unique<FakeBurner>();
    burner->medium.MediumType = QStringLiteral("DVD+R");
    burner->medium.MediumTypeCode = mtcDVD_PLUS_R;
    burner->medium.MediumFreeSize = 4706074624.0;
    WithFakeBurner(std::move(burner), [&](::BurnWindow& burn) {
        const QProgressBar* space = Child<QProgressBar>(burn, "prg_DiscSpace");
        EXPECT_EQ(space->text(), QStringLiteral("4.75 GB of 4.38 GB, 377 MB too much"));
        EXPECT_EQ(space->value(), space->maximum());
        // The red is set on the bar's own palette, so the window's highlight is left unchanged.
        EXPECT_EQ(space->palette().color(QPalette::Highlight), QColor(Qt::red));
        EXPECT_NE(burn.palette().color(QPalette::Highlight), QColor(Qt::red));
    });
}

// Burn writes the listed files as they are: when they fit on the disc (the fill bar says so),
// Burn asks nothing, whatever converting them might make.
TEST_F(BurnWindow, FilesThatFitBurnWithoutAQuestion) {
    AddRow(QStringLiteral("a.mp4"), MakeSparse(QStringLiteral("a.mp4"), 1000000));
    auto burner = std::make_unique<FakeBurner>();
    burner->medium.MediumType = QStringLiteral("DVD+R");
    burner->medium.MediumTypeCode = mtcDVD_PLUS_R;
    burner->medium.MediumFreeSize = 4706074624.0;
    // Its burns cannot start: each ends after the project is prepared.
    const FakeBurner& fake = *burner;
    WithFakeBurner(std::move(burner), [&](::BurnWindow& burn) {
        Child<QPushButton>(burn, "btn_Burn")->click();
        EXPECT_EQ(fake.prepareCalls, 1);
        // 1,000,000 bytes plus the allowance rounds up to 2 MB.
        EXPECT_EQ(Child<QProgressBar>(burn, "prg_DiscSpace")->format(),
                  QStringLiteral("2 MB of 4.38 GB"));
    });
    EXPECT_TRUE(boxes.asked.isEmpty());
}

// The drive list widens, and the window with it, until the whole name shows; a name wider
// than the screen allows is cut and shown whole in the list's tooltip.
TEST_F(BurnWindow, DriveNamesShowWhole) {
    // A drive name that fits needs no widening, a long path widens the window, and a 300-character
    // name is wider than the screen allows.
    const QString folder = QStringLiteral("stdio:/home/someone/Videos/");
    struct Case {
        QString address;
        bool widens;
        bool cut;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/sr0"), false, false},
        {folder + QStringLiteral("Holiday in the Alps 2024.iso"), true, false},
        {folder + QString(300, QLatin1Char('x')) + QStringLiteral(".iso"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        auto burner = std::make_unique<FakeBurner>();
        burner->addresses = {c.address};
        WithFakeBurner(std::move(burner), [&](::BurnWindow& burn) {
            const QComboBox* drives = Child<QComboBox>(burn, "cb_Device_Burn");
            const QString name = drives->itemText(0);
            EXPECT_TRUE(name.startsWith(c.address));
            EXPECT_EQ(drives->itemData(0, Qt::ToolTipRole).toString(), name);
            // The list's own tooltip is set only when the name is cut; each item always carries
            // its full name.
            EXPECT_EQ(drives->toolTip(), c.cut ? name : QString());
            // Its size hint is what the list needs to show its longest entry whole.
            EXPECT_EQ(drives->width() >= drives->sizeHint().width(), !c.cut);
            // 418 and 305 are the starting widths of the window and the drive list. Any widening
            // goes to the list, so their difference stays 113.
            EXPECT_EQ(burn.width() > 418, c.widens);
            EXPECT_LE(burn.frameGeometry().width(), burn.screen()->availableGeometry().width());
            // The rest of the window keeps its width.
            EXPECT_EQ(burn.width() - drives->width(), 418 - 305);
        });
    }
}

// Add Files is asked first; a list still empty then opens no burn window.
TEST_F(BurnWindow, EmptyListOpensAddFilesFirst) {
    // With an empty list, Add Files is asked for once. The list stays empty, so no burn window
    // opens and no message is shown.
    RunBurn();
    EXPECT_EQ(addFilesCalls, 1);
    EXPECT_EQ(OpenBurnWindow(), nullptr);
    EXPECT_TRUE(boxes.shown.isEmpty());
}
} // namespace
