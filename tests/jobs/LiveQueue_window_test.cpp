/*
 * Tests a run window whose file list can be changed while a run on fake encoders is under way, and
 * checks that an unattended run builds none of those controls. The fixture wires the window's
 * services to fakes. Each encoder it makes is kept in made. The acceptance records the names it is
 * offered and turns every name not already listed into a run file. The pick dialog returns
 * whatever picked holds. SetUp lists three sources before any window exists, so a test can still
 * change launch before it builds its window.
 */
#include "common/LogPane.h"
#include "jobs/RunWindow.h"
#include "support/DropFiles.h"
#include "support/FakeMedia.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// Bounds each qWaitFor at 20 seconds, so a stalled run fails the test instead of hanging it.
constexpr int WaitMs = 20000;

// Finds a control by object name; when none exists, it records a failure naming it and returns
// null.
template <typename Control> Control* Child(const RunWindow& window, const char* name) {
    auto* control = window.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A run window whose list can be changed, on fake encoders; files named for it are taken as
// the list would take them, here without a probe: every name not in the run already.
class LiveQueueWindow : public ::testing::Test {
protected:
    void SetUp() override {
        launch.services.messageBoxes = &boxes;
        // A test that asserts made.size() is 1 relies on this factory being called once per
        // encoder the window asks for.
        launch.services.encoderFactory = [this] {
            auto encoder = std::make_unique<FakeEncoder>();
            made.push_back(encoder.get());
            return encoder;
        };
        launch.services.decoderFactory = [] { return std::make_unique<FakeDecoder>(); };
        launch.services.acceptFiles = [this](QWidget*, const QStringList& names,
                                             const QSet<QString>& listed) {
            offered << names;
            std::vector<RunFile> files;
            for (const QString& name : names)
                if (!listed.contains(name))
                    files.push_back({QFileInfo(name).fileName(), name, QString(), 10000000});
            return files;
        };
        launch.services.pickFiles = [this](QWidget*) { return picked; };
        launch.settings.options = QStringLiteral("-c:v mpeg4");
        launch.settings.extension = QStringLiteral(".mkv");
        for (int i = 1; i <= 3; ++i)
            launch.files.push_back({QFileInfo(Source(i)).fileName(), Source(i), QString(), 0});
    }

    // Writes the file only the first time an index is asked for, so later calls with the same i
    // just return the path.
    QString Source(int i) {
        const QString path = dir.path() + QStringLiteral("/f%1.mp4").arg(i);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(Fixtures::WriteBytes(path, "source"));
        }
        return path;
    }

    static QStringList Column(const QTreeWidget* list, int column) {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts << list->topLevelItem(row)->text(column);
        return texts;
    }

    // Gives the file name the first encoder was last given, but only while it is running;
    // otherwise the list is empty.
    QStringList RunningSource() const {
        return made.front()->running ? QStringList{QFileInfo(made.front()->lastSource).fileName()}
                                     : QStringList();
    }

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    std::vector<FakeEncoder*> made;
    RunLaunch launch;
    QStringList picked;
    QList<QStringList> offered; // the names handed to the acceptance, each time
};

TEST_F(LiveQueueWindow, TheButtonsChangeTheRunWhileItGoes) {
    RunWindow window(nullptr, RunKind::Video, launch);
    window.show();
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made[0]->running; }, WaitMs));
    auto* list = Child<QTreeWidget>(window, "lw_Running");
    auto* add = Child<QPushButton>(window, "btn_AddFiles");
    auto* remove = Child<QPushButton>(window, "btn_RemoveFile");
    auto* up = Child<QPushButton>(window, "btn_MoveUp");
    auto* down = Child<QPushButton>(window, "btn_MoveDown");
    auto* skip = Child<QPushButton>(window, "btn_Skip");
    EXPECT_TRUE(list->isVisible()) << "one file at a time, the run's files are listed too";
    EXPECT_EQ(Column(list, 0), QStringList({"f1.mp4", "f2.mp4", "f3.mp4"}));
    EXPECT_EQ(Column(list, 1), QStringList({"Converting", "Waiting", "Waiting"}));
    EXPECT_TRUE(add->isEnabled());

    // The running file can only be skipped; the first waiting one cannot pass it.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(skip->isEnabled());
    EXPECT_FALSE(remove->isEnabled() || up->isEnabled() || down->isEnabled());
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_FALSE(skip->isEnabled() || up->isEnabled());
    EXPECT_TRUE(remove->isEnabled() && down->isEnabled());

    list->setCurrentItem(list->topLevelItem(2));
    // Row 2 (f2.mp4 before the move) changes place with f3.mp4 above it; row 0, the running file,
    // cannot be passed.
    up->click();
    EXPECT_EQ(Column(list, 0), QStringList({"f1.mp4", "f3.mp4", "f2.mp4"}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1)) << "the moved file stays chosen";

    // Added by the button and by a drop, through the acceptance: a file already in the run
    // is passed over.
    picked = {Source(4), Source(1)};
    // picked holds f4 and f1; f1 is already in the run, so only f4 and then the dropped f5 are
    // appended, five files in all.
    add->click();
    DropFiles(&window, {Source(5)});
    EXPECT_EQ(offered, QList<QStringList>({{Source(4), Source(1)}, {Source(5)}}));
    EXPECT_EQ(Column(list, 0), QStringList({"f1.mp4", "f3.mp4", "f2.mp4", "f4.mp4", "f5.mp4"}));
    EXPECT_EQ(window.Run()->FileCount(), 5);

    list->setCurrentItem(list->topLevelItem(2));
    remove->click();
    EXPECT_EQ(Column(list, 0), QStringList({"f1.mp4", "f3.mp4", "f4.mp4", "f5.mp4"}));

    list->setCurrentItem(list->topLevelItem(0));
    // Skip only asks the encoder to Stop; Finish ends that conversion, and the run then starts the
    // next waiting file, f3.
    skip->click();
    EXPECT_TRUE(made[0]->calls.contains(QStringLiteral("Stop")));
    made[0]->Finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return made[0]->running; }, WaitMs));
    EXPECT_EQ(RunningSource(), QStringList({"f3.mp4"}));
    EXPECT_EQ(Column(list, 1), QStringList({"Skipped", "Converting", "Waiting", "Waiting"}));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Finishes each file as soon as it is running, until the whole run has ended.
            if (made[0]->running)
                made[0]->Finish();
            return window.Run()->Ended();
        },
        WaitMs));
    const QStringList log = Child<LogPane>(window, "log_Main")->toPlainText().split('\n');
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^File #"))),
              QStringList({"File #1", "File #2", "File #3", "File #4"}));
    // The removed f2 never runs, so the files logged are f1, f3, f4 and f5, and the line after
    // File #3 is f4's path.
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("File #3")) + 1, 1), QStringList({Source(4)}));
    EXPECT_EQ(log.filter(QStringLiteral("Skipped!")).size(), 1);
    // Four files ran: f1 was skipped and the other three converted.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("3 converted, 0 failed, 1 skipped"));
    EXPECT_EQ(Column(list, 1), QStringList({"Skipped", "Converted", "Converted", "Converted"}));
    for (QPushButton* button : {add, remove, up, down, skip})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

// An unattended run has no controls: its list is as it was.
TEST_F(LiveQueueWindow, AnUnattendedRunHasNoControls) {
    // Set before the window is built, so the window is created without these buttons.
    launch.settings.unattended = true;
    RunWindow window(nullptr, RunKind::Video, launch);
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("btn_AddFiles")), nullptr);
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("btn_Skip")), nullptr);
}
} // namespace
