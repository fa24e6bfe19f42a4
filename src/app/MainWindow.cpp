/*
 * Builds the main window: a toolbar row, a one-pixel rule, the file list pane, the settings panel
 * and a status line, stacked top to bottom, with menus whose actions run the same handlers as the
 * toolbar buttons. The constructor creates the settings commands before the other command objects,
 * because their callbacks query it, and loads the settings only after every action exists. The
 * first show creates the taskbar, focuses the list and starts at most one of three one-shot
 * timers: command-line work, the interrupted-run offer followed by the update check, or the update
 * check alone. The smallest window size is refitted after each layout pass once the window has
 * been shown. Paths handed over from outside are queued and added by a repeating timer once no
 * modal window is open.
 */
#include "app/MainWindow.h"

#include "app/Appearance.h"
#include "app/Pictograms.h"
#include "app/StyleManager.h"
#include "burn/BurnCommand.h"
#include "cli/CommandLineRun.h"
#include "common/ProgramIdentity.h"
#include "filelist/AddFilesBrowser.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListPane.h"
#include "filelist/FileListTexts.h"
#include "filelist/FileListView.h"
#include "filelist/ListDocumentCommands.h"
#include "inspect/InspectCommands.h"
#include "jobs/RunLauncher.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsPanel.h"
#include "update/UpdateCheck.h"
#include "watch/WatchCommand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
// The window is resized to this design size before the settings load, and that size is passed on
// to the settings commands as the default size.
constexpr int DesignClientWidth = 882;
constexpr int DesignClientHeight = 684;
// The floor for the minimum width and height; FitMinimumSize only ever grows the minimum from
// this, never shrinks it below.
constexpr int MinimumSide = 400;
constexpr int ToolbarHeight = 48;
constexpr int StatusHeight = 24;
constexpr int ToolButtonSide = 36;
// The Convert button's width at 24-pixel icons; larger icons add the difference, so 48-pixel icons
// give 84 + 48 - 24 = 108.
constexpr int ConvertButtonWidth = 84;
// The shared interval of the three one-shot startup timers.
constexpr int OneShotDelayMs = 100;
// How often paths handed over wait for the window's other windows to close.
constexpr int HandOverRetryMs = 250;
// Above this many dots per inch the toolbar takes the large pictograms.
constexpr double LargeIconDpi = 150.0;

// Icon-only buttons, which have an empty caption, become fixed 36 by 36 squares; captioned buttons
// fix only their height, so their width follows the text. Tab-only focus keeps a mouse click from
// pulling the keyboard away from the list.
QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption,
                            const QString& hint, Pictogram pictogram) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(PictogramIcon(pictogram));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(ToolButtonSide);
    if (caption.isEmpty())
        button->setFixedWidth(ToolButtonSide);
    return button;
}

// The shortcut is set only when one is given; the default empty sequence leaves the action without
// one.
QAction* MakeAction(QObject* parent, const char* name, const QString& text,
                    const QKeySequence& shortcut = QKeySequence()) {
    auto* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}
} // namespace

// The order matters: the toolbar, list and settings panel must exist before the menus and commands
// that refer to them, and the settings commands must exist before CreateCommands.
MainWindow::MainWindow(AppServices services, CommandLineStart start, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)), m_start(std::move(start)) {
    setObjectName(QStringLiteral("frm_Main"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(MinimumSide, MinimumSide);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    CreateToolbar();
    FileListPane::Needs list;
    list.libraryFolder = m_services.programFolder;
    list.decoderFactory = m_services.decoderFactory;
    list.messageBoxes = m_services.messageBoxes;
    // Names that cannot be decoded are shown only when IsUnattended reports false for the start
    // arguments.
    list.showUndecodableNames = !IsUnattended(m_start.arguments);
    m_list = new FileListPane(std::move(list), this);
    m_settings = new SettingsPanel(
        {m_services.messageBoxes, m_services.pickFolder, m_services.pickFile}, this);
    CreateStatusLine();
    CreateMenus();
    layout->addWidget(m_toolbar);
    layout->addWidget(m_toolbarRule);
    // Only the list view has a stretch factor, so it alone takes any extra height; the toolbar and
    // status line keep fixed heights.
    layout->addWidget(m_list->View(), 1);
    layout->addWidget(m_settings);
    layout->addWidget(m_statusLine);

    // Creation steps
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The design colours go on first; the dark theme, if it is chosen, replaces them further down.
    ApplyDesignToolbarColors({m_toolbar, m_list->Note(), m_list->NoteLabel()});
    resize(DesignClientWidth, DesignClientHeight);
    // Taken right after the resize, so the default size is the design size, not whatever size the
    // settings later restore.
    m_defaultSize = size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With 200 logical dots per inch the toolbar gets 48-pixel icons, and with 96 it gets 24; a
    // missing primary screen also gives 24.
    UseIconSize(screen && screen->logicalDotsPerInch() > LargeIconDpi ? 48 : 24);
    UpdateMinimumSize();
    // Before the commands: their handlers ask the settings commands for what the file keeps.
    m_settingsCommands =
        new SettingsCommands({this, m_settings, m_list, m_darkThemeAction, m_checkForUpdateAction,
                              m_services.messageBoxes, m_defaultSize, [this] { ApplyLook(); }});
    CreateCommands();
    ConnectCommands();
    // Loading may restore the window's size and state, so the centring below comes after it.
    m_settingsCommands->Load();
    // Centred at the size it opens with, not the design size. (Moving a maximized window
    // would take it out of that state.)
    if (screen && !(windowState() & Qt::WindowMaximized))
        move(screen->availableGeometry().center() - rect().center());
    // A loaded dark theme is applied here because checking an action from code does not emit
    // triggered, so the handler wired to that signal would not run.
    if (m_darkThemeAction->isChecked())
        ApplyLook();

    m_commandLineTimer.setObjectName(QStringLiteral("tmr_Param"));
    m_updateTimer.setObjectName(QStringLiteral("tmr_Update"));
    m_resumeTimer.setObjectName(QStringLiteral("tmr_Resume"));
    // All three timers fire once, 100 ms after showEvent starts them, and are parented to the
    // window.
    for (QTimer* timer : {&m_commandLineTimer, &m_updateTimer, &m_resumeTimer}) {
        timer->setParent(this);
        timer->setSingleShot(true);
        timer->setInterval(OneShotDelayMs);
    }
    connect(&m_commandLineTimer, &QTimer::timeout, m_commandLine, &CommandLineRun::Run);
    // Each firing builds a fresh UpdateCheck and starts it at once.
    connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        (new UpdateCheck(*m_services.messageBoxes, m_services.ShellOpen,
                         QLatin1String(ProgramVersion), this))
            ->Start();
    });
    // The interrupted run is offered first; the update check is then started only if its menu item
    // is checked, so the two never overlap.
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        m_launcher->OfferInterruptedRun();
        if (m_checkForUpdateAction->isChecked())
            m_updateTimer.start();
    });
    // This timer is left repeating: it keeps retrying every 250 ms until AddHandedOverPaths finds
    // no modal window and stops it.
    m_handOverTimer.setInterval(HandOverRetryMs);
    connect(&m_handOverTimer, &QTimer::timeout, this, &MainWindow::AddHandedOverPaths);
    // A zero-interval single-shot timer collapses several changes in one event-loop turn into a
    // single recount; restarting it before it fires does not queue a second run.
    m_estimateTimer.setSingleShot(true);
    m_estimateTimer.setInterval(0);
    connect(&m_estimateTimer, &QTimer::timeout, this,
            [this] { m_estimateLabel->setText(EstimateText(CurrentEstimate())); });
    const auto estimateAgain = [this] { m_estimateTimer.start(); };
    connect(m_settings, &SettingsPanel::ConversionChanged, this, estimateAgain);
    // Rows inserted, rows removed and a model reset each ask for a fresh estimate.
    for (const auto rowsChanged :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_list->Files(), rowsChanged, this, estimateAgain);
    connect(m_list->Files(), &QAbstractItemModel::modelReset, this, estimateAgain);
    // Sets the first estimate text for whatever the list holds at creation.
    m_estimateTimer.start();

    setWindowTitle(QStringLiteral("Reelsmith"));
}

MainWindow::~MainWindow() = default;

FileListModel* MainWindow::Files() const {
    return m_list->Files();
}

// The estimate joins the list's rows, the kind of the job that started last and the current
// conversion settings.
ListEstimate MainWindow::CurrentEstimate() const {
    return EstimateList(m_list->Files()->rows(), m_estimatedJob, m_settings->Conversion());
}

// The command-line run is built last because it needs the list documents and the launcher created
// before it.
void MainWindow::CreateCommands() {
    InspectCommands::Context inspect;
    inspect.messageBoxes = m_services.messageBoxes;
    inspect.programFolder = m_services.programFolder;
    inspect.frameDecoderFactory = m_services.frameDecoderFactory;
    inspect.shellOpen = m_services.ShellOpen;
    // Gives the row of the first index, or nothing when the index list is empty.
    const auto firstRow = [this](const QList<int>& rows) -> std::optional<FileRow> {
        if (rows.isEmpty())
            return std::nullopt;
        return m_list->Files()->row(rows.constFirst());
    };
    // Commands use the rows the list chooses for a command, while selectedRow uses the plain
    // selection; both take only the first row.
    inspect.rowForCommand = [this, firstRow] { return firstRow(m_list->SelectedRowsForCommand()); };
    inspect.selectedRow = [this, firstRow] { return firstRow(m_list->SelectedRows()); };
    m_inspect = new InspectCommands(std::move(inspect), this);

    m_documents = new ListDocumentCommands(
        {m_list, m_services.messageBoxes, m_services.pickListDocument}, this);

    RunLauncher::Needs launch;
    launch.services.messageBoxes = m_services.messageBoxes;
    launch.services.encoderFactory = m_services.encoderFactory;
    launch.services.decoderFactory = m_services.decoderFactory;
    launch.services.notifications = m_services.notifications;
    launch.services.fileManager = m_services.fileManager;
    launch.services.journalFolder = m_services.journalFolder;
    launch.programFolder = m_services.programFolder;
    launch.settings = m_settings;
    launch.files = m_list->Files();
    launch.addFiles = [this] { AddFiles(); };
    launch.pickFolder = m_services.pickFolder;
    launch.checkOptions = m_services.checkOptions;
    // These callbacks read the settings commands at the moment of each call, so a launch sees the
    // values current then, not those at construction.
    launch.stallSeconds = [this] { return m_settingsCommands->StallSeconds(); };
    launch.remoteProgram = [this] { return m_settingsCommands->RemoteProgram(); };
    launch.saveSettingsCopy = [this](const QString& path, QString* error) {
        return m_settingsCommands->SaveCopy(path, error);
    };
    launch.saveSettings = [this] { m_settingsCommands->Save(); };
    launch.darkTheme = [this] { return m_darkThemeAction->isChecked(); };
    // The colour is read from the Convert button's palette on each call, so it follows whichever
    // theme is applied at that moment.
    launch.darkTextColor = [this] {
        return m_convertButton->palette().color(QPalette::ButtonText);
    };
    // Gives null until the first show creates the taskbar, and again after closeEvent resets it.
    launch.taskbar = [this] { return m_taskbar.get(); };
    m_launcher = new RunLauncher(std::move(launch),
                                 CommandLineRun::LaunchMode(m_start, m_services.programFolder,
                                                            m_services.messageBoxes, this),
                                 this);
    CommandLineRun::Needs commandLine;
    commandLine.owner = this;
    commandLine.messageBoxes = m_services.messageBoxes;
    commandLine.programFolder = m_services.programFolder;
    commandLine.list = m_list;
    commandLine.documents = m_documents;
    commandLine.settings = m_settings;
    commandLine.launcher = m_launcher;
    commandLine.journalFolder = m_services.journalFolder;
    commandLine.watchQuietSeconds = [this] { return m_settingsCommands->WatchQuietSeconds(); };
    m_commandLine = new CommandLineRun(std::move(commandLine), m_start);
}

// Each handler is connected to the button's clicked signal and to the action's triggered signal; a
// null button or action is skipped, so menu-only commands pass nullptr.
void MainWindow::ConnectCommands() {
    const auto wire = [this](QToolButton* button, QAction* action, const auto& command) {
        if (button)
            connect(button, &QToolButton::clicked, this, command);
        if (action)
            connect(action, &QAction::triggered, this, command);
    };
    wire(m_convertButton, m_convertAction, [this] { m_launcher->Convert(); });
    wire(m_commandButton, m_commandAction, [this] { m_launcher->TypedCommand(); });
    wire(m_extractButton, m_extractAction, [this] { m_launcher->Extract(); });
    // The estimate in the status line is for the job that started last: a launch cancelled
    // or refused on the way leaves it as it was.
    connect(m_launcher, &RunLauncher::RunStarted, this, [this](RunKind kind, bool typed) {
        // Typed wins over the kind: a typed command on an audio run is still counted as a typed
        // command.
        m_estimatedJob = typed                    ? EstimatedJob::TypedCommand
                         : kind == RunKind::Audio ? EstimatedJob::AudioExtraction
                                                  : EstimatedJob::Conversion;
        m_estimateTimer.start();
    });
    wire(m_addButton, m_addAction, [this] { AddFiles(); });
    wire(m_pasteButton, m_pasteAction, [this] { m_list->Paste(); });
    wire(m_previewButton, m_previewAction, [this] { m_inspect->Preview(); });
    wire(m_propertiesButton, m_propertiesAction, [this] { m_inspect->ShowProperties(); });
    wire(m_removeButton, m_removeAction, [this] { m_list->RemoveSelected(); });
    wire(nullptr, m_playAction, [this] { m_inspect->Play(); });
    wire(nullptr, m_selectAllAction, [this] { m_list->SelectAll(); });
    wire(nullptr, m_effectsAction, [this] { m_settings->AskEffects(); });
    wire(nullptr, m_newAction, [this] { m_documents->New(); });
    wire(nullptr, m_openAction, [this] { m_documents->Open(); });
    wire(nullptr, m_saveAction, [this] { m_documents->Save(); });
    wire(nullptr, m_defaultsAction, [this] { m_settingsCommands->RestoreDefaults(); });
    // The item has already toggled its check mark.
    wire(nullptr, m_darkThemeAction, [this] { ApplyLook(); });
    wire(nullptr, m_helpAction, [this] {
        ShowHelpFile(m_services.programFolder, m_services.ShellOpen, *m_services.messageBoxes,
                     this);
    });
    wire(nullptr, m_aboutAction,
         [this] { ShowAboutWindow(m_services.ShellOpen, *m_services.messageBoxes, this); });
    // Closing goes through closeEvent, which saves the settings.
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);

    // Burn disc, on the toolbar and in the menu.
    const auto burn = std::make_shared<const BurnCommand>(
        BurnCommand::Needs{this, m_list->Files(), [this] { AddFiles(); }, m_services.messageBoxes,
                           m_services.notifications, [this] { return m_taskbar.get(); },
                           &CurrentLogTheme, m_services.burnerFactory});
    wire(m_burnButton, m_burnAction, [burn] { burn->Run(); });

    // Watch folder: the same watch as "--watch", in a window.
    const auto watch = std::make_shared<const WatchCommand>(WatchCommand::Needs{
        this, m_launcher, m_settings, m_services.messageBoxes, m_services.pickFolder,
        m_services.journalFolder.isEmpty() ? SettingsFolder()
                                           : QFileInfo(m_services.journalFolder).absolutePath(),
        [this] { return m_settingsCommands->WatchQuietSeconds(); }, [this] { SaveSettings(); }});
    wire(nullptr, m_watchAction, [watch] { watch->Run(); });

    FileListView* view = m_list->View();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not the
    // view, to place the menu under the pointer.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        m_listMenu->popup(view->viewport()->mapToGlobal(at));
    });
    connect(m_list, &FileListPane::PlayRequested, m_inspect, &InspectCommands::Play);
    connect(m_list, &FileListPane::NoteClicked, this, &MainWindow::AddFiles);
    connect(m_list, &FileListPane::TotalsChanged, m_totalsLabel, &QLabel::setText);
    connect(m_list, &FileListPane::SelectionTextChanged, m_selectionLabel, &QLabel::setText);
    connect(m_list, &FileListPane::SelectionCommandsEnabled, this,
            &MainWindow::EnableSelectionCommands);
    // Only the three toolbar buttons are disabled here; the matching menu actions keep their
    // state.
    connect(m_list, &FileListPane::NoRowsForCommand, this, [this] {
        for (QToolButton* button : {m_removeButton, m_propertiesButton, m_previewButton})
            button->setEnabled(false);
    });
}

// Play has no toolbar button, so it is switched only as a menu action; three buttons and four
// actions change together.
void MainWindow::EnableSelectionCommands(bool enabled) {
    for (QToolButton* button : {m_previewButton, m_propertiesButton, m_removeButton})
        button->setEnabled(enabled);
    for (QAction* item : {m_playAction, m_previewAction, m_propertiesAction, m_removeAction})
        item->setEnabled(enabled);
}

// Modal: exec blocks until the browser closes, and the browser is destroyed when this returns.
void MainWindow::AddFiles() {
    AddFilesBrowser browser(*m_list, m_settingsCommands->AddFiles(), this);
    browser.exec();
}

// The minimum size is refitted only when the theme was applied; a failed theme leaves both the
// look and the minimum size as they were.
void MainWindow::ApplyLook() {
    if (ApplyTheme(m_darkThemeAction->isChecked(), m_services.programFolder,
                   {m_toolbar, m_list->Note(), m_list->NoteLabel()}))
        UpdateMinimumSize();
}

void MainWindow::SaveSettings() {
    m_settingsCommands->Save();
}

// The taskbar is released before saving, and the close is always accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
    m_taskbar.reset();
    m_settingsCommands->Save();
    event->accept();
}

void MainWindow::CreateToolbar() {
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setFixedHeight(ToolbarHeight);
    auto* row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);

    m_convertButton = MakeToolButton(m_toolbar, "btn_Convert", QStringLiteral(" Convert"),
                                     QStringLiteral("Convert files (F9)"), Pictogram::Convert);
    m_convertButton->setFixedWidth(ConvertButtonWidth);
    m_commandButton = MakeToolButton(m_toolbar, "btn_Command", QStringLiteral("FFMPEG command"),
                                     QStringLiteral("Send FFMPEG command"), Pictogram::Command);
    m_extractButton = MakeToolButton(m_toolbar, "btn_Extract", QString(),
                                     QStringLiteral("Extract audio (Ctrl+E)"), Pictogram::Extract);
    m_burnButton = MakeToolButton(m_toolbar, "btn_Burn", QString(),
                                  QStringLiteral("Burn disc (Ctrl+B)"), Pictogram::Burn);
    m_addButton = MakeToolButton(m_toolbar, "btn_Add", QString(),
                                 QStringLiteral("Add files (Ctrl+D)"), Pictogram::Add);
    m_pasteButton = MakeToolButton(m_toolbar, "btn_Paste", QString(),
                                   QStringLiteral("Paste (Ctrl+V)"), Pictogram::Paste);
    m_previewButton = MakeToolButton(m_toolbar, "btn_Play", QString(),
                                     QStringLiteral("Preview (F3)"), Pictogram::Preview);
    m_propertiesButton = MakeToolButton(m_toolbar, "btn_Properties", QString(),
                                        QStringLiteral("Properties (F4)"), Pictogram::Properties);
    m_removeButton = MakeToolButton(m_toolbar, "btn_Remove", QString(),
                                    QStringLiteral("Remove (Del)"), Pictogram::Remove);

    const QList<QToolButton*> buttons{m_convertButton, m_commandButton,    m_extractButton,
                                      m_burnButton,    m_addButton,        m_pasteButton,
                                      m_previewButton, m_propertiesButton, m_removeButton};
    // With 8 before and 4 after each button, neighbouring buttons end up 12 pixels apart; the
    // stretch at the end keeps the row packed to the left.
    for (QToolButton* button : buttons) {
        // Margins: left 8, right 4 (the Convert button starts 4 from the edge).
        row->addSpacing(button == m_convertButton ? 4 : 8);
        row->addWidget(button);
        row->addSpacing(4);
    }
    row->addStretch(1);

    // These three buttons wait for a selection; EnableSelectionCommands switches them on.
    m_previewButton->setEnabled(false);
    m_propertiesButton->setEnabled(false);
    m_removeButton->setEnabled(false);

    m_toolbarRule = new QFrame(this);
    m_toolbarRule->setObjectName(QStringLiteral("Panel8"));
    m_toolbarRule->setFixedHeight(1);
    // Without auto-fill the frame would not paint its Window colour, and the rule would not show.
    m_toolbarRule->setAutoFillBackground(true);
    QPalette separator = m_toolbarRule->palette();
    separator.setColor(QPalette::Window, QColor(217, 217, 217));
    m_toolbarRule->setPalette(separator);
}

// The second fit runs after the three layouts are invalidated, so it reads size hints recomputed
// from any width the first fit changed.
void MainWindow::UpdateMinimumSize() {
    FitMinimumSize();
    for (QLayout* layout : {m_toolbar->layout(), centralWidget()->layout(), this->layout()})
        layout->invalidate();
    FitMinimumSize();
}

void MainWindow::FitMinimumSize() {
    // Captions in the desktop's font, and the settings pages, can need more room than the
    // design gave them: nothing may be squeezed into its neighbour. Only changes are applied:
    // each one asks for another layout pass, and this runs after every pass.
    const int designWidth = ConvertButtonWidth + m_convertButton->iconSize().width() - 24;
    const int convertWidth = qMax(designWidth, m_convertButton->sizeHint().width());
    if (m_convertButton->minimumWidth() != convertWidth ||
        m_convertButton->maximumWidth() != convertWidth)
        m_convertButton->setFixedWidth(convertWidth);
    // Both sides stay at least 400, and grow to the layout's minimum size hint when that is
    // larger.
    const QSize wanted = QSize(MinimumSide, MinimumSide).expandedTo(minimumSizeHint());
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
}

// At 48-pixel icons every button is 60 high, the toolbar is 72 high, icon-only buttons are 60 wide
// and Convert is 108 wide; the Command button keeps its text-driven width. At 24 only the icon
// size changes.
void MainWindow::UseIconSize(int size) {
    for (QToolButton* button : m_toolbar->findChildren<QToolButton*>())
        button->setIconSize(QSize(size, size));
    if (size > 24) {
        // The large pictograms need larger buttons to fit.
        const int side = size + 12;
        m_toolbar->setFixedHeight(side + 12);
        for (QToolButton* button : m_toolbar->findChildren<QToolButton*>()) {
            button->setFixedHeight(side);
            if (button != m_convertButton && button != m_commandButton)
                button->setFixedWidth(side);
        }
        m_convertButton->setFixedWidth(ConvertButtonWidth + size - 24);
    }
}

// The totals label gets half the window's width in resizeEvent; the selection label ignores its
// hint and takes the stretch, so neither label can widen the window.
void MainWindow::CreateStatusLine() {
    m_statusLine = new QWidget(this);
    m_statusLine->setObjectName(QStringLiteral("Panel2"));
    m_statusLine->setFixedHeight(StatusHeight);
    auto* row = new QHBoxLayout(m_statusLine);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    m_totalsLabel = new QLabel(m_statusLine);
    m_totalsLabel->setObjectName(QStringLiteral("sts_0"));
    m_selectionLabel = new QLabel(m_statusLine);
    m_selectionLabel->setObjectName(QStringLiteral("sts_1"));
    m_estimateLabel = new QLabel(m_statusLine);
    m_estimateLabel->setObjectName(QStringLiteral("sts_Estimate"));
    m_totalsLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_selectionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_estimateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalsLabel->setMinimumWidth(0);
    m_totalsLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_selectionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Its text never widens the window: the selection gives way to it, else it is cut.
    m_estimateLabel->setMinimumWidth(1);
    row->addWidget(m_totalsLabel);
    row->addWidget(m_selectionLabel, 1);
    row->addWidget(m_estimateLabel);
}

// The same action objects appear in the menu bar and in the list's context menu, so enabling or
// checking one changes it in both places.
void MainWindow::CreateMenus() {
    m_newAction =
        MakeAction(this, "New1", QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")));
    m_openAction =
        MakeAction(this, "Open1", QStringLiteral("&Open"), QKeySequence(QStringLiteral("Ctrl+O")));
    m_saveAction =
        MakeAction(this, "Save1", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")));
    m_convertAction =
        MakeAction(this, "Convert1", QStringLiteral("&Convert"), QKeySequence(Qt::Key_F9));
    m_commandAction = MakeAction(this, "FFMpegcommand1", QStringLiteral("&FFMpeg command"));
    m_extractAction = MakeAction(this, "Extractaudio1", QStringLiteral("&Extract audio"),
                                 QKeySequence(QStringLiteral("Ctrl+E")));
    m_burnAction = MakeAction(this, "Burndisc1", QStringLiteral("&Burn disc"),
                              QKeySequence(QStringLiteral("Ctrl+B")));
    m_watchAction = MakeAction(this, "Watchfolder1", QStringLiteral("&Watch folder..."));
    m_defaultsAction =
        MakeAction(this, "Defaultsettings1", QStringLiteral("&Restore default settings"));
    m_exitAction =
        MakeAction(this, "Exit1", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+Q")));
    m_addAction = MakeAction(this, "Addfiles1", QStringLiteral("&Add files"),
                             QKeySequence(QStringLiteral("Ctrl+D")));
    m_pasteAction = MakeAction(this, "Paste1", QStringLiteral("&Paste"),
                               QKeySequence(QStringLiteral("Ctrl+V")));
    m_selectAllAction = MakeAction(this, "SelectAll1", QStringLiteral("&Select all"),
                                   QKeySequence(QStringLiteral("Ctrl+A")));
    m_effectsAction = MakeAction(this, "Effects1", QStringLiteral("&Effects"));
    m_playAction = MakeAction(this, "Play1", QStringLiteral("P&lay"));
    m_previewAction =
        MakeAction(this, "Preview1", QStringLiteral("Pre&view"), QKeySequence(Qt::Key_F3));
    m_propertiesAction =
        MakeAction(this, "Properties1", QStringLiteral("P&roperties"), QKeySequence(Qt::Key_F4));
    m_removeAction =
        MakeAction(this, "Remove1", QStringLiteral("Re&move"), QKeySequence(Qt::Key_Delete));
    m_darkThemeAction = MakeAction(this, "Darktheme1", QStringLiteral("&Dark theme"));
    m_darkThemeAction->setCheckable(true);
    m_helpAction = MakeAction(this, "Help1", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
    m_checkForUpdateAction =
        MakeAction(this, "Checkforupdate1", QStringLiteral("&Check for update on startup"));
    m_checkForUpdateAction->setCheckable(true);
    // Checked until the loaded settings say otherwise.
    m_checkForUpdateAction->setChecked(true);
    m_aboutAction = MakeAction(this, "About1", QStringLiteral("&About"));

    // Disabled until the list reports a selection through EnableSelectionCommands.
    for (QAction* selectionCommand :
         {m_playAction, m_previewAction, m_propertiesAction, m_removeAction})
        selectionCommand->setEnabled(false);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnu_Main"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({m_newAction, m_openAction, m_saveAction});
    file->addSeparator();
    file->addActions(
        {m_convertAction, m_commandAction, m_extractAction, m_burnAction, m_watchAction});
    file->addSeparator();
    file->addAction(m_defaultsAction);
    file->addSeparator();
    file->addAction(m_exitAction);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({m_addAction, m_pasteAction, m_selectAllAction});
    edit->addSeparator();
    edit->addAction(m_effectsAction);
    edit->addSeparator();
    edit->addActions({m_playAction, m_previewAction, m_propertiesAction});
    edit->addSeparator();
    edit->addAction(m_removeAction);
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->addAction(m_darkThemeAction);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(m_helpAction);
    help->addSeparator();
    help->addAction(m_checkForUpdateAction);
    help->addSeparator();
    help->addAction(m_aboutAction);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_listMenu->addActions({m_addAction, m_pasteAction, m_selectAllAction});
    m_listMenu->addSeparator();
    m_listMenu->addActions({m_playAction, m_previewAction, m_propertiesAction});
    m_listMenu->addSeparator();
    m_listMenu->addAction(m_removeAction);
}

// The m_shown flag makes the setup below run only on the first show; later shows, such as
// restoring from minimized, only call the base class.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    UpdateMinimumSize(); // the controls are polished now: their sizes are final
    // The taskbar is made only when a factory is provided, and it starts hidden.
    if (m_services.taskbarFactory) {
        m_taskbar = m_services.taskbarFactory();
        if (m_taskbar)
            m_taskbar->SetVisible(false);
    }
    m_list->ShowSortArrow();
    // The keyboard starts in the list, not on the first toolbar button.
    m_list->View()->setFocus(Qt::OtherFocusReason);
    m_list->UpdateTotals();
    m_list->PlaceNote();
    // The one-shot timers let the window paint before anything slow starts; command-line
    // work and the update check never share a run.
    if (m_commandLine->HasWork())
        m_commandLineTimer.start();
    else if (!m_services.journalFolder.isEmpty())
        m_resumeTimer.start(); // an interrupted run is offered first; the check follows
    else if (m_checkForUpdateAction->isChecked())
        m_updateTimer.start();
    // Emitted once, after the startup timer, if any, has been started.
    Q_EMIT FirstShown();
}

// Fitting happens only after the first show, once the controls have been polished; before that,
// the constructor and showEvent do it through UpdateMinimumSize.
bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // A control changed the room it asks for (new look, new font): the layout has just taken
    // it in, and the smallest window size follows.
    if (event->type() == QEvent::LayoutRequest && m_shown)
        FitMinimumSize();
    return handled;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    m_list->PlaceNote();
    // A window 882 wide gives the totals label 441 pixels.
    m_totalsLabel->setFixedWidth(width() / 2);
}

// Paths gather in the queue across calls; the window is restored from minimized, and the active
// modal window, if there is one, is raised instead of the main window so it keeps the input.
void MainWindow::TakeHandedOverPaths(const QStringList& paths) {
    m_handedOver += paths;
    if (isMinimized())
        showNormal();
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    front->raise();
    front->activateWindow();
    // Not from here: the caller waits for this to return, and adding shows a modal window.
    m_handOverTimer.start();
}

// While a modal window is open or the window has not yet been shown, this returns and the timer
// tries again in 250 ms. The queue is emptied before adding, so paths handed over while adding is
// under way wait for the next run.
void MainWindow::AddHandedOverPaths() {
    if (QApplication::activeModalWidget() || !m_shown)
        return;
    m_handOverTimer.stop();
    const QStringList paths = std::exchange(m_handedOver, {});
    m_documents->AddGivenPaths(paths);
}
