/*
 * Checks that Help, a click on the About window's address label and Play each show a warning when
 * no program can open anything. The shell-open service records each URL it is asked for and always
 * fails. Each case must produce exactly one request and one "Warning" box whose text is
 * NoProgramToOpenText of that URL. A last check pins the exact wording for a local file.
 */
#include "app/MainWindow.h"
#include "common/DesktopOpen.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

// Without a program to open things (no xdg-open), Help, the About window's address and Play
// say so instead of doing nothing visible.
TEST(NoProgramToOpen, EveryOpeningCommandSaysSo) {
    QTemporaryDir folder;
    // Puts a help page in the folder that becomes programFolder.
    ASSERT_TRUE(Fixtures::WriteBytes(folder.filePath(QStringLiteral("Reelsmith.html")), "<p>"));
    FakeMessageBoxes boxes;
    AppServices services = TestServices(boxes);
    services.programFolder = folder.path();
    QList<QUrl> asked;
    // Returning false makes every open attempt fail, which is the case under test.
    services.ShellOpen = [&asked](const QUrl& url) {
        asked.append(url);
        return false;
    };
    MainWindow window(services);
    Ui(window).Checkforupdate1->setChecked(false);
    FileRow row;
    row.caption = QStringLiteral("clip.mp4");
    row.sub(SubItem::Path) = QStringLiteral("/videos/clip.mp4");
    window.Files()->AppendRows({row});
    // Selects the single row so Play has a file to open.
    Ui(window).lw_Files->selectionModel()->select(Ui(window).lw_Files->model()->index(0, 0),
                                                  QItemSelectionModel::Select |
                                                      QItemSelectionModel::Rows);

    const struct {
        const char* command;
        std::function<void()> run;
    } cases[] = {
        {"Help", [&] { Ui(window).Help1->trigger(); }},
        {"About's address",
         [&] {
             // About is modal, so trigger() blocks. This zero-delay timer runs inside the dialog's
             // loop, clicks the label, then accepts the dialog so trigger() returns.
             QTimer::singleShot(0, &window, [] {
                 auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(about, nullptr);
                 ASSERT_EQ(about->objectName(), QStringLiteral("frm_About"));
                 QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("Label1")),
                                   Qt::LeftButton);
                 about->accept();
             });
             Ui(window).About1->trigger();
         }},
        {"Play", [&] { Ui(window).Play1->trigger(); }},
    };
    for (const auto& c : cases) {
        // Cleared before each command so its request and box counts stand alone.
        boxes.shown.clear();
        asked.clear();
        c.run();
        ASSERT_EQ(asked.size(), 1) << c.command;
        ASSERT_EQ(boxes.shown.size(), 1) << c.command;
        EXPECT_EQ(boxes.shown[0].text, NoProgramToOpenText(asked[0])) << c.command;
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Warning")) << c.command;
    }
    // The two sentences are separated by two carriage returns.
    EXPECT_EQ(NoProgramToOpenText(QUrl::fromLocalFile(QStringLiteral("/videos/clip.mp4"))),
              QStringLiteral("No program to open \"/videos/clip.mp4\" was found.\r\r"
                             "Installing xdg-utils (or a desktop environment) provides one."));
}
