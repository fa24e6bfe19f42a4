/*
 * Drives File > Watch folder... end to end through the main window, with a repeating timer acting
 * as the user on whichever modal widget is active. It fills in and accepts the setup dialog, then
 * moves a clip into the watched folder and presses Stop once the MP3 exists and the log reports
 * the conversion. The action's trigger runs these windows modally, so the timers do their work
 * inside it.
 */
#include "app/MainWindow.h"
#include "platform/FFEncoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/TestServices.h"
#include "watch/WatchSetupDialog.h"
#include "watch/WatchWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

// File > Watch folder...: the folders and the job are chosen, the window shows the watch at
// work, and Stop ends it.
TEST(WatchFolderCommand, WatchesInAWindowUntilStop) {
    QTemporaryDir dir;
    // Points the settings location into the temporary folder, so the ini written below is the one
    // the app reads.
    qputenv("APPDATA", dir.filePath(QStringLiteral("settings")).toUtf8());
    const QString ini = dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).absolutePath()));
    // A quiet time of 1 s, against the 30 s default, lets the clip be taken soon after it appears.
    ASSERT_TRUE(Fixtures::WriteBytes(ini, "[Settings]\nWatchQuietSeconds=1\n"));
    const QString watched = dir.filePath(QStringLiteral("watched"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(watched));
    // The clip is made outside the watched folder so that a rename later makes it appear there
    // whole.
    ASSERT_TRUE(Fixtures::MakeClip(dir.filePath(QStringLiteral("clip.mp4")), 0.5));

    FakeMessageBoxes boxes;
    AppServices services = TestServices(boxes);
    services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
    MainWindow window(services);
    window.show();

    bool setUp = false;
    bool sawRunning = false;
    QString log;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* setup = qobject_cast<WatchSetupDialog*>(modal)) {
            setup->findChild<QLineEdit*>(QStringLiteral("ed_WatchFolder"))->setText(watched);
            setup->findChild<QLineEdit*>(QStringLiteral("ed_WatchOutput"))->setText(out);
            setup->findChild<QRadioButton*>(QStringLiteral("rb_WatchExtract"))->setChecked(true);
            setup->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            setUp = true;
        } else if (auto* watch = qobject_cast<WatchWindow*>(modal)) {
            // The clip is moved in only on the first tick that finds the watch window, so it
            // arrives after the watch has started.
            if (!sawRunning) {
                sawRunning = true;
                QFile::rename(dir.filePath(QStringLiteral("clip.mp4")),
                              watched + QStringLiteral("/clip.mp4"));
            }
            log = watch->findChild<QTextEdit*>(QStringLiteral("mm_Log"))->toPlainText();
            // Stop is pressed only when both the output exists and the log reports one conversion.
            if (QFileInfo::exists(out + QStringLiteral("/clip.mp3")) &&
                log.contains(QStringLiteral("Success!\n\n1 converted")))
                watch->findChild<QPushButton*>(QStringLiteral("btn_Stop"))->click();
        }
    });
    driver.start(100);
    // After 90 s, any modal still open is closed, so a stuck run ends in failed checks rather than
    // hanging.
    QTimer::singleShot(90000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    window.findChild<QAction*>(QStringLiteral("Watchfolder1"))->trigger();
    // Stops the driver so it cannot act on any window that comes later.
    driver.stop();

    EXPECT_TRUE(setUp);
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/clip.mp3")).size() > 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Watching ") + watched)) << log.toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty());
}
