/*
 * Opens the add-files browser over a full MainWindow in a throwaway home folder and checks it
 * through the controls it finds by object name. The fixture points HOME and the XDG and APPDATA
 * variables at a temporary folder and restores them afterwards. It gives the window message boxes
 * that record and decline, and counts each decoder the main window asks for. Open builds a browser
 * over the main window's file list and add-files settings. Because the list fills in the
 * background, the helpers wait for names before selecting them. The tests cover the first folder,
 * remembered folders and views, Add, Enter, the crumb bar and names that are not UTF-8.
 */
#include "app/MainWindow.h"
#include "common/MessageBoxes.h"
#include "filelist/AddFilesBrowser.h"
#include "filelist/BreadCrumbBar.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "platform/FFDecoder.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/QtPrint.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
// The browser's controls, found by their objectNames.
struct BrowserControls {
    ShellList* lw_Data;
    BreadCrumbBar* JamShellBreadCrumbBar1;
    QComboBox* cb_View;
    QPushButton* btn_Add;
    QPushButton* btn_Close;
};

// Looks each control up again on every call, by type and name. A child that is missing or of
// another type gives a null pointer.
BrowserControls Controls(const AddFilesBrowser& window) {
    return {window.findChild<ShellList*>(QStringLiteral("lw_Data")),
            window.findChild<BreadCrumbBar*>(QStringLiteral("JamShellBreadCrumbBar1")),
            window.findChild<QComboBox*>(QStringLiteral("cb_View")),
            window.findChild<QPushButton*>(QStringLiteral("btn_Add")),
            window.findChild<QPushButton*>(QStringLiteral("btn_Close"))};
}

// Records every message text and answers every question in the negative without showing a window,
// so no modal box can stall a test.
class QuietMessageBoxes : public MessageBoxes {
public:
    void Show(QWidget*, const QString& text, const QString&, Icon) override { shown.append(text); }
    bool AskYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    Answer Ask(QWidget*, const Question&) override { return Answer::No; }
    void Beep() override {}
    void ErrorBeep() override {}
    QStringList shown;
};

// Upper bound for every wait on the background listing. When it runs out, WaitForItem returns -1.
constexpr int LoadTimeoutMs = 5000;

class AddFilesWindow : public ::testing::Test {
protected:
    // The environment is redirected before MainWindow is built, so its settings and the toolkit's
    // user folders resolve under the temporary root.
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // cleanPath normalises separators and dot segments. The tests compare this string directly
        // with the paths the browser reports.
        m_home = QDir::cleanPath(m_root.path());
        // Everything the program or the toolkit reads from the user's folders stays here.
        SetEnv("HOME", m_home);
        SetEnv("XDG_CONFIG_HOME", m_home + QStringLiteral("/.config"));
        SetEnv("XDG_DATA_HOME", m_home + QStringLiteral("/.local/share"));
        SetEnv("XDG_CACHE_HOME", m_home + QStringLiteral("/.cache"));
        SetEnv("APPDATA", m_home + QStringLiteral("/appdata"));
        m_desktop = m_home + QStringLiteral("/Desktop");
        ASSERT_TRUE(QDir().mkpath(m_desktop));

        AppServices services;
        services.messageBoxes = &m_boxes;
        // The lambda captures a copy of the shared counter, so the count stays valid for as long
        // as the factory exists. Each call bumps it before making a real decoder.
        auto decoders = m_decodersMade;
        services.decoderFactory = [decoders] {
            ++*decoders;
            return FFDecoder::Create();
        };
        services.programFolder = QCoreApplication::applicationDirPath();
        m_main = std::make_unique<MainWindow>(services);
    }

    // The main window is destroyed first, while the redirected environment is still in place. Then
    // every saved variable is put back; a null saved value is removed again.
    void TearDown() override {
        m_main.reset();
        for (auto it = m_savedEnv.cbegin(); it != m_savedEnv.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

    // Only the first value seen for a name is saved, so setting a variable twice still restores
    // what it held before the test. An unset variable is stored as a null QByteArray, which
    // TearDown reads as unset.
    void SetEnv(const char* name, const QString& value) {
        if (!m_savedEnv.contains(name))
            m_savedEnv.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toLocal8Bit());
    }

    // Each call makes a new browser parented to the main window and shows it. Because the settings
    // object is shared, what one browser stores on closing is what the next one opens with.
    std::unique_ptr<AddFilesBrowser> Open() {
        auto window = std::make_unique<AddFilesBrowser>(
            m_main->FileList(), m_main->Settings().AddFiles(), m_main.get());
        window->show();
        return window;
    }

    // Reads the display names in list order. It may run while the background listing is still
    // adding rows, so callers poll it rather than read it once.
    static QStringList Names(const AddFilesBrowser& window) {
        QStringList names;
        for (int i = 0; i < Controls(window).lw_Data->ItemCount(); ++i)
            names.append(Controls(window).lw_Data->DisplayName(i));
        return names;
    }

    // The list fills in the background; waits for an item and returns its position.
    static int WaitForItem(const AddFilesBrowser& window, const QString& name) {
        // Polls the names while events are processed, until the name appears or LoadTimeoutMs
        // passes. A result of -1 means it never appeared.
        if (!QTest::qWaitFor([&] { return Names(window).contains(name); }, LoadTimeoutMs))
            return -1;
        return static_cast<int>(Names(window).indexOf(name));
    }

    static void Select(AddFilesBrowser& window, const QStringList& names) {
        for (const QString& name : names) {
            const int position = WaitForItem(window, name);
            ASSERT_GE(position, 0) << name.toStdString();
            // Adds the row to the current selection instead of replacing it, so several names can
            // be selected one after another.
            Controls(window).lw_Data->Selection()->select(Controls(window).lw_Data->Item(position),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);
        }
    }

    static int SelectedCount(const AddFilesBrowser& window) {
        int count = 0;
        for (int i = 0; i < Controls(window).lw_Data->ItemCount(); ++i)
            count += Controls(window).lw_Data->IsSelected(i) ? 1 : 0;
        return count;
    }

    // The paths the main window's drop list last received. Add hands the browser's selection over
    // here.
    QStringList& Dropped() { return Ui(*m_main).drop_List->DroppedFiles; }

    QTemporaryDir m_root;
    QString m_home;
    QString m_desktop;
    QHash<QByteArray, QByteArray> m_savedEnv;
    QuietMessageBoxes m_boxes;
    // Shared with the decoder factory. A count of zero shows that no adding run asked for a
    // decoder.
    std::shared_ptr<std::atomic<int>> m_decodersMade = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<MainWindow> m_main;
};

TEST_F(AddFilesWindow, FirstUseShowsTheDesktopInDetailsWithFoldersAndVideosOnly) {
    ASSERT_TRUE(QDir(m_desktop).mkdir(QStringLiteral("clips")));
    // Hidden files are listed too. The expected set below keeps .hidden.mp4 but leaves out
    // notes.txt and noext.
    for (const char* name : {"c.mkv", "LOUD.MP4", ".hidden.mp4", "notes.txt", "noext"})
        ASSERT_TRUE(Fixtures::WriteBytes(m_desktop + QLatin1Char('/') + QLatin1String(name), "x"));

    auto window = Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add files"));
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_desktop);
    EXPECT_EQ(Controls(*window).JamShellBreadCrumbBar1->PartPaths().last(), m_desktop);
    EXPECT_EQ(Controls(*window).cb_View->currentText(), QStringLiteral("Details"));
    EXPECT_EQ(Controls(*window).lw_Data->GetViewStyle(), ShellList::ViewStyle::Report);
    EXPECT_EQ(Controls(*window).lw_Data->currentWidget(), Controls(*window).lw_Data->DetailsView());
    // With nothing selected, Add starts disabled.
    EXPECT_FALSE(Controls(*window).btn_Add->isEnabled());

    // The test waits for one known file before reading all the names. The set comparison ignores
    // their order.
    WaitForItem(*window, QStringLiteral("LOUD.MP4"));
    const QStringList names = Names(*window);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral(".."), QStringLiteral("clips"), QStringLiteral("c.mkv"),
                             QStringLiteral("LOUD.MP4"), QStringLiteral(".hidden.mp4")}));

    // Without a desktop folder the home folder is the default.
    window.reset();
    ASSERT_TRUE(QDir(m_desktop).removeRecursively());
    window = Open();
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_home);
}

TEST_F(AddFilesWindow, RememberedFolderThatIsGoneFallsBackToTheDefaultAndCloseStoresIt) {
    const QString gone = m_home + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    // Creating and then removing the folder gives a path that surely does not exist.
    ASSERT_TRUE(QDir(gone).removeRecursively());

    struct Case {
        bool desktopExists;
        QString expected;
    };
    // The desktop case runs first. The second case removes the desktop, so the fallback becomes
    // the home folder.
    for (const Case& c : {Case{true, m_desktop}, Case{false, m_home}}) {
        if (!c.desktopExists) {
            ASSERT_TRUE(QDir(m_desktop).removeRecursively());
        }
        m_main->Settings().AddFiles().folder = gone;
        auto window = Open();
        EXPECT_EQ(Controls(*window).lw_Data->Path(), c.expected);
        Controls(*window).btn_Close->click();
        EXPECT_FALSE(window->isVisible());
        // Closing stores the folder the browser shows, so the fallback replaces the missing folder
        // in the settings.
        EXPECT_EQ(m_main->Settings().AddFiles().folder, c.expected);
    }
}

TEST_F(AddFilesWindow, ViewChoiceSurvivesCloseAndReopenAndKeepsTheSelection) {
    ASSERT_TRUE(Fixtures::WriteBytes(m_desktop + QStringLiteral("/c.mkv"), "x"));
    struct Case {
        QString choice;
        int stored;
        ShellList::ViewStyle style;
    };
    // The stored numbers are Details 0, List 1 and Icons 2.
    const Case cases[] = {{QStringLiteral("Icons"), 2, ShellList::ViewStyle::LargeIcon},
                          {QStringLiteral("List"), 1, ShellList::ViewStyle::List},
                          {QStringLiteral("Details"), 0, ShellList::ViewStyle::Report}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        // Starting from another view makes the choice a real switch. Details (0) starts from List
        // (1), and the other two start from Details (0).
        m_main->Settings().AddFiles().view = c.stored == 0 ? 1 : 0; // start from another view
        auto window = Open();
        Select(*window, {QStringLiteral("c.mkv")});
        Controls(*window).cb_View->setCurrentText(c.choice);
        EXPECT_EQ(Controls(*window).lw_Data->GetViewStyle(), c.style);
        // Switching views keeps the row selected before the switch.
        EXPECT_EQ(SelectedCount(*window), 1);
        EXPECT_TRUE(Controls(*window).btn_Add->isEnabled());
        // Closing stores the view, so reopening must show the same choice.
        window->close();
        EXPECT_EQ(m_main->Settings().AddFiles().view, c.stored);

        window = Open();
        EXPECT_EQ(Controls(*window).cb_View->currentText(), c.choice);
        EXPECT_EQ(Controls(*window).lw_Data->GetViewStyle(), c.style);
    }

    // A stored value the window does not know keeps the list view.
    m_main->Settings().AddFiles().view = 7;
    auto window = Open();
    EXPECT_EQ(Controls(*window).cb_View->currentText(), QStringLiteral("List"));
    EXPECT_EQ(Controls(*window).lw_Data->GetViewStyle(), ShellList::ViewStyle::List);
}

TEST_F(AddFilesWindow, AddTakesTheSelectedFileAndTheFolderTreeOnceAndStaysOpen) {
    const QString clips = m_desktop + QStringLiteral("/clips");
    ASSERT_TRUE(QDir().mkpath(clips + QStringLiteral("/sub")));
    ASSERT_TRUE(Fixtures::MakeClip(clips + QStringLiteral("/a.mp4")));
    ASSERT_TRUE(Fixtures::MakeClip(clips + QStringLiteral("/sub/b.avi")));
    ASSERT_TRUE(Fixtures::WriteBytes(clips + QStringLiteral("/notes.txt"), "text"));
    ASSERT_TRUE(Fixtures::MakeClip(m_desktop + QStringLiteral("/c.mkv")));
    ASSERT_TRUE(Fixtures::MakeClip(m_desktop + QStringLiteral("/d.mov")));

    auto window = Open();
    // The selection order is c.mkv then clips, while the drop list expects clips first. Add
    // therefore follows list order, not selection order.
    Select(*window, {QStringLiteral("c.mkv"), QStringLiteral("clips")});
    ASSERT_TRUE(Controls(*window).btn_Add->isEnabled());
    // Folders come before files in the list, and Add hands them over in that order.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Names(*window).indexOf(QStringLiteral("clips")) <
                   Names(*window).indexOf(QStringLiteral("c.mkv"));
        },
        LoadTimeoutMs));

    Controls(*window).btn_Add->click();
    // The drop list receives the folder path itself. The file list gets the videos found under it,
    // including the sub-folder, but not notes.txt or the unselected d.mov.
    EXPECT_EQ(Dropped(), (QStringList{clips, m_desktop + QStringLiteral("/c.mkv")}));
    QStringList listed;
    for (const FileRow& row : m_main->Files()->rows())
        listed.append(row.path());
    QStringList expected{clips + QStringLiteral("/a.mp4"), clips + QStringLiteral("/sub/b.avi"),
                         m_desktop + QStringLiteral("/c.mkv")};
    // Only which paths are listed is checked, not their order, so both lists are sorted first.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(SelectedCount(*window), 2);
    EXPECT_TRUE(Controls(*window).btn_Add->isEnabled());

    // A second Add with the same selection still leaves three rows, and no message is shown about
    // the repeated paths.
    Controls(*window).btn_Add->click();
    EXPECT_EQ(m_main->Files()->rowCount(), 3);
    EXPECT_TRUE(m_boxes.shown.isEmpty());
}

// A file whose name is not valid UTF-8 cannot be opened by its text: the adding window names
// it when it ends instead of leaving it out without a word.
TEST_F(AddFilesWindow, NamesThatAreNotUtf8AreNamedWhenAddingEnds) {
    const QString clips = m_desktop + QStringLiteral("/clips");
    ASSERT_TRUE(QDir().mkpath(clips));
    ASSERT_TRUE(Fixtures::MakeClip(clips + QStringLiteral("/a.mp4")));
    // The raw byte E9 on its own is not valid UTF-8, so this name can only be reached through a
    // byte path. The file is therefore made by copying under a normal name and renaming it with
    // ::rename.
    const QByteArray odd = QFile::encodeName(clips) + "/caf\xE9.mp4";
    ASSERT_TRUE(QFile::copy(clips + QStringLiteral("/a.mp4"), clips + QStringLiteral("/b.mp4")));
    ASSERT_EQ(
        ::rename(QFile::encodeName(clips + QStringLiteral("/b.mp4")).constData(), odd.constData()),
        0);

    // The checks below read the result right after this call, and the odd file is removed before
    // them. The adding must therefore have ended when Add returns.
    m_main->FileList().Add({clips});
    ::unlink(odd.constData()); // the temporary folder cannot remove what it cannot name
    EXPECT_EQ(m_main->Files()->rowCount(), 1);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    // The message ends with the full path, with the stray byte written as \xE9, in the form
    // ShownLocalName gives.
    EXPECT_TRUE(m_boxes.shown.first().endsWith(clips + QStringLiteral("/caf\\xE9.mp4")))
        << m_boxes.shown.first().toStdString();
}

// ".." alone is enough to enable Add, but Add passes nothing on. No decoder is made and the list
// stays empty.
TEST_F(AddFilesWindow, ParentEntryAloneEnablesAddButAddsNothing) {
    auto window = Open();
    Select(*window, {QStringLiteral("..")});
    EXPECT_TRUE(Controls(*window).btn_Add->isEnabled());

    Controls(*window).btn_Add->click();
    EXPECT_EQ(*m_decodersMade, 0); // no adding window ran
    EXPECT_EQ(m_main->Files()->rowCount(), 0);
}

TEST_F(AddFilesWindow, EnterOpensFoldersOnlyAndTheBarAndSelectAllWork) {
    const QString clips = m_desktop + QStringLiteral("/clips");
    ASSERT_TRUE(QDir().mkpath(clips));
    ASSERT_TRUE(QDir().mkpath(m_desktop + QStringLiteral("/gone")));
    ASSERT_TRUE(Fixtures::WriteBytes(m_desktop + QStringLiteral("/c.mkv"), "x"));
    ASSERT_TRUE(Fixtures::WriteBytes(clips + QStringLiteral("/a.mp4"), "x"));
    auto window = Open();
    // The current view is taken once, and every key press in the test goes to it as the list moves
    // between folders.
    QAbstractItemView* view = Controls(*window).lw_Data->CurrentView();
    auto pressEnterOn = [&](const QString& name) {
        const int position = WaitForItem(*window, name);
        ASSERT_GE(position, 0) << name.toStdString();
        // Makes the item both current and the only selection, so Enter acts on that one row.
        Controls(*window).lw_Data->Selection()->setCurrentIndex(
            Controls(*window).lw_Data->Item(position),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_Return);
    };

    // The list does not follow the disk: a folder removed after it was listed leaves the
    // list on the nearest folder that still exists.
    ASSERT_GE(WaitForItem(*window, QStringLiteral("gone")), 0);
    ASSERT_TRUE(QDir(m_desktop + QStringLiteral("/gone")).removeRecursively());
    pressEnterOn(QStringLiteral("gone"));
    // Enter on the removed folder leaves the browser on the Desktop, the nearest folder that still
    // exists.
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_desktop);

    // Enter on a file neither navigates nor presses Add.
    pressEnterOn(QStringLiteral("c.mkv"));
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_desktop);
    EXPECT_EQ(*m_decodersMade, 0);
    EXPECT_TRUE(window->isVisible());

    pressEnterOn(QStringLiteral("clips"));
    EXPECT_EQ(Controls(*window).lw_Data->Path(), clips);
    EXPECT_EQ(Controls(*window).JamShellBreadCrumbBar1->PartPaths().last(), clips);
    // After moving into the folder nothing is selected, so Add is disabled again.
    EXPECT_FALSE(Controls(*window).btn_Add->isEnabled());

    // Select-all is pressed only after the folder's file is listed, so it covers that row as well.
    WaitForItem(*window, QStringLiteral("a.mp4"));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects every row, ".." included.
    EXPECT_EQ(SelectedCount(*window), Controls(*window).lw_Data->ItemCount());
    EXPECT_TRUE(Controls(*window).btn_Add->isEnabled());

    const QStringList parts = Controls(*window).JamShellBreadCrumbBar1->PartPaths();
    // The crumb parts run from the root down to the current folder, so the Desktop has its own
    // part to click.
    EXPECT_EQ(parts.first(), QStringLiteral("/"));
    const int desktopPart = static_cast<int>(parts.indexOf(m_desktop));
    ASSERT_GE(desktopPart, 0);
    Controls(*window).JamShellBreadCrumbBar1->PartButtons().at(desktopPart)->click();
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_desktop);
    EXPECT_FALSE(Controls(*window).btn_Add->isEnabled());

    // ".." on the Desktop leads to its parent, the temporary home folder.
    pressEnterOn(QStringLiteral(".."));
    EXPECT_EQ(Controls(*window).lw_Data->Path(), m_home);
}

} // namespace
// In a folder of the top level, ".." leads to the root: it is still a folder, not a "Drive".
TEST_F(AddFilesWindow, ParentOfATopLevelFolderIsAFolder) {
    // Any readable folder at the top level will do; the test uses the first one listed.
    const QStringList topLevel =
        QDir::root().entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable);
    ASSERT_FALSE(topLevel.isEmpty());
    auto window = Open();
    Controls(*window).lw_Data->SetPath(QDir::rootPath() + topLevel.first());
    const int parent = WaitForItem(*window, QStringLiteral(".."));
    ASSERT_GE(parent, 0);
    // Column 2 of a details row holds the type text. The ".." row must show the same type the file
    // system model gives an ordinary folder such as the Desktop.
    constexpr int TypeColumn = 2;
    EXPECT_EQ(Controls(*window).lw_Data->Item(parent).siblingAtColumn(TypeColumn).data().toString(),
              Controls(*window).lw_Data->Model()->type(
                  Controls(*window).lw_Data->Model()->index(m_desktop)));
}
