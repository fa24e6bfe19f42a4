/*
 * Tests the main window as a user drives it. It covers the first show, the commands and status
 * text that follow the selection, the output estimate, removing, sorting, pasting and dropping,
 * and the inspect commands. It also covers the update check, the settings file, "Open with" and
 * the burn commands. TheMainWindow shows a window with fake boxes, a taskbar spy that counts live
 * taskbars, and a ShellOpen that only records URLs. MainWindowSettings instead opens windows over
 * a settings file of its own. Most rows go straight into the model with made-up paths. Real clips
 * are made only where the adding of files itself is tested.
 */
#include "app/MainWindow.h"
#include "burn/BurnWindow.h"
#include "burn/FakeBurner.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "platform/FFDecoder.h"
#include "platform/WebData.h"
#include "profiles/EffectsDialog.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/ModalWindows.h"
#include "support/SettingsFile.h"
#include "support/TestServices.h"
#include "support/WaitFor.h"
#include "update/UpdateVersion.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// The path under /videos is made up and nothing there exists, so these rows serve only code that
// reads the row fields without opening the file.
FileRow Row(const QString& name, qint64 bytes) {
    FileRow row;
    row.caption = name;
    row.sub(SubItem::Path) = QStringLiteral("/videos/") + name;
    // The duration is in microseconds: 1000000 is one second per row.
    row.sub(SubItem::DurationUs) = QStringLiteral("1000000");
    row.sub(SubItem::SizeBytes) = QString::number(bytes);
    return row;
}

// Counts live taskbar objects through a shared int, adding one when made and taking one away when
// destroyed. The tests can see the window make one, and free it when it closes.
class TaskbarSpy : public TaskbarProgress {
public:
    explicit TaskbarSpy(int* alive) : m_alive(alive) { ++*m_alive; }
    ~TaskbarSpy() override { --*m_alive; }
    void SetVisible(bool) override {}
    void SetProgress(int, int) override {}
    void SetError(bool) override {}

private:
    int* m_alive;
};

class TheMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        AppServices services = TestServices(boxes);
        // The factory is run by the window, so taskbars counts how many of its taskbars are alive.
        services.taskbarFactory = [this] { return std::make_unique<TaskbarSpy>(&taskbars); };
        services.ShellOpen = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        // The update check is switched off before the window is shown.
        window = std::make_unique<MainWindow>(services);
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void SelectRows(const QList<int>& rows) {
        auto* selection = Ui(*window).lw_Files->selectionModel();
        // Clearing first makes the selection exactly the rows given. Selecting in any order gives
        // the same set.
        selection->clearSelection();
        for (int row : rows)
            selection->select(Ui(*window).lw_Files->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // True only when all three toolbar buttons and all four menu items match expected. Preview has
    // a menu item but no button among these.
    bool SelectionCommandsEnabled(bool expected) {
        const bool buttons = Ui(*window).btn_Play->isEnabled() == expected &&
                             Ui(*window).btn_Properties->isEnabled() == expected &&
                             Ui(*window).btn_Remove->isEnabled() == expected;
        const bool items = Ui(*window).Play1->isEnabled() == expected &&
                           Ui(*window).Preview1->isEnabled() == expected &&
                           Ui(*window).Properties1->isEnabled() == expected &&
                           Ui(*window).Remove1->isEnabled() == expected;
        return buttons && items;
    }

    FakeMessageBoxes boxes;
    int taskbars = 0;
    QList<QUrl> opened;
    std::unique_ptr<MainWindow> window;
};

TEST_F(TheMainWindow, FirstShowEmptyListAndNote) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Reelsmith"));
    // The design size on a first run, fitted to the screen (the test screen is narrower).
    EXPECT_EQ(window->size(), QSize(882, 684).boundedTo(
                                  QGuiApplication::primaryScreen()->availableGeometry().size()));
    EXPECT_EQ(Ui(*window).sts_0->text(),
              QStringLiteral("Files: 0 (Size: 0 MB, Duration: 00:00:00)"));
    EXPECT_TRUE(Ui(*window).sts_1->text().isEmpty());
    EXPECT_TRUE(Ui(*window).pnl_Note->isVisible());
    EXPECT_EQ(Ui(*window).lbl_Note->text(), QStringLiteral("Click here to add files"));
    EXPECT_EQ(Ui(*window).lw_Files->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(Ui(*window).lw_Files->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Exactly one taskbar is alive while the window is open.
    EXPECT_EQ(taskbars, 1);
    // Neither timer runs on an idle first show.
    EXPECT_FALSE(Ui(*window).tmr_Param->isActive());
    EXPECT_FALSE(Ui(*window).tmr_Update->isActive()); // the check was switched off
    EXPECT_TRUE(SelectionCommandsEnabled(false));
    EXPECT_EQ(Ui(*window).PageControl1->count(), 5);
    EXPECT_EQ(Ui(*window).PageControl1->tabText(4), QStringLiteral(" Output "));

    // The note stays centred over the list when the window changes size.
    window->resize(700, 500);
    // Lets the resize and the relayout it triggers finish before any geometry is read.
    QApplication::processEvents();
    const QPoint noteCentre = Ui(*window).pnl_Note->geometry().center();
    const QRect list(Ui(*window).lw_Files->mapTo(window.get(), QPoint(0, 0)),
                     Ui(*window).lw_Files->size());
    // The list's rectangle is mapped into window coordinates so it can be compared with the note's
    // geometry. A pixel of rounding is allowed.
    EXPECT_LE(std::abs(noteCentre.x() - list.center().x()), 1);
    EXPECT_LE(std::abs(noteCentre.y() - list.center().y()), 1);
    // The first status field is half of the window's width.
    EXPECT_EQ(Ui(*window).sts_0->width(), window->width() / 2);

    window->close();
    // Closing the window destroys its taskbar, bringing the count back to zero.
    EXPECT_EQ(taskbars, 0);
}

TEST_F(TheMainWindow, SelectionDrivesCommandsAndSummary) {
    // Sizes of 1, 2 and 3 MiB add to the 6 MB shown. Three rows of one second each give 00:00:03.
    window->Files()->AppendRows({Row(QStringLiteral("a.mp4"), 1048576),
                                 Row(QStringLiteral("b.mp4"), 2 * 1048576),
                                 Row(QStringLiteral("c.mp4"), 3 * 1048576)});
    window->FileList().UpdateTotals();
    EXPECT_FALSE(Ui(*window).pnl_Note->isVisible());
    EXPECT_EQ(Ui(*window).sts_0->text(),
              QStringLiteral("Files: 3 (Size: 6 MB, Duration: 00:00:03)"));

    SelectRows({1});
    EXPECT_TRUE(SelectionCommandsEnabled(true));
    // The summary counts only the selected row: 2 MiB reads as 2 MB.
    EXPECT_EQ(Ui(*window).sts_1->text(), QStringLiteral("Selected: 1 file, 2 MB"));

    Ui(*window).SelectAll1->trigger();
    EXPECT_EQ(Ui(*window).sts_1->text(), QStringLiteral("Selected: 3 files, 6 MB"));

    // Deselecting one of three empties the summary; the commands stay enabled.
    Ui(*window).lw_Files->selectionModel()->select(Ui(*window).lw_Files->model()->index(0, 0),
                                                   QItemSelectionModel::Deselect |
                                                       QItemSelectionModel::Rows);
    // With two of the three rows still selected, the summary is expected to be empty rather than
    // to describe two files.
    EXPECT_TRUE(Ui(*window).sts_1->text().isEmpty());
    EXPECT_TRUE(SelectionCommandsEnabled(true));

    Ui(*window).lw_Files->selectionModel()->clearSelection();
    EXPECT_TRUE(SelectionCommandsEnabled(false));
}

// The status line's estimate of the outputs follows the list and the settings boxes.
TEST_F(TheMainWindow, EstimateFollowsTheListAndTheSettings) {
    // The estimate is updated later rather than at once, so the text is polled for up to 5000 ms.
    const auto estimateReads = [this](const QString& text) {
        return Fixtures::WaitFor([&] { return Ui(*window).sts_Estimate->text() == text; }, 5000);
    };
    const auto choose = [](QComboBox* box, const char* entry) {
        const int position = box->findText(QLatin1String(entry));
        ASSERT_GE(position, 0) << entry;
        box->setCurrentIndex(position);
        // setCurrentIndex alone does not emit activated. The window reacts to activated as it
        // would to a user's pick.
        Q_EMIT box->activated(position); // as a pick in the list does
    };
    // With an empty list the estimate reads as empty text.
    EXPECT_TRUE(estimateReads(QString()));
    choose(Ui(*window).cb_VideoFormat, "MP4"); // its encoders: MPEG4 and AAC
    choose(Ui(*window).cb_VideoBitrate, "1500");
    choose(Ui(*window).cb_AudioBitrate, "128");
    // Two films of five minutes, 2 Mbit/s of video and 192 kbit/s of sound.
    std::vector<FileRow> films(2, Row(QStringLiteral("film.mp4"), 75000000));
    for (FileRow& film : films) {
        film.sub(SubItem::DurationUs) = QStringLiteral("300000000");
        film.source.known = film.source.hasVideo = film.source.hasAudio = true;
        film.source.videoBitRate = 2000000;
        film.source.audioChannels = 2;
        film.source.audioSampleRate = 48000;
        film.source.audioBitRates = 192000;
    }
    window->Files()->AppendRows(films);
    // 1628000 bit/s times 600 s is 122100000 bytes. Adding 1.5 % gives 123931500 bytes, which is
    // 118.19 MiB and reads as 118 MB.
    window->FileList().UpdateTotals();
    // 1628 kbit/s for ten minutes, and 1.5 % for the container.
    EXPECT_TRUE(estimateReads(QStringLiteral("Estimated output: 118 MB")))
        << Ui(*window).sts_Estimate->text().toStdString();

    // At 3000 kbit/s: 3128000 times 600 divided by 8 is 234600000 bytes. Adding 1.5 % gives
    // 238119000 bytes, 227.09 MiB, shown as 227 MB.
    choose(Ui(*window).cb_VideoBitrate, "3000");
    EXPECT_TRUE(estimateReads(QStringLiteral("Estimated output: 227 MB")))
        << Ui(*window).sts_Estimate->text().toStdString();

    // A launch cancelled on the way (FFMPEG command, Esc) leaves the estimate with the job
    // that really started last.
    bool asked = false;
    // Fires once the event loop runs inside the command's modal dialog, and presses Escape on
    // whatever modal widget is up. asked records whether one was there at all.
    QTimer::singleShot(0, [&asked] {
        QWidget* dialog = QApplication::activeModalWidget();
        asked = dialog != nullptr;
        if (dialog)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Ui(*window).FFMpegcommand1->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Gives any late update of the estimate time to arrive, so the unchanged text below means
    // something.
    QTest::qWait(50);
    EXPECT_EQ(Ui(*window).sts_Estimate->text(), QStringLiteral("Estimated output: 227 MB"));

    // A copy of a film with zero length. It adds nothing to the figure, which then reads "at
    // least".
    FileRow noLength = films.front();
    noLength.sub(SubItem::DurationUs) = QStringLiteral("0");
    window->Files()->AppendRows({noLength});
    EXPECT_TRUE(estimateReads(QStringLiteral("Estimated output: at least 227 MB")))
        << Ui(*window).sts_Estimate->text().toStdString();

    // After Clear the estimate goes back to empty text.
    window->FileList().Clear();
    EXPECT_TRUE(estimateReads(QString())) << Ui(*window).sts_Estimate->text().toStdString();
}

// Four rows are added and nothing is selected.
TEST_F(TheMainWindow, RemoveWithAndWithoutSelection) {
    window->Files()->AppendRows({Row(QStringLiteral("a.mp4"), 1), Row(QStringLiteral("b.mp4"), 2),
                                 Row(QStringLiteral("c.mp4"), 3), Row(QStringLiteral("d.mp4"), 4)});
    window->FileList().UpdateTotals();

    // Nothing selected: no row changes; only the three toolbar buttons are disabled.
    Ui(*window).Remove1->setEnabled(true);
    // Both are enabled by hand first, so the test can see Remove1 turn the buttons off while
    // staying on itself.
    Ui(*window).btn_Remove->setEnabled(true);
    // With no selection the trigger removes nothing.
    Ui(*window).Remove1->trigger();
    EXPECT_EQ(window->Files()->rowCount(), 4);
    EXPECT_FALSE(Ui(*window).btn_Remove->isEnabled());
    EXPECT_FALSE(Ui(*window).btn_Properties->isEnabled());
    EXPECT_FALSE(Ui(*window).btn_Play->isEnabled());
    EXPECT_TRUE(Ui(*window).Remove1->isEnabled());

    SelectRows({0, 2});
    // Delete in the list removes rows 0 and 2, so b and d remain in their old order.
    QTest::keyClick(Ui(*window).lw_Files, Qt::Key_Delete);
    ASSERT_EQ(window->Files()->rowCount(), 2);
    EXPECT_EQ(window->Files()->row(0).caption, QStringLiteral("b.mp4"));
    EXPECT_EQ(window->Files()->row(1).caption, QStringLiteral("d.mp4"));
    EXPECT_TRUE(Ui(*window).sts_0->text().startsWith(QStringLiteral("Files: 2 ")));
    // No row is selected after the removal.
    EXPECT_TRUE(SelectionCommandsEnabled(false));
}

TEST_F(TheMainWindow, HeaderClicksSortWithArrows) {
    // The sizes are 30, 10 and 20 for b, a and c.
    window->Files()->AppendRows({Row(QStringLiteral("b.mp4"), 30), Row(QStringLiteral("a.mp4"), 10),
                                 Row(QStringLiteral("c.mp4"), 20)});
    QHeaderView* header = Ui(*window).lw_Files->header();
    // A real mouse click five pixels into section 2.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(window->Files()->row(0).caption, QStringLiteral("a.mp4"));
    // Emitting the signal directly acts as a second click and reverses the order. The expected
    // first rows match ordering by size: a (10) first ascending, b (30) first descending.
    Q_EMIT Ui(*window).lw_Files->header()->sectionClicked(2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(window->Files()->row(0).caption, QStringLiteral("b.mp4"));
}

// Real clips are made, because pasted files are probed before they are listed.
TEST_F(TheMainWindow, PasteAndDropAddProbedFilesSorted) {
    QTemporaryDir dir;
    const QString b = dir.path() + QStringLiteral("/b clip.mp4");
    const QString a = dir.path() + QStringLiteral("/a clip.mkv");
    ASSERT_TRUE(Fixtures::MakeClip(b, 0.4));
    ASSERT_TRUE(Fixtures::MakeClip(a, 0.4));

    // Nothing on the clipboard: no adding window.
    QApplication::clipboard()->setText(QStringLiteral("not files"));
    // Plain text on the clipboard adds no rows.
    Ui(*window).Paste1->trigger();
    EXPECT_EQ(window->Files()->rowCount(), 0);

    // The clipboard takes ownership of the data.
    auto* data = new QMimeData();
    // File b is named directly and again through its folder. The result has only two rows, so b is
    // listed once, and the rows come out sorted, a before b.
    data->setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(dir.path())});
    QApplication::clipboard()->setMimeData(data);
    Ui(*window).Paste1->trigger();
    ASSERT_EQ(window->Files()->rowCount(), 2);
    EXPECT_EQ(window->Files()->row(0).caption, QStringLiteral("a clip.mkv"));
    EXPECT_EQ(window->Files()->row(1).caption, QStringLiteral("b clip.mp4"));
    EXPECT_FALSE(Ui(*window).pnl_Note->isVisible());
    // The second alternative accepts any size and duration text after "Files: 2 ".
    EXPECT_TRUE(Ui(*window).sts_0->text().startsWith(
                    QStringLiteral("Files: 2 (Size: 0 MB, Duration: 00:00:00)")) ||
                Ui(*window).sts_0->text().startsWith(QStringLiteral("Files: 2 ")));

    // A drop replaces the pending list on entering and adds on dropping.
    const QString c = dir.path() + QStringLiteral("/c.ts");
    ASSERT_TRUE(Fixtures::MakeClip(c, 0.4));
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(c)});
    QWidget* viewport = Ui(*window).lw_Files->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Entering replaces the pending list with the dragged files before anything is dropped.
    EXPECT_EQ(Ui(*window).drop_List->DroppedFiles, QStringList{c});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The drop adds c to the two rows already there.
    EXPECT_EQ(window->Files()->rowCount(), 3);
}

// Preview, Properties and Play look at the first selected row in list order; Return in the
// list plays. With none selected, Preview and Properties disable the toolbar's commands.
TEST_F(TheMainWindow, InspectCommandsTakeTheFirstSelectedRow) {
    window->Files()->AppendRows({Row(QStringLiteral("a.mp4"), 1), Row(QStringLiteral("b.mp4"), 2),
                                 Row(QStringLiteral("c.mp4"), 3)});
    // Selected in the order 2, then 1. Row 1, b, is the first in list order, so it is the one
    // inspected.
    SelectRows({2, 1});
    QString caption;
    // The handler reads the title and closes the window so the test can go on.
    WhenShown(QStringLiteral("frm_Preview"), [&caption](QWidget* shown) {
        caption = shown->windowTitle();
        shown->close();
    });
    // F3 in the list opens the preview.
    QTest::keyClick(Ui(*window).lw_Files, Qt::Key_F3);
    EXPECT_EQ(caption, QStringLiteral("/videos/b.mp4"));
    QString name;
    WhenShown(QStringLiteral("frm_Properties"), [&name](QWidget* shown) {
        name = shown->findChild<QLineEdit*>(QStringLiteral("txt_Name"))->text();
        shown->close();
    });
    // Properties shows the same row's name.
    Ui(*window).Properties1->trigger();
    EXPECT_EQ(name, QStringLiteral("b.mp4"));
    // Play hands b's path to ShellOpen.
    Ui(*window).Play1->trigger();
    SelectRows({0});
    // Return plays the only selected row, a.
    QTest::keyClick(Ui(*window).lw_Files, Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/videos/b.mp4")),
                                   QUrl::fromLocalFile(QStringLiteral("/videos/a.mp4"))}));

    // With nothing selected, each of the two commands is run after everything has been re-enabled
    // by hand, and must switch the three buttons off again.
    Ui(*window).lw_Files->selectionModel()->clearSelection();
    for (QAction* command : {Ui(*window).Properties1, Ui(*window).Preview1}) {
        SCOPED_TRACE(command->objectName().toStdString());
        for (QToolButton* button :
             {Ui(*window).btn_Remove, Ui(*window).btn_Properties, Ui(*window).btn_Play})
            button->setEnabled(true);
        command->setEnabled(true);
        command->trigger();
        EXPECT_FALSE(Ui(*window).btn_Remove->isEnabled());
        EXPECT_FALSE(Ui(*window).btn_Properties->isEnabled());
        EXPECT_FALSE(Ui(*window).btn_Play->isEnabled());
    }
    // Play with nothing selected opens nothing, so opened keeps its two URLs.
    Ui(*window).Play1->setEnabled(true);
    Ui(*window).Play1->trigger();
    // No command in this test raised a message box.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The check for a newer version starts after the first show when its menu item is checked,
// and lives with the window.
TEST(MainWindowUpdateCheck, StartsAfterTheFirstShowWhenAsked) {
    // Listening on a free port and then leaving the scope closes the server. The update check is
    // then pointed at a local port where nothing listens.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Only the presence of the WebData child named "Update" is checked, not what the check
    // returns.
    qputenv(UpdateHostVariable, QByteArray("127.0.0.1:") + QByteArray::number(closedPort));
    FakeMessageBoxes boxes;
    MainWindow window(TestServices(boxes));
    Ui(window).Checkforupdate1->setChecked(true);
    // Before the first show no check exists, even with the item checked.
    EXPECT_EQ(window.findChild<WebData*>(QStringLiteral("Update")), nullptr);
    window.show();
    // Waits for the check to be created after show.
    EXPECT_TRUE(QTest::qWaitFor(
        [&window] { return window.findChild<WebData*>(QStringLiteral("Update")) != nullptr; }));
    // Unset so later tests are not pointed at this port.
    qunsetenv(UpdateHostVariable);
}

// The main window over a settings file of the test's own.
class MainWindowSettings : public ::testing::Test {
protected:
    // Each call opens a fresh window that reads the test's settings file.
    std::unique_ptr<MainWindow> Open() { return std::make_unique<MainWindow>(TestServices(boxes)); }
    // ASSERT inside a void helper only ends the helper, not the test.
    void WriteFile(const QByteArray& text) { ASSERT_TRUE(settingsFile.Write(text)); }

    OwnSettingsFile settingsFile;
    FakeMessageBoxes boxes;
};

// The window hands its own menu items and size to the settings file and the settings pages:
// the file sets them at the start, closing writes them, "Effects" asks for the pages'
// effects and "Restore default settings" brings back the size the window is designed at.
TEST_F(MainWindowSettings, TheMenusAndTheCloseBoxReachTheSettings) {
    // Threads stores the box's position, not its text. Position 3 reads "4", and choosing position
    // 1 below writes Threads=1.
    WriteFile("[Reelsmith]\nUpdate=0\nWidth=700\nHeight=600\n[Settings]\nThreads=3\n");
    auto window = Open();
    EXPECT_FALSE(Ui(*window).Checkforupdate1->isChecked());
    EXPECT_EQ(window->size(), QSize(700, 600));
    // Shows that the window read the file rather than using its defaults.
    EXPECT_EQ(Ui(*window).cb_Threads->currentText(), QStringLiteral("4"));
    Ui(*window).cb_Threads->setCurrentIndex(1);
    window->close();
    // Closing the window writes the settings.
    EXPECT_TRUE(settingsFile.Read().contains("Threads=1"));

    // The Effects dialog is modal. This single shot runs inside its event loop, ticks vertical
    // flip and clicks OK.
    QTimer::singleShot(0, [] {
        auto* effects = qobject_cast<EffectsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(effects, nullptr);
        effects->m_vFlipBox->setChecked(true);
        QTest::mouseClick(effects->m_okButton, Qt::LeftButton);
    });
    // The window keeps the effects the dialog returned in the settings pages.
    Ui(*window).Effects1->trigger();
    EXPECT_TRUE(Ui(*window).pnl_Settings->Effects().vFlip);

    // Restoring defaults empties the file, re-checks the update item, brings back the design size
    // of 882x684, and clears the effects.
    Ui(*window).Defaultsettings1->trigger();
    EXPECT_TRUE(settingsFile.Read().isEmpty());
    EXPECT_TRUE(Ui(*window).Checkforupdate1->isChecked());
    EXPECT_EQ(window->size(), QSize(882, 684));
    EXPECT_EQ(Ui(*window).cb_Threads->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(Ui(*window).pnl_Settings->Effects().vFlip);
}

TEST_F(MainWindowSettings, OutOfRangePositionsStopARunBeforeItStarts) {
    // Positions of 99 are past the end of both boxes.
    WriteFile("[Settings]\nVideoFormat2=99\nAudioBitRate2=99\n");
    auto window = Open();
    // Convert and the typed FFMPEG command both stop at the video format. Extract audio stops at
    // the audio bit rate.
    const struct {
        QAction* command;
        const char* text;
        QWidget* page;
    } cases[] = {
        {Ui(*window).Convert1, "Nothing is chosen for \"Format:\" on the \"Video settings\" page.",
         Ui(*window).TabSheet1},
        {Ui(*window).FFMpegcommand1,
         "Nothing is chosen for \"Format:\" on the \"Video settings\" page.",
         Ui(*window).TabSheet1},
        {Ui(*window).Extractaudio1,
         "Nothing is chosen for \"Bit rate:\" on the \"Audio settings\" page.",
         Ui(*window).TabSheet2},
    };
    // Each case starts on page 0, so the switch to the page holding the bad box is visible. Each
    // command must raise exactly one warning.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.shown.clear();
        Ui(*window).PageControl1->setCurrentIndex(0);
        c.command->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.startsWith(QLatin1String(c.text)));
        EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Warning"));
        EXPECT_EQ(Ui(*window).PageControl1->currentWidget(), c.page);
    }
}
TEST_F(MainWindowSettings, AStoredSizeFitsTheScreenAndTheWindowIsCentredAtIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One stored size far too large for any screen, and one just under the screen's free area.
    const struct {
        int width;
        int height;
    } cases[] = {{32767, 32767}, {screen.width() - 80, screen.height() - 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Each case rewrites the file before a new window opens over it.
        WriteFile(QStringLiteral("[Reelsmith]\nWidth=%1\nHeight=%2\n")
                      .arg(c.width)
                      .arg(c.height)
                      .toUtf8());
        auto window = Open();
        // However large the stored size, the whole window lies on the free area, centred to within
        // a pixel.
        EXPECT_TRUE(screen.contains(window->geometry())) << "whole window on the screen";
        EXPECT_LE(qAbs(window->geometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(qAbs(window->geometry().center().y() - screen.center().y()), 1);
    }
}
} // namespace

// The desktop's "Open with" starts "reelsmith --add <files>": the files are listed and
// nothing runs, and the first of them is not taken for an output folder.
TEST(MainWindowOpenWith, AddsTheFilesAndRunsNothing) {
    // A space in the file name checks that the argument is passed through whole.
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("open with.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
    FakeMessageBoxes boxes;
    AppServices services = TestServices(boxes);
    CommandLineStart start;
    // The first entry is the program's name, followed by --add and one file.
    start.arguments = {QStringLiteral("reelsmith"), QStringLiteral("--add"), clip};
    bool picked = false;
    // Records whether a folder was asked for and returns an empty path.
    services.pickFolder = [&picked](QWidget*, const QString&) {
        picked = true;
        return QString();
    };
    // The window is constructed with the command-line start.
    MainWindow window(services, start);
    Ui(window).Checkforupdate1->setChecked(false);
    window.show();
    // The file is probed before it is listed, so the wait allows up to 20000 ms.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Ui(window).lw_Files->model()->rowCount() == 1; }, 20000));
    EXPECT_EQ(Ui(window).lw_Files->model()->index(0, 0).data().toString(),
              QStringLiteral("open with.mp4"));
    // Apart from the main window itself, no dialog may be visible: adding from the command line
    // runs nothing.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != &window && qobject_cast<QDialog*>(top))
            << top->metaObject()->className();
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Converting asks for the folder as a normal start does.
    Ui(window).chk_Specify->setChecked(true);
    // With chk_Specify ticked, converting asks for the output folder, which was not taken from the
    // added file.
    Ui(window).Convert1->trigger();
    EXPECT_TRUE(picked);
}

namespace {
// Counts SetProgress calls through a shared int, showing that the burn window reports progress to
// the main window's taskbar.
class ProgressCounter : public TaskbarProgress {
public:
    explicit ProgressCounter(int* calls) : m_calls(calls) {}
    void SetVisible(bool) override {}
    void SetProgress(int, int) override { ++*m_calls; }
    void SetError(bool) override {}

private:
    int* m_calls;
};
} // namespace

// The toolbar's Burn button and the Burn disc menu item reach the burn command with the list's
// files and the window's taskbar; an empty list opens the Add Files window first.
TEST(MainWindowBurn, TheBurnCommandsGetTheListsFilesAndTheTaskbar) {
    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    AppServices services = TestServices(boxes);
    // Each burner made reports a DVD+R with 4706074624 bytes free.
    services.burnerFactory = [] {
        auto burner = std::make_unique<FakeBurner>();
        burner->medium.MediumType = QStringLiteral("DVD+R");
        burner->medium.MediumTypeCode = mtcDVD_PLUS_R;
        // 4706074624 divided by 1073741824 is 4.38, the total the fill bar reads.
        burner->medium.MediumFreeSize = 4706074624.0;
        return burner;
    };
    int progressCalls = 0;
    // The counter lives on the stack, and the window that captures it is destroyed first.
    services.taskbarFactory = [&progressCalls] {
        return std::make_unique<ProgressCounter>(&progressCalls);
    };
    MainWindow window(services);
    Ui(window).Checkforupdate1->setChecked(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool addFilesShown = false;
    // With the list empty, Burn opens Add Files. Its Close button is clicked, and then no Burn
    // window may be open.
    WhenShown(QStringLiteral("frm_AddFiles"), [&addFilesShown](QWidget* shown) {
        addFilesShown = true;
        shown->findChild<QPushButton*>(QStringLiteral("btn_Close"))->click();
    });
    Ui(window).btn_Burn->click();
    EXPECT_TRUE(addFilesShown);
    EXPECT_EQ(OpenWindow(QStringLiteral("frm_Burn")), nullptr);

    const QString film = dir.filePath(QStringLiteral("film.ts"));
    // resize sets the length to 1200000000 bytes without writing them. That is 1.12 GiB, the
    // filled part the bar reads.
    QFile sparse(film);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(1200000000));
    FileRow row;
    row.caption = QStringLiteral("film.ts");
    row.sub(SubItem::Path) = film;
    row.sub(SubItem::DurationUs) = QStringLiteral("0");
    row.sub(SubItem::SizeBytes) = QStringLiteral("1200000000");
    window.Files()->AppendRows({row});
    // Both commands go through the same checks in turn.
    const std::function<void()> commands[] = {[&window] { Ui(window).btn_Burn->click(); },
                                              [&window] { Ui(window).Burndisc1->trigger(); }};
    for (const auto& command : commands) {
        QString fill;
        // Waits for the drive list to fill and the window to be idle before reading the bar.
        // reject then closes the window.
        WhenShown(QStringLiteral("frm_Burn"), [&fill](QWidget* shown) {
            auto* burn = qobject_cast<BurnWindow*>(shown);
            ASSERT_NE(burn, nullptr);
            const auto* drives = burn->findChild<QComboBox*>(QStringLiteral("cb_Device_Burn"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return drives->count() > 0 && !burn->Busy(); }));
            fill = burn->findChild<QProgressBar*>(QStringLiteral("prg_DiscSpace"))->text();
            burn->reject();
        });
        // The count must rise during the command, so the burn window really used the main window's
        // taskbar.
        const int callsBefore = progressCalls;
        command();
        EXPECT_EQ(fill, QStringLiteral("1.12 GB of 4.38 GB"));
        EXPECT_GT(progressCalls, callsBefore);
        // After reject no Burn window is left open.
        EXPECT_EQ(OpenWindow(QStringLiteral("frm_Burn")), nullptr);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

namespace {
// Which way the sort arrow drawn on a header section points: the arrow's rows of ink grow
// wider towards its base. +1 up, -1 down, 0 when no arrow is found.
int DrawnArrowDirection(QHeaderView* header, int section) {
    // Samples the whole header image, but only within one section's horizontal range.
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(section);
    // The background is read two pixels in from the section's right end, on row 2.
    const int width = header->sectionSize(section);
    // The arrow sits at the section's right end, clear of a caption at its left.
    const QColor background = image.pixelColor(left + width - 2, 2);
    // Ink counts per row, kept top to bottom, only for rows that could be part of the arrow.
    QList<int> inkPerRow;
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        // Scans from the section's middle to three pixels short of its right end, away from any
        // caption on the left.
        for (int x = left + width / 2; x < left + width - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as ink when its lightness differs from the background's by more than
            // 60.
            if (std::abs(c.lightness() - background.lightness()) > 60)
                ++ink;
        }
        // A row inked across (the header's frame) is no part of the arrow.
        if (ink > 0 && ink < width / 4)
            inkPerRow.append(ink);
    }
    // Fewer than two rows of ink are not enough to tell a direction.
    if (inkPerRow.size() < 2)
        return 0;
    // A narrower first row means the arrow widens downwards with its base at the bottom, so it
    // points up. For example, rows of 1, 3 and 5 give +1.
    if (inkPerRow.first() < inkPerRow.last())
        return 1;
    // Equal first and last rows give 0.
    return inkPerRow.first() > inkPerRow.last() ? -1 : 0;
}
} // namespace

// Ascending order shows the up arrow (as at the first show), descending the down arrow.
TEST_F(TheMainWindow, SortArrowPointsUpForAscending) {
    // The first show sorts by the name column in ascending order.
    QHeaderView* header = Ui(*window).lw_Files->header();
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(DrawnArrowDirection(header, ColumnName), 1);
    // Emitting sectionClicked for the name column reverses the order, and the arrow drawn must
    // reverse with it.
    Q_EMIT Ui(*window).lw_Files->header()->sectionClicked(ColumnName);
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(DrawnArrowDirection(header, ColumnName), -1);
}
