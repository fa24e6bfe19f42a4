#include "app/MainWindow.h"
#include "filelist/FileListView.h"
#include "settings/SettingsLocation.h"
#include "support/FakeMessageBoxes.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
class KeyboardAndLayout : public ::testing::Test {
protected:
    void SetUp() override {
        AppServices services = TestServices(boxes);
        // The dark look comes from the style file beside the program.
        QFile::copy(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Dark.vsf")),
            folder.filePath(QStringLiteral("Dark.vsf")));
        services.programFolder = folder.path();
        window = std::make_unique<MainWindow>(services);
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The look is the whole application's: the next test starts with the standard one.
    void TearDown() override {
        if (window && Ui(*window).Darktheme1->isChecked())
            Ui(*window).Darktheme1->trigger();
    }

    // Every visible child of `parent` lies inside it, clear of its siblings, and has at
    // least the width it asks for (unless its width is fixed by design).
    static void ExpectNothingOverlaps(QWidget* parent, const std::string& where) {
        QList<QWidget*> children;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow())
                children.append(child);
        for (int i = 0; i < children.size(); ++i) {
            QWidget* child = children[i];
            const std::string name = where + "/" + child->objectName().toStdString() + " (" +
                                     child->metaObject()->className() + ")";
            EXPECT_TRUE(parent->rect().contains(child->geometry())) << name;
            if (child->minimumWidth() != child->maximumWidth()) {
                EXPECT_GE(child->width(), child->minimumSizeHint().width()) << name;
            }
            for (int j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE(child->geometry().intersects(children[j]->geometry()))
                    << name << " overlaps " << children[j]->objectName().toStdString();
        }
    }

    QTemporaryDir folder;
    FakeMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(KeyboardAndLayout, EveryMenuAndItemHasAMnemonic) {
    for (QAction* menuAction : window->menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menuAction->text().contains(QLatin1Char('&')))
            << menuAction->text().toStdString();
        for (QMenu* shown : {menu, Ui(*window).PopupMenu1}) {
            QSet<QChar> taken;
            for (QAction* item : shown->actions()) {
                if (item->isSeparator())
                    continue;
                const qsizetype at = item->text().indexOf(QLatin1Char('&'));
                ASSERT_GE(at, 0) << item->text().toStdString();
                const QChar key = item->text().at(at + 1).toLower();
                EXPECT_FALSE(taken.contains(key))
                    << item->text().toStdString() << " repeats a mnemonic";
                taken.insert(key);
            }
        }
    }
}

// Ctrl+Q closes the window as its close box does: the settings are saved.
TEST_F(KeyboardAndLayout, CtrlQClosesAndSavesTheSettings) {
    QFile::remove(SettingsFilePath());
    window->resize(700, 500);
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(SettingsFilePath()));
    QFile::remove(SettingsFilePath()); // the next window starts as on a first run
}

TEST_F(KeyboardAndLayout, KeyboardFocusOnAToolbarButtonIsVisible) {
    for (bool dark : {false, true}) {
        if (dark != Ui(*window).Darktheme1->isChecked())
            Ui(*window).Darktheme1->trigger();
        ASSERT_EQ(Ui(*window).Darktheme1->isChecked(), dark);
        QToolButton* button = Ui(*window).btn_Add;
        Ui(*window).btn_Convert->setFocus(Qt::TabFocusReason);
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), unfocused) << (dark ? "dark" : "standard");
    }
}

// At its minimum size, in either look, no control is drawn over another or cut short.
TEST_F(KeyboardAndLayout, NothingOverlapsAtTheMinimumSize) {
    for (bool dark : {false, true}) {
        if (dark != Ui(*window).Darktheme1->isChecked())
            Ui(*window).Darktheme1->trigger();
        ASSERT_EQ(Ui(*window).Darktheme1->isChecked(), dark);
        const std::string look = dark ? "dark" : "standard";
        QCoreApplication::processEvents(); // the layout takes the new look in
        EXPECT_GE(window->minimumWidth(), 400);
        EXPECT_GE(window->minimumHeight(), 400);
        window->resize(window->minimumSize());
        QCoreApplication::processEvents();
        ASSERT_EQ(window->size(), window->minimumSize());
        for (QToolButton* button : {Ui(*window).btn_Convert, Ui(*window).btn_Command})
            EXPECT_GE(button->width(), button->sizeHint().width())
                << look << ": the caption of " << button->objectName().toStdString()
                << " does not fit";
        ExpectNothingOverlaps(Ui(*window).pnl_Toolbar, look + " toolbar");
        ExpectNothingOverlaps(Ui(*window).Panel2, look + " status line");
        for (int page = 0; page < Ui(*window).PageControl1->count(); ++page) {
            Ui(*window).PageControl1->setCurrentIndex(page);
            QCoreApplication::processEvents();
            ExpectNothingOverlaps(
                Ui(*window).PageControl1->widget(page),
                look + " " + Ui(*window).PageControl1->tabText(page).trimmed().toStdString());
        }
        EXPECT_GT(Ui(*window).lw_Files->height(), 0) << look;
    }
}

// Keeping the minimum size up to date must not ask for layout pass after layout pass: an idle
// window that does keeps a processor core busy, and a run beside it goes at half speed.
TEST_F(KeyboardAndLayout, AnIdleWindowAsksForNoLayoutPasses) {
    struct Counter : QObject {
        int passes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            passes += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } counter;
    QTest::qWait(100); // what the first show asks for
    window->installEventFilter(&counter);
    QTest::qWait(300);
    window->removeEventFilter(&counter);
    EXPECT_LE(counter.passes, 1);
}
} // namespace
