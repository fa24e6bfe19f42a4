// Every window of the program, made on its own from the values it needs, as its owner makes
// it: the objectName the style file and the scripts find it by, and the title users see.

#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "burn/BurnWindow.h"
#include "burn/BurningDialog.h"
#include "burn/DiscReadingDialog.h"
#include "burn/DiscVerifier.h"
#include "burn/ErasingDialog.h"
#include "burn/FakeBurner.h"
#include "burn/VerifyingDialog.h"
#include "filelist/AddFilesBrowser.h"
#include "filelist/AddingDialog.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListPane.h"
#include "inspect/PreviewWindow.h"
#include "inspect/PropertiesDialog.h"
#include "jobs/RunWindow.h"
#include "jobs/TypedCommandDialog.h"
#include "profiles/CustomFrameSizeDialog.h"
#include "profiles/EffectsDialog.h"
#include "settings/SettingsCommands.h"
#include "support/FakeMedia.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/TestServices.h"
#include "watch/WatchSetupDialog.h"
#include "watch/WatchWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// APPDATA is pointed at an empty temporary folder before the main window is made, so settings
// looked up under it start empty in every test.
class EveryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("APPDATA", m_settings.path().toUtf8());
        // This main window is the owner passed to every window made below.
        main = std::make_unique<MainWindow>(TestServices(boxes));
    }

    FakeMessageBoxes boxes;
    QTemporaryDir m_settings;
    std::unique_ptr<MainWindow> main;
    // Shared by the disc dialogs below, which take it by reference. As a fixture member it
    // outlives each of them.
    FakeBurner burner;
};

TEST_F(EveryWindow, OpensWithItsNameAndTitle) {
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    // A real clip on disc, so the Properties window has an actual file behind its row.
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
    FileRow row;
    row.caption = QStringLiteral("clip.mp4");
    row.sub(SubItem::Path) = clip;
    const AppServices services = TestServices(boxes);
    // Every run window gets a fake encoder, so making one starts no real encoding. The decoder
    // factory comes from the test services.
    const auto run = [&](RunKind kind) {
        RunLaunch launch;
        launch.services.messageBoxes = &boxes;
        launch.services.encoderFactory = [] { return std::make_unique<FakeEncoder>(); };
        launch.services.decoderFactory = services.decoderFactory;
        return std::make_unique<RunWindow>(main.get(), kind, std::move(launch));
    };

    // Each case pairs the objectName and title it expects with a factory. The factories run one by
    // one in the loop, so only one of these windows exists at a time.
    const struct {
        const char* objectName;
        QString title;
        std::function<std::unique_ptr<QWidget>()> make;
    } cases[] = {
        {"frm_Main", QStringLiteral("Reelsmith"),
         [&] { return std::make_unique<MainWindow>(TestServices(boxes)); }},
        {"frm_AddFiles", QStringLiteral("Add files"),
         [&]() -> std::unique_ptr<QWidget> {
             auto browser = std::make_unique<AddFilesBrowser>(
                 main->FileList(), main->Settings().AddFiles(), main.get());
             // It takes its objectName only once shown, so it is shown before its name is read.
             browser->show(); // it names itself once shown
             return browser;
         }},
        {"frm_Adding", QStringLiteral("Adding files..."),
         [&] {
             AddingDialog::Context context;
             context.files = main->Files();
             context.messageBoxes = &boxes;
             return std::make_unique<AddingDialog>(std::move(context), main.get());
         }},
        {"frm_Effects", QStringLiteral("Effects"),
         [&] { return std::make_unique<EffectsDialog>(EffectSettings{}, main.get()); }},
        {"frm_Custom", QStringLiteral("Custom Frame Size"),
         [&] { return std::make_unique<CustomFrameSizeDialog>(main.get()); }},
        {"frm_Command", QStringLiteral("FFMPEG Command"),
         [&] { return std::make_unique<TypedCommandDialog>(main.get(), QString(), 0); }},
        {"frm_Video", QStringLiteral("Saving..."), [&] { return run(RunKind::Video); }},
        {"frm_Audio", QStringLiteral("Saving..."), [&] { return run(RunKind::Audio); }},
        // Its opener names it after the file it shows.
        {"frm_Preview", QString(),
         [&] {
             PreviewWindow::Context context;
             context.messageBoxes = &boxes;
             context.decoderFactory = services.frameDecoderFactory;
             return std::make_unique<PreviewWindow>(std::move(context), main.get());
         }},
        {"frm_Properties", QStringLiteral("Properties"),
         [&] {
             return std::make_unique<PropertiesDialog>(row, services.frameDecoderFactory, QString(),
                                                       main.get());
         }},
        {"frm_WatchSetup", QStringLiteral("Watch folder"),
         [&] { return std::make_unique<WatchSetupDialog>(main.get(), nullptr, &boxes, 0); }},
        {"frm_Watch", QStringLiteral("Watch folder"),
         [&] {
             WatchSettings watch;
             watch.folder = folder.path();
             watch.outputFolder = folder.filePath(QStringLiteral("out"));
             // Both the line sink and the log saver are left empty.
             return std::make_unique<WatchWindow>(main.get(), std::move(watch), nullptr, nullptr);
         }},
        {"frm_About", QStringLiteral("About"),
         [&] {
             // The ShellOpen given to About just reports success.
             return std::make_unique<AboutDialog>([](const QUrl&) { return true; }, main.get());
         }},
        {"frm_Burn", QStringLiteral("Burn Disc"),
         [&] {
             BurnServices burnServices;
             burnServices.messageBoxes = &boxes;
             // This window owns a FakeBurner of its own, unlike the shared one the disc dialogs
             // use.
             return std::make_unique<BurnWindow>(main.get(), *main->Files(), burnServices,
                                                 std::make_unique<FakeBurner>());
         }},
        // The reading and erasing windows have no frame, so no title.
        {"frm_Read", QString(),
         [&] {
             // Asked to read the list of drives.
             return std::make_unique<DiscReadingDialog>(main.get(), burner,
                                                        DiscReadingDialog::Reading::Drives);
         }},
        {"frm_BurnProcess", QStringLiteral("Burning..."),
         [&] {
             return std::make_unique<BurningDialog>(main.get(), burner, [](const QString&) {});
         }},
        {"frm_Erase", QString(),
         [&] {
             return std::make_unique<ErasingDialog>(main.get(), burner, [](const QString&) {});
         }},
        {"frm_Verify", QStringLiteral("Verifying..."),
         [&]() -> std::unique_ptr<QWidget> {
             // The verifier lives as long as its window: both go with the main window.
             auto* verifier = new DiscVerifier(DiscReader(), {}, main.get());
             // The verifier is parented to the main window, so it is deleted with the main window
             // at the end of the test, after the dialog.
             return std::make_unique<VerifyingDialog>(main.get(), *verifier);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        // Made inside the loop, so each window is closed and destroyed before the next case is
        // made.
        const std::unique_ptr<QWidget> window = c.make();
        EXPECT_EQ(window->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_TRUE(window->isWindow());
        window->close();
    }
    // Making any of these windows must not raise a message box.
    EXPECT_TRUE(boxes.shown.isEmpty());
}
} // namespace
