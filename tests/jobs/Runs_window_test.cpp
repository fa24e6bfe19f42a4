/*
 * Drives whole conversion and extraction runs through the main window, with a real encoder working
 * on two small generated clips, and checks the outputs, log lines, captions, taskbar state,
 * notifications and message boxes. The menu actions open modal windows, so each test first arms
 * timer-driven helpers (WhileModal, CloseRunWhenEnded, TypeCommandWhenAsked). These poll the
 * active modal widget and act once the expected window appears. Then it triggers the action and
 * reads the results after the trigger returns. The Runs fixture makes the clips once per suite,
 * copies them into a fresh temporary folder per test, builds a MainWindow on fake services and
 * loads both folders into its list. Two plain tests check the run window's layout and the
 * typed-command dialog on their own.
 */
#include "app/MainWindow.h"
#include "common/DesktopOpen.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "jobs/RunWindow.h"
#include "jobs/TypedCommandDialog.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "platform/FfmpegOptionCheck.h"
#include "profiles/Catalogue.h"
#include "settings/IniFile.h"
#include "settings/SettingsLocation.h"
#include "support/DropFiles.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/QtPrint.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Calls `step` every few milliseconds while a modal window runs, until it returns true.
void WhileModal(std::function<bool()> step) {
    // The timer has no parent, so it outlives this call and keeps firing while the modal window's
    // event loop runs. It goes away only when `step` returns true; a step that never succeeds
    // keeps it polling.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        // deleteLater rather than delete, because this code runs inside the timer's own timeout
        // slot.
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The control of that objectName in a window.
template <typename Control> Control* Child(const QWidget* window, const char* name) {
    // A missing control records a failure that names it, but the null pointer is still returned to
    // the caller.
    auto* control = window->findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The modal window open now, when it is the one named `name` and a `Window`.
template <typename Window = QWidget> Window* OpenWindow(const char* name) {
    QWidget* modal = QApplication::activeModalWidget();
    // Null both when no modal window is open and when another one is in front. The qobject_cast
    // also gives null when the window is not a `Window`.
    if (!modal || modal->objectName() != QLatin1String(name))
        return nullptr;
    return qobject_cast<Window*>(modal);
}

// Closes the run window once its run has ended; returns its log. `windowName` gets the
// window's objectName.
QStringList* CloseRunWhenEnded(QString* windowName = nullptr) {
    // On the heap because the log is filled after this function returns, when the run ends. It
    // stays empty until then, and the caller deletes it.
    auto* log = new QStringList();
    WhileModal([log, windowName] {
        auto* window = qobject_cast<RunWindow*>(QApplication::activeModalWidget());
        // Any other modal window, such as the command dialog shown before a run, is passed over
        // and polling goes on.
        if (!window || !window->Run() || !window->Run()->Ended())
            return false;
        *log = window->Run()->LogLines();
        if (windowName)
            *windowName = window->objectName();
        Child<QPushButton>(window, "btn_Close")->click();
        return true;
    });
    return log;
}

// Answers the "FFMPEG Command" dialog once it opens: types `options`, picks `format` when
// one is given, and presses `button`.
void TypeCommandWhenAsked(const QString& options, const QString& format = QString(),
                          const QString& button = QStringLiteral("OK")) {
    // Captured by value: the lambda runs on later timer ticks, after the arguments' owners are
    // gone.
    WhileModal([options, format, button] {
        QWidget* dialog = OpenWindow("frm_Command");
        if (!dialog)
            return false;
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("txt_Command"));
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("cb_VideoFormat"));
        QPushButton* pressed = nullptr;
        // If several buttons carry the same text, the last one found is pressed.
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == button)
                pressed = candidate;
        // Closing the dialog and returning true stops the polling, so a malformed dialog fails the
        // test instead of leaving it waiting for an answer.
        if (!text || !formats || !pressed) {
            ADD_FAILURE() << "the command dialog lacks its line, its format box or "
                          << button.toStdString();
            dialog->close();
            return true;
        }
        text->setText(options);
        if (!format.isEmpty())
            formats->setCurrentIndex(formats->findText(format));
        pressed->click();
        return true;
    });
}

// Records the last visibility and position into a State the fixture owns, so a test can read them
// after the run window and its taskbar object are gone. The maximum and the error flag are
// ignored.
class TaskbarSpy : public TaskbarProgress {
public:
    struct State {
        bool visible = false;
        int position = 0;
    };
    explicit TaskbarSpy(State* state) : m_state(state) {}
    void SetVisible(bool visible) override { m_state->visible = visible; }
    void SetProgress(int position, int) override { m_state->position = position; }
    void SetError(bool) override {}

private:
    State* m_state;
};

// Reports the container name the decoder finds in `path`, or "(cannot open)" when it cannot load
// it. Used to check that an .mkv output really is Matroska.
QString FormatOf(const QString& path) {
    FFDecoder decoder;
    decoder.LoadAVLib(QString());
    return decoder.LoadFile(path) ? decoder.FormatName() : QStringLiteral("(cannot open)");
}

// An unreadable or missing file gives an empty array, which never equals the bytes the tests
// wrote.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Runs : public ::testing::Test {
protected:
    // The clips are made once for the whole suite. `made` remembers whether both succeeded, so
    // each test's SetUp can stop early.
    static void SetUpTestSuite() {
        media = new QTemporaryDir();
        QDir(media->path()).mkpath(QStringLiteral("one"));
        QDir(media->path()).mkpath(QStringLiteral("two"));
        // The && means the second clip is made only if the first one was.
        made = Fixtures::MakeClip(media->path() + QStringLiteral("/one/first clip.mp4"), 0.4) &&
               // Stereo: some audio encoders refuse low rates for two channels.
               Fixtures::MakeClip(media->path() + QStringLiteral("/two/Zweite \"Datei\".avi"), 0.4,
                                  {QStringLiteral("-ac"), QStringLiteral("2")});
    }
    // Deleting the QTemporaryDir removes the folder and the clips inside it.
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(made);
        // A new folder per test, so outputs and overwritten files from one test never reach
        // another.
        work = std::make_unique<QTemporaryDir>();
        // Each test works on copies, so outputs land beside them and not in the shared set.
        for (const QString& sub : {QStringLiteral("one"), QStringLiteral("two")}) {
            QDir(work->path()).mkpath(sub);
            for (const QString& name :
                 QDir(media->path() + QLatin1Char('/') + sub).entryList(QDir::Files))
                QFile::copy(media->path() + QLatin1Char('/') + sub + QLatin1Char('/') + name,
                            work->path() + QLatin1Char('/') + sub + QLatin1Char('/') + name);
        }
        // The fixture's fakes record message boxes, notifications and folder openings for the
        // assertions. The taskbar factory hands each run a spy writing into `taskbar`.
        AppServices services = TestServices(boxes);
        services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
        services.taskbarFactory = [this] { return std::make_unique<TaskbarSpy>(&taskbar); };
        services.notifications = &notifications;
        services.fileManager = &fileManager;
        // The member is looked up at call time, so a test can set `checkOptions` after the window
        // has been built, as the refusal test does.
        services.checkOptions = [this](const QString& options, const QString& extension) {
            return checkOptions ? checkOptions(options, extension) : QString();
        };
        window = std::make_unique<MainWindow>(services);
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
        window->FileList().Add(
            {work->path() + QStringLiteral("/one"), work->path() + QStringLiteral("/two")});
        // One clip in each of the two folders, so two rows.
        ASSERT_EQ(window->Files()->rowCount(), 2);
        Ui(*window).chk_Original->setChecked(true);
    }

    // Path of `relative` inside this test's copy of the clips.
    QString W(const char* relative) const { return work->path() + QLatin1Char('/') + relative; }

    FakeMessageBoxes boxes;
    // The typed-command check a test puts in; none: every text is taken.
    std::function<QString(const QString&, const QString&)> checkOptions;
    FakeNotifications notifications;
    FakeFileManager fileManager;
    TaskbarSpy::State taskbar;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<MainWindow> window;
    // Shared by all tests of the suite, made in SetUpTestSuite and freed in TearDownTestSuite.
    static QTemporaryDir* media;
    static bool made;
};
QTemporaryDir* Runs::media = nullptr;
bool Runs::made = false;

TEST_F(Runs, ConvertWritesEachOutputBesideItsSource) {
    MainWindowControls::Pick(Ui(*window).cb_VideoFormat,
                             Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    QStringList log;
    QString caption;
    bool offered = false;
    bool closed = false;
    int storedFormat = -1;
    // Everything the test checks about the window is gathered here, while the finished run window
    // is still open.
    WhileModal([&] {
        auto* run = OpenWindow<RunWindow>("frm_Video");
        if (!run || !run->Run() || !run->Run()->Ended())
            return false;
        // A command line started now sees the settings this run was started with.
        IniFile ini;
        // The settings file is read while the run window is still open, to show the chosen
        // container was already stored by then.
        ini.Load(SettingsFilePath());
        storedFormat =
            ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("VideoFormat2"), -1);
        log = run->Run()->LogLines();
        caption = run->windowTitle();
        offered = Child<QPushButton>(run, "btn_Open")->isVisible();
        // The first click uses the fake file manager; the test later finds the two outputs among
        // what it was asked to show.
        Child<QPushButton>(run, "btn_Open")->click();
        // Without a program to open folders, the user learns so.
        fileManager.opens = false;
        // With `opens` false, the second click yields the single message box checked below.
        Child<QPushButton>(run, "btn_Open")->click();
        // Esc closes a finished run like its Close button, taskbar and all.
        QTest::keyClick(run, Qt::Key_Escape);
        closed = true;
        return true;
    });
    Ui(*window).Convert1->trigger();
    ASSERT_TRUE(closed);
    EXPECT_EQ(storedFormat, Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    EXPECT_TRUE(QFile::exists(W("one/first clip.mkv")));
    EXPECT_TRUE(QFile::exists(W("two/Zweite \"Datei\".mkv")));
    EXPECT_EQ(FormatOf(W("one/first clip.mkv")), QStringLiteral("matroska,webm"));
    // One "Success!" per file after the loader's lines.
    EXPECT_EQ(log.mid(2).count(QStringLiteral("Success!")), 2)
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"2 converted, 0 failed, 0 skipped", "Done."}));
    EXPECT_EQ(caption, QStringLiteral("2 converted, 0 failed, 0 skipped"));
    EXPECT_TRUE(offered);
    ASSERT_EQ(fileManager.shown.size(), 2);
    ASSERT_EQ(boxes.shown.size(), 1);
    // The expected text names the folder of the file from the second, failed attempt to open.
    EXPECT_EQ(boxes.shown.first().text,
              NoProgramToOpenText(
                  QUrl::fromLocalFile(QFileInfo(fileManager.shown[1].first()).absolutePath())));
    QStringList shown = fileManager.shown.first();
    // Sorted so the comparison does not depend on the order in which the outputs were handed over.
    shown.sort();
    EXPECT_EQ(shown, QStringList({W("one/first clip.mkv"), W("two/Zweite \"Datei\".mkv")}));
    // After the window closes, the spy shows the taskbar entry hidden and reset to 0.
    EXPECT_FALSE(taskbar.visible);
    EXPECT_EQ(taskbar.position, 0);
    EXPECT_TRUE(notifications.sent.isEmpty()) << "the window was in front: nothing to announce";
}

// Somebody who looks at another window learns of the end from the desktop.
TEST_F(Runs, TheEndIsAnnouncedWhenTheRunWindowIsNotActive) {
    MainWindowControls::Pick(Ui(*window).cb_VideoFormat,
                             Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    // Armed first; both timers poll side by side, and this one acts only after the run has ended.
    QStringList* log = CloseRunWhenEnded();
    WhileModal([] {
        auto* run = OpenWindow<RunWindow>("frm_Video");
        if (!run || !run->isVisible())
            return false;
        // A window the modal run does not block, made the active one; it goes with the run.
        auto* elsewhere = new QWidget(run, Qt::Window);
        elsewhere->show();
        elsewhere->activateWindow();
        return true;
    });
    Ui(*window).Convert1->trigger();
    // Exactly one notification, carrying the application name and the summary line.
    ASSERT_EQ(notifications.sent.size(), 1) << log->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notifications.sent.first(),
              QStringList({QApplication::applicationName(), "2 converted, 0 failed, 0 skipped"}));
    delete log;
}

TEST_F(Runs, ExtractAudioInEveryFormat) {
    const QStringList formats = {"mp3", "wav", "ogg", "flac", "wma"};
    // The index in the audio box is taken to match the order of `formats`.
    for (int position = 0; position < formats.size(); ++position) {
        Ui(*window).cb_AudioFormat->setCurrentIndex(position);
        QString runWindow;
        // A new closer each round, because each one stops polling after closing one run.
        QStringList* log = CloseRunWhenEnded(&runWindow);
        Ui(*window).Extractaudio1->trigger();
        EXPECT_EQ(runWindow, QStringLiteral("frm_Audio"));
        for (const char* stem : {"one/first clip.", "two/Zweite \"Datei\"."}) {
            const QString output = W(stem) + formats[position];
            EXPECT_TRUE(QFile::exists(output)) << output.toStdString() << "\n"
                                               << log->join(QLatin1Char('\n')).toStdString();
            FFDecoder decoder;
            EXPECT_TRUE(decoder.LoadFile(output)) << output.toStdString();
            // No video stream is left in an extracted file.
            EXPECT_EQ(decoder.VideoStreamCount(), 0);
        }
        delete log;
    }
}

// Each file's sound is copied into the file type of its own codec: AAC from the MP4, MP3
// from the AVI.
TEST_F(Runs, ExtractAudioAsItIsNamesEachOutputAfterItsCodec) {
    // With the copy entry picked, the outputs below are named .m4a and .mp3 after each source's
    // codec.
    Ui(*window).cb_AudioFormat->setCurrentIndex(Catalogue::CopyAudioFormat);
    QStringList* log = CloseRunWhenEnded();
    Ui(*window).Extractaudio1->trigger();
    const std::string shown = log->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log->count(QStringLiteral("Copied without re-encoding")), 2) << shown;
    EXPECT_TRUE(log->contains(QStringLiteral("2 converted, 0 failed, 0 skipped"))) << shown;
    for (const char* output : {"one/first clip.m4a", "two/Zweite \"Datei\".mp3"}) {
        EXPECT_TRUE(QFile::exists(W(output))) << output << "\n" << shown;
        EXPECT_EQ(Fixtures::ProbeEntries(W(output), QStringLiteral("stream=codec_type")).trimmed(),
                  QStringLiteral("audio"));
    }
    delete log;
    // The windows of later tests read the stored settings.
    Ui(*window).cb_AudioFormat->setCurrentIndex(0);
    window->SaveSettings();
}

// ffmpeg's own word on a typed text comes before any question and any file.
TEST_F(Runs, ATypedCommandFfmpegRefusesStartsNoRun) {
    const QString existing = W("one/first clip.mkv");
    ASSERT_TRUE(Fixtures::WriteBytes(existing, "the user's old file"));
    // From here on, the fixture's forwarder asks the real ffmpeg option check about the typed
    // text.
    checkOptions = &CheckFfmpegOptions;
    TypeCommandWhenAsked(QStringLiteral("-c:v libx264 -crf 28 -bogus 1 -c:a aac"),
                         QStringLiteral("MKV"));
    bool runOpened = false;
    // Watches for a run window over the whole action; it lives on the stack and is stopped right
    // after the trigger returns.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout,
                     [&runOpened] { runOpened = runOpened || OpenWindow("frm_Video"); });
    watch.start();
    Ui(*window).FFMpegcommand1->trigger();
    watch.stop();
    EXPECT_FALSE(runOpened);
    // The refusal comes before any overwrite question, which is why `asked` stays empty.
    EXPECT_TRUE(boxes.asked.isEmpty()) << "no overwrite question before the check";
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Warning"));
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("Unrecognized option 'bogus'")))
        << boxes.shown.first().text.toStdString();
    EXPECT_EQ(Bytes(existing), QByteArray("the user's old file"));
}

TEST_F(Runs, OverwriteQuestionAndAFailedJobNeverCostTheOldFile) {
    const QString existing = W("one/first clip.mkv");
    ASSERT_TRUE(Fixtures::WriteBytes(existing, "the user's old file"));
    // Typed command that ffmpeg rejects, into MKV; the user agrees to replace the old file.
    TypeCommandWhenAsked(QStringLiteral("-c:v no_such_encoder"), QStringLiteral("MKV"));
    // The one answer goes to the overwrite question for the first clip, the only source with an
    // .mkv beside it.
    boxes.answers = {true};
    QStringList* log = CloseRunWhenEnded();
    Ui(*window).FFMpegcommand1->trigger();
    // The rejected text is still kept as the launcher's options.
    EXPECT_EQ(window->Launcher().Options(), QStringLiteral("-c:v no_such_encoder"));
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked.first().caption, QStringLiteral("Warning"));
    EXPECT_EQ(Bytes(existing), QByteArray("the user's old file"));
    EXPECT_FALSE(QFile::exists(W("two/Zweite \"Datei\".mkv"))) << "a failed job leaves nothing";
    // Each block ends with ffmpeg's error, never with "Success!".
    EXPECT_FALSE(log->mid(2).contains(QStringLiteral("Success!")))
        << log->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log->at(log->size() - 2), QStringLiteral("0 converted, 2 failed, 0 skipped"));
    // Only the source and the old .mkv. Hidden files are listed too, so a dot-named temporary
    // would also raise the count.
    EXPECT_EQ(QDir(W("one")).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left: "
        << QDir(W("one")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    delete log;

    // Exactly the typed text, and the answer No skips.
    TypeCommandWhenAsked(QStringLiteral("-c:v mpeg4"));
    // No for the first clip's old file skips it, while the second clip, which has no .mkv yet, is
    // converted.
    boxes.answers = {false};
    log = CloseRunWhenEnded();
    Ui(*window).FFMpegcommand1->trigger();
    EXPECT_TRUE(log->contains(QStringLiteral("Parameters -c:v mpeg4")));
    EXPECT_TRUE(log->contains(QStringLiteral("Skipped!")));
    EXPECT_EQ(Bytes(existing), QByteArray("the user's old file"));
    EXPECT_TRUE(QFile::exists(W("two/Zweite \"Datei\".mkv")));
    delete log;

    // Yes with a job that succeeds: the old file is replaced by the conversion.
    TypeCommandWhenAsked(QStringLiteral("-c:v mpeg4"));
    // Now both clips have an .mkv beside them, so two questions come: Yes for the first and No for
    // the second.
    boxes.answers = {true, false};
    log = CloseRunWhenEnded();
    Ui(*window).FFMpegcommand1->trigger();
    FFDecoder decoder;
    // The old bytes were replaced by a file the decoder can load.
    EXPECT_TRUE(decoder.LoadFile(existing));
    delete log;
}

// The conversion and the extraction window differ only in their name, caption and size.
TEST(RunsOfEachKind, HaveTheirOwnNameCaptionAndSize) {
    // One row per run kind: the expected objectName, file caption, window size, and the Pause
    // button's x.
    struct Case {
        RunKind kind;
        const char* objectName;
        const char* fileCaption;
        QSize size;
        int pauseX;
    };
    const Case cases[] = {
        {RunKind::Video, "frm_Video", "Saving video...", QSize(494, 405), 244},
        {RunKind::Audio, "frm_Audio", "Saving audio...", QSize(478, 374), 228},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        RunLaunch launch;
        launch.services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
        launch.services.decoderFactory = &FFDecoder::Create;
        // One file under a path that does not exist is enough, because the window is never shown
        // and so no run starts.
        launch.files.push_back(
            {QStringLiteral("a.mp4"), QStringLiteral("/nowhere/a.mp4"), QString(), 1000000});
        // Not shown: the run starts only when the window is.
        RunWindow window(nullptr, c.kind, std::move(launch));
        EXPECT_EQ(window.objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Saving..."));
        EXPECT_EQ(Child<QLabel>(&window, "lbl_File")->text(), QLatin1String(c.fileCaption));
        EXPECT_EQ(window.size(), c.size);
        EXPECT_EQ(Child<QPushButton>(&window, "btn_Pause")->x(), c.pauseX);
        // Close sits two 81-pixel steps right of Pause: 244 + 162 = 406 for the video window.
        EXPECT_EQ(Child<QPushButton>(&window, "btn_Close")->x(), c.pauseX + 2 * 81);
    }
}

// The dialog starts from the text and container it is given and hands back what the user
// made of them.
TEST(TypedCommand, HandsBackTheTypedTextAndTheContainer) {
    // The dialog opens on the given text and on container index 1.
    TypedCommandDialog dialog(nullptr, QStringLiteral("-c:v mpeg4"), 1);
    auto* text = dialog.findChild<QLineEdit*>(QStringLiteral("txt_Command"));
    auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("cb_VideoFormat"));
    ASSERT_TRUE(text && formats);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frm_Command"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FFMPEG Command"));
    EXPECT_EQ(text->text(), QStringLiteral("-c:v mpeg4"));
    EXPECT_EQ(formats->currentIndex(), 1);
    text->setText(QStringLiteral("  -c:v libx264 -crf 30 "));
    formats->setCurrentIndex(3);
    // Typed() reads the line and the box as they are now, after the edits above.
    const TypedCommand typed = dialog.Typed();
    // Spaces around the text are kept, as typed.
    EXPECT_EQ(typed.options, QStringLiteral("  -c:v libx264 -crf 30 ")) << "exactly as typed";
    EXPECT_EQ(typed.format, 3);
}

// Cancel starts nothing and leaves the container the main window had.
TEST_F(Runs, ACancelledCommandStartsNoRun) {
    MainWindowControls::Pick(Ui(*window).cb_VideoFormat,
                             Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    TypeCommandWhenAsked(QStringLiteral("-c:v mpeg4"), QStringLiteral("AVI"),
                         QStringLiteral("Cancel"));
    bool runOpened = false;
    QTimer watch; // ends with the test, unlike WhileModal's, which waits for a window
    QObject::connect(&watch, &QTimer::timeout, [&runOpened] {
        auto* run = qobject_cast<RunWindow*>(QApplication::activeModalWidget());
        runOpened = runOpened || run;
        // Should a run open anyway, it is closed once ended, so the failing test does not hang in
        // the modal window.
        if (run && run->Run() && run->Run()->Ended())
            run->close();
    });
    watch.start(20);
    Ui(*window).FFMpegcommand1->trigger();
    EXPECT_FALSE(runOpened);
    // The dialog picked AVI, but after Cancel the main window still shows MKV.
    EXPECT_EQ(Ui(*window).cb_VideoFormat->currentText(), QStringLiteral("MKV"));
    // No output was made.
    EXPECT_FALSE(QFile::exists(W("one/first clip.mkv")));
}

// Files dropped onto a run under way pass the list's checks (the extension, the probe, a
// source the run holds already) and are converted after the others; the main list stays as
// it was.
TEST_F(Runs, FilesDroppedOntoARunAreCheckedAndConvertedToo) {
    MainWindowControls::Pick(Ui(*window).cb_VideoFormat,
                             Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    // A valid clip under a new name; it is the only dropped file expected to be converted.
    ASSERT_TRUE(QFile::copy(W("one/first clip.mp4"), W("third.mp4")));
    // Right extension but no media inside, so the probe turns it down.
    ASSERT_TRUE(Fixtures::WriteBytes(W("notes.mp4"), "not a clip"));
    // An extension the list does not take.
    ASSERT_TRUE(Fixtures::WriteBytes(W("notes.txt"), "text"));
    bool dropped = false;
    WhileModal([this, &dropped] {
        auto* run = OpenWindow<RunWindow>("frm_Video");
        if (!run || !run->Run())
            return false;
        // "one/first clip.mp4" is already in the run, so dropping it adds nothing.
        DropFiles(run, {W("third.mp4"), W("one/first clip.mp4"), W("notes.mp4"), W("notes.txt")});
        dropped = true;
        return true;
    });
    QStringList* log = CloseRunWhenEnded();
    Ui(*window).Convert1->trigger();
    ASSERT_TRUE(dropped);
    // Exactly three file blocks: the two listed clips and the one accepted drop.
    EXPECT_EQ(log->filter(QRegularExpression(QStringLiteral("^File #"))),
              QStringList({"File #1", "File #2", "File #3"}));
    // The line after "File #3" is the path of the dropped clip, so it came last.
    EXPECT_EQ(log->mid(log->indexOf(QStringLiteral("File #3")) + 1, 1),
              QStringList({W("third.mp4")}));
    // Neither rejected file is named anywhere in the log.
    EXPECT_EQ(log->filter(QStringLiteral("notes")), QStringList());
    EXPECT_EQ(log->at(log->size() - 2), QStringLiteral("3 converted, 0 failed, 0 skipped"));
    EXPECT_TRUE(QFile::exists(W("third.mkv")));
    // Drops reach only the run; the main list keeps its two rows.
    EXPECT_EQ(window->Files()->rowCount(), 2);
    delete log;
}

// The "Threads" box is the number of files converted at the same time.
TEST_F(Runs, TheThreadsBoxConvertsThatManyFilesAtOnce) {
    // Two files at once; the run window shows its list of running files.
    Ui(*window).cb_Threads->setCurrentIndex(Ui(*window).cb_Threads->findText(QStringLiteral("2")));
    MainWindowControls::Pick(Ui(*window).cb_VideoFormat,
                             Ui(*window).cb_VideoFormat->findText(QStringLiteral("MKV")));
    bool listed = false;
    WhileModal([&listed] {
        auto* run = OpenWindow<RunWindow>("frm_Video");
        if (!run || !run->Run())
            return false;
        // Checked as soon as the run exists: the list of running files is visible and the run
        // takes two files at a time.
        listed =
            Child<QTreeWidget>(run, "lw_Running")->isVisible() && run->Run()->FilesAtOnce() == 2;
        return true;
    });
    QStringList* log = CloseRunWhenEnded();
    Ui(*window).Convert1->trigger();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(QFile::exists(W("one/first clip.mkv")));
    EXPECT_TRUE(QFile::exists(W("two/Zweite \"Datei\".mkv")));
    // Even with both files running together, File #1's block starts before File #2's.
    EXPECT_LT(log->indexOf(QStringLiteral("File #1")), log->indexOf(QStringLiteral("File #2")));
    EXPECT_EQ(log->last(), QStringLiteral("Done."));
    EXPECT_EQ(log->at(log->size() - 2), QStringLiteral("2 converted, 0 failed, 0 skipped"));
    delete log;
}
} // namespace
