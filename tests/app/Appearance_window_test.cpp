/*
 * Tests the program's look and its help and About windows on a shown main window. The fixture
 * builds the window over an empty temporary program folder, with fake message boxes and a
 * ShellOpen that records URLs instead of opening them. It switches off the update check before the
 * window is shown. Helpers grab widgets as images and read single pixels, so every colour
 * expectation is about what was actually painted. Toggling Darktheme1 reads Dark.vsf from the
 * program folder, and TearDown puts the standard style back because the style belongs to the whole
 * application.
 */
#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "app/ProgramInfo.h"
#include "app/StyleManager.h"
#include "common/LogTheme.h"
#include "platform/FFDecoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// What a toolbar button shows: its frame, its face, and its face while pressed.
struct Painted {
    QRgb frame;
    QRgb face;
    QRgb pressed;
    // Compares all three pixels exactly, alpha included, so expected style colours go through
    // Opaque before they are compared.
    bool operator==(const Painted& o) const {
        return frame == o.frame && face == o.face && pressed == o.pressed;
    }
};

// Prints each pixel in hex with the alpha byte masked off, so a failing EXPECT_EQ shows which of
// the three colours differs.
std::ostream& operator<<(std::ostream& out, const Painted& p) {
    return out << std::hex << "frame " << (p.frame & 0xFFFFFF) << ", face " << (p.face & 0xFFFFFF)
               << ", pressed " << (p.pressed & 0xFFFFFF) << std::dec;
}

// Sets the alpha byte to full, so a colour held without alpha, such as 0x2D2D30, equals the
// grabbed pixel 0xFF2D2D30.
QRgb Opaque(QRgb rgb) {
    return rgb | 0xFF000000u;
}

// Samples at half the button's height, grabbing once normally and once held down. setDown(false)
// restores the button, so later grabs in the same test see it unpressed.
Painted PaintedColors(QToolButton* button) {
    const int middle = button->height() / 2;
    const QImage normal = button->grab().toImage();
    button->setDown(true);
    const QImage down = button->grab().toImage();
    button->setDown(false);
    // Left of the pictogram, inside the frame.
    return {normal.pixel(0, middle), normal.pixel(3, middle), down.pixel(3, middle)};
}

// The note as painted over its panel.
QRgb NoteBackground(QWidget* panel, QLabel* note) {
    // The label's geometry is relative to its parent, so this reads the pixel one step inside the
    // label's top-left corner only when the label sits directly in the panel.
    return panel->grab().toImage().pixel(note->geometry().topLeft() + QPoint(1, 1));
}

// Looks one folder above the test binary. An empty array means the file is missing or unreadable,
// and callers assert against that before they use the content.
QByteArray ShippedStyleFile() {
    QFile file(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Dark.vsf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Appearance : public ::testing::Test {
protected:
    // A failed ASSERT here ends the test before any window is made.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Message boxes are recorded rather than shown, and the program folder starts empty, so
        // help and style files exist only when a test writes them.
        services.messageBoxes = &boxes;
        services.decoderFactory = &FFDecoder::Create;
        services.programFolder = folder.path();
        services.ShellOpen = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        window = std::make_unique<MainWindow>(services);
        // Unchecked before the first show, so no update check is started during these tests.
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
        // The pixel grabs below need the window actually mapped on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The style is application-wide. Leaving the dark one active would change the colours every
    // later test in the run sees.
    void TearDown() override {
        // The look belongs to the application; leave it standard for the tests that follow.
        ActivateStyle(QLatin1String(StandardStyleName));
    }

    // Returns false if the file cannot be opened or is written short. Truncate makes a rewrite
    // replace all of the old content.
    bool WriteProgramFile(const QString& name, const QByteArray& content) {
        QFile file(QDir(folder.path()).filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size();
    }

    // The application palette, which every window made afterwards takes.
    QColor AppWindowColor() const { return QApplication::palette().color(QPalette::Window); }

    QTemporaryDir folder;
    FakeMessageBoxes boxes;
    AppServices services;
    QList<QUrl> opened;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Appearance, DarkThemeRestylesAllWindowsAndRecoloursToolbarAndLogs) {
    const QByteArray shipped = ShippedStyleFile();
    // Without the shipped file there is nothing to compare against, so the test stops here.
    ASSERT_FALSE(shipped.isEmpty()) << "Dark.vsf is not beside the program";
    const std::optional<StyleFile> dark = ParseStyleFile(shipped);
    ASSERT_TRUE(dark) << "the shipped Dark.vsf is not a valid style file";
    ASSERT_TRUE(WriteProgramFile(QStringLiteral("Dark.vsf"), shipped));
    // value() gives a default Rgb if the style lacks the key, and the comparisons below would then
    // fail.
    const Rgb darkWindow = dark->colors.value(QStringLiteral("Window"));
    const Rgb darkText = dark->colors.value(QStringLiteral("WindowText"));
    // Expected dark toolbar colours: the frame takes the style's focused-button colour, the face
    // its hot colour, and the pressed face its pressed colour.
    const Painted darkRow{Opaque(dark->buttonFocused), Opaque(dark->buttonHot),
                          Opaque(dark->buttonPressed)};
    // The standard look's three colours, fixed in the test itself.
    const Painted standardRow{qRgb(98, 162, 228), qRgb(232, 239, 247), qRgb(201, 224, 247)};

    // The first trigger checks the item and loads the file written into the program folder.
    Ui(*window).Darktheme1->trigger();
    ASSERT_TRUE(Ui(*window).Darktheme1->isChecked());
    EXPECT_EQ(AppWindowColor().rgb(), Opaque(darkWindow));
    // Made after the switch, this dialog shows that the new palette reached the application itself
    // and not only the windows that already existed.
    QDialog later; // a window opened afterwards takes the style too
    EXPECT_EQ(later.palette().color(QPalette::Window).rgb(), Opaque(darkWindow));
    for (QToolButton* button :
         {Ui(*window).btn_Convert, Ui(*window).btn_Extract, Ui(*window).btn_Remove})
        EXPECT_EQ(PaintedColors(button), darkRow) << button->objectName().toStdString();
    // The note is painted in the window colour rather than keeping a light background of its own.
    EXPECT_EQ(NoteBackground(Ui(*window).pnl_Note, Ui(*window).lbl_Note), Opaque(darkWindow));
    const LogTheme darkLog = CurrentLogTheme();
    EXPECT_TRUE(darkLog.dark);
    EXPECT_EQ(darkLog.text.rgb(), Opaque(darkText));
    EXPECT_EQ(Ui(*window).btn_Convert->palette().color(QPalette::ButtonText).rgb(),
              Opaque(darkText));

    // The second trigger unchecks the item. The palette must then be exactly the current style's
    // standard palette, with nothing of the dark one left.
    Ui(*window).Darktheme1->trigger();
    ASSERT_FALSE(Ui(*window).Darktheme1->isChecked());
    EXPECT_EQ(QApplication::palette(), QApplication::style()->standardPalette());
    for (QToolButton* button :
         {Ui(*window).btn_Convert, Ui(*window).btn_Extract, Ui(*window).btn_Remove})
        EXPECT_EQ(PaintedColors(button), standardRow) << button->objectName().toStdString();
    // In the standard look the note's background is plain white.
    EXPECT_EQ(NoteBackground(Ui(*window).pnl_Note, Ui(*window).lbl_Note), qRgb(255, 255, 255));
    EXPECT_FALSE(CurrentLogTheme().dark);
}

// Round one writes nothing, so Dark.vsf is absent from the fresh folder. Round two writes a file
// whose style name is then checked never to have been loaded. In both rounds the palette, the
// toolbar pixels and the log theme must stay as they were before.
TEST_F(Appearance, MissingOrDamagedStyleFileChangesNothingButTheCheckMark) {
    const QPalette before = QApplication::palette();
    const Painted toolbar = PaintedColors(Ui(*window).btn_Extract);
    for (const QByteArray& content :
         {QByteArray(), QByteArray("style = Broken\nWindow = #000000\n")}) {
        if (!content.isEmpty()) {
            ASSERT_TRUE(WriteProgramFile(QStringLiteral("Dark.vsf"), content));
        }
        // Reset each round so the trigger checks the item. The check mark turns on even though the
        // look stays standard.
        Ui(*window).Darktheme1->setChecked(false);
        Ui(*window).Darktheme1->trigger();
        EXPECT_TRUE(Ui(*window).Darktheme1->isChecked());
        EXPECT_EQ(QApplication::palette(), before);
        EXPECT_EQ(PaintedColors(Ui(*window).btn_Extract), toolbar);
        EXPECT_FALSE(CurrentLogTheme().dark);
        EXPECT_FALSE(IsStyleLoaded(QStringLiteral("Broken")));
    }
}

// Builds a variant of the shipped file with its own style name and window colour. A replace that
// finds no match changes nothing, hence the ASSERT that follows.
TEST_F(Appearance, StyleIsRegisteredOncePerRun) {
    const QByteArray first = ShippedStyleFile()
                                 .replace("style = Dark", "style = Registered once")
                                 .replace("Window = #2D2D30", "Window = #101010");
    ASSERT_TRUE(first.contains("Window = #101010"));
    ASSERT_TRUE(WriteProgramFile(QStringLiteral("Dark.vsf"), first));
    Ui(*window).Darktheme1->trigger();
    EXPECT_EQ(AppWindowColor(), QColor(0x10, 0x10, 0x10));
    Ui(*window).Darktheme1->trigger();
    // Unchecking leaves the dark colour behind.
    EXPECT_NE(AppWindowColor(), QColor(0x10, 0x10, 0x10));

    // The file changes on disc; the style already registered under its name is used again.
    ASSERT_TRUE(WriteProgramFile(QStringLiteral("Dark.vsf"),
                                 QByteArray(first).replace("#101010", "#202020")));
    // The file on disc now says #202020, yet the window colour is still #101010. The first style
    // registered under a name is kept for the rest of the run.
    Ui(*window).Darktheme1->trigger();
    EXPECT_TRUE(IsStyleLoaded(QStringLiteral("Registered once")));
    EXPECT_EQ(AppWindowColor(), QColor(0x10, 0x10, 0x10));
}

// With no guide in the folder the command gives exactly one warning and opens nothing. With the
// .html present, that file is opened. Once a .chm is there as well, the .chm is opened instead.
TEST_F(Appearance, HelpOpensTheGuideBesideTheProgramOrWarns) {
    Ui(*window).Help1->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("The help file is not found. Please re-install the program."));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(boxes.shown[0].icon, MessageBoxes::Icon::Warning);

    ASSERT_TRUE(WriteProgramFile(QStringLiteral("Reelsmith.html"), "<html></html>"));
    Ui(*window).Help1->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.filePath(QStringLiteral("Reelsmith.html"))));

    ASSERT_TRUE(WriteProgramFile(QStringLiteral("Reelsmith.chm"), "ITSF"));
    Ui(*window).Help1->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(folder.filePath(QStringLiteral("Reelsmith.chm"))));
    // Still the single box from the first attempt: neither later attempt warned.
    EXPECT_EQ(boxes.shown.size(), 1);
}

// Installed, the program is in <prefix>/bin and its files in <prefix>/share/reelsmith.
TEST(AppearanceInstalled, FindsTheGuideAndTheStyleFileOfAnInstallation) {
    // The program folder is prefix/bin and the files exist only under prefix/share/reelsmith, so
    // they can be found only through that installed layout.
    QTemporaryDir prefix;
    const QString data = prefix.filePath(QStringLiteral("share/reelsmith"));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))) && QDir().mkpath(data));
    ASSERT_TRUE(Fixtures::WriteBytes(data + QStringLiteral("/Reelsmith.html"), "<html></html>"));
    ASSERT_TRUE(Fixtures::WriteBytes(data + QStringLiteral("/Dark.vsf"), ShippedStyleFile()));
    FakeMessageBoxes boxes;
    AppServices services = TestServices(boxes);
    // Overrides the program folder that TestServices supplies.
    services.programFolder = prefix.filePath(QStringLiteral("bin"));
    QList<QUrl> opened;
    services.ShellOpen = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    MainWindow window(services);
    Ui(window).Checkforupdate1->setChecked(false);
    Ui(window).Help1->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(data + QStringLiteral("/Reelsmith.html")));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Set checked by hand so that the next trigger unchecks it and the one after checks it again,
    // loading the style.
    Ui(window).Darktheme1->setChecked(true);
    Ui(window).Darktheme1->trigger(); // unchecks
    Ui(window).Darktheme1->trigger(); // checks: reads the installed file
    EXPECT_TRUE(CurrentLogTheme().dark);
    // There is no fixture TearDown here, so the standard style is restored by hand.
    ActivateStyle(QLatin1String(StandardStyleName));
}

TEST_F(Appearance, AboutShowsTheProgramAndClosesOnAnyKeyButNotOnTheAddress) {
    AboutDialog about(services.ShellOpen, window.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // The dialog's exact size, in pixels.
    EXPECT_EQ(about.size(), QSize(494, 295));
    EXPECT_EQ(about.m_nameLabel->text(), QStringLiteral("Reelsmith"));
    EXPECT_EQ(about.m_editionLabel->text(), QStringLiteral("Free version"));
    EXPECT_EQ(about.m_versionLabel->text(), QStringLiteral("Version 6.1 (64-bit)"));
    // The name label is drawn seven points larger than the dialog's font, and bold. The version
    // label is drawn two points larger.
    EXPECT_EQ(about.m_nameLabel->font().pointSize(), about.font().pointSize() + 7);
    EXPECT_TRUE(about.m_nameLabel->font().bold());
    EXPECT_EQ(about.m_versionLabel->font().pointSize(), about.font().pointSize() + 2);
    // Only the year is compared, taken from the compiler's __DATE__ through CompilerDateToDate, so
    // the result does not depend on the day of the build.
    EXPECT_TRUE(about.m_buildDateLabel->text().contains(
        QString::number(CompilerDateToDate(__DATE__).year())));
    // The address label sits one of its own heights below the version label's bottom edge.
    EXPECT_EQ(about.m_addressLabel->y(), about.m_versionLabel->y() +
                                             about.m_versionLabel->height() +
                                             about.m_addressLabel->height());
    EXPECT_FALSE(about.m_picture->pixmap().isNull());

    // Clicking the address opens it through ShellOpen and leaves the dialog open.
    QTest::mouseClick(about.m_addressLabel, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QLatin1String(MakerHost));
    EXPECT_TRUE(about.isVisible());

    QTest::keyClick(&about, Qt::Key_Shift); // a modifier alone is no key press
    EXPECT_TRUE(about.isVisible());
    // Any real key, here Q, closes the dialog.
    QTest::keyClick(&about, Qt::Key_Q);
    EXPECT_FALSE(about.isVisible());

    // A click on a label other than the address closes it too.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // The dialog was shown again first, because a click on any other label also closes it.
    QTest::mouseClick(about.m_editionLabel, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}
} // namespace
