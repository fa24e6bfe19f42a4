/*
 * Builds the main window from top to bottom: a toolbar, a one-pixel separator, the file list with
 * a clickable note laid over it, a tab panel of settings and a two-part status line, plus the menu
 * bar and a context menu that share one set of actions. Buttons and actions call this class's
 * handlers or an InspectCommands object, which reads the selected row through callbacks. The
 * minimum window size is recalculated whenever the layout changes after the first show. Adding
 * files from the browser, from drops, from the clipboard or from paths handed over by another
 * caller all ends in a modal AddingDialog. Once adding is done, UpdateSize refreshes the note and
 * the totals.
 */
#include "app/unit_Main.h"

#include "app/Appearance.h"
#include "app/Pictograms.h"
#include "app/StyleManager.h"
#include "burn/BurnCommand.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineJob.h"
#include "common/ClipboardFiles.h"
#include "common/MessageBoxes.h"
#include "common/ProgramIdentity.h"
#include "filelist/AddFilesBrowser.h"
#include "filelist/AddingDialog.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListTexts.h"
#include "filelist/FileListView.h"
#include "inspect/InspectCommands.h"
#include "platform/LibburnBurner.h"
#include "update/UpdateCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

Tfrm_Main* frm_Main = nullptr;

namespace {
constexpr int DesignClientWidth = 882;
constexpr int DesignClientHeight = 684;
constexpr int MinimumSide = 400;
constexpr int ToolbarHeight = 48;
constexpr int SettingsHeight = 178;
constexpr int StatusHeight = 24;
constexpr int ToolButtonSide = 36;
constexpr int ConvertButtonWidth = 84;
// Interval of both start-up timers; each fires once, after the window has had time to paint.
constexpr int OneShotDelayMs = 100;
// How often paths handed over wait for the window's other windows to close.
constexpr int HandOverRetryMs = 250;
// Above this many dots per inch the toolbar takes the large pictograms.
constexpr double LargeIconDpi = 150.0;

// With an empty caption the button shows only its icon and is a fixed square; with a caption only
// the height is fixed and the width follows the text.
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

// Actions are parented to the window, so their shortcuts work while the window is active even when
// no menu is open.
QAction* MakeAction(QObject* parent, const char* name, const QString& text,
                    const QKeySequence& shortcut = QKeySequence()) {
    auto* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}
} // namespace

Tfrm_Main::Tfrm_Main(AppServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)), m_files(new FileListModel(this)) {
    setObjectName(QStringLiteral("frm_Main"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(MinimumSide, MinimumSide);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    InspectCommands::Context inspect;
    inspect.messageBoxes = m_services.messageBoxes;
    inspect.programFolder = m_services.programFolder;
    inspect.frameDecoderFactory = m_services.frameDecoderFactory;
    inspect.shellOpen = m_services.ShellOpen;
    // An empty row list gives nullopt, otherwise the model row of the first selected index.
    const auto firstRow = [this](const QList<int>& rows) -> std::optional<FileRow> {
        if (rows.isEmpty())
            return std::nullopt;
        return m_files->row(rows.constFirst());
    };
    // rowForCommand goes through SelectedRowsForCommand, which also disables the selection buttons
    // when nothing is selected; selectedRow only reads the selection.
    inspect.rowForCommand = [this, firstRow] { return firstRow(SelectedRowsForCommand()); };
    inspect.selectedRow = [this, firstRow] { return firstRow(lw_Files->SelectedRows()); };
    // Created before the Create* steps, because the toolbar, the list and the menus all connect to
    // m_inspect.
    m_inspect = new InspectCommands(std::move(inspect), this);

    // The order matters: CreateMenus uses lw_Files for the context menu, and the burn command
    // below needs btn_Burn and Burndisc1.
    CreateToolbar();
    CreateList();
    CreateSettingsPanel();
    CreateStatusLine();
    CreateMenus();
    // Burn disc, on the toolbar and in the menu.
    const auto burn = std::make_shared<const BurnCommand>(BurnCommand::Needs{
        this, m_files, [this] { btn_AddClick(); }, m_services.messageBoxes,
        m_services.notifications, [this] { return prg_Win7.get(); }, &CurrentLogTheme,
        [] { return CreateLibburnBurner(); }});
    connect(btn_Burn, &QToolButton::clicked, this, [burn] { burn->Run(); });
    connect(Burndisc1, &QAction::triggered, this, [burn] { burn->Run(); });
    layout->addWidget(pnl_Toolbar);
    layout->addWidget(Panel8);
    // Only the list has a stretch factor, so it takes all spare height; the other rows have fixed
    // heights.
    layout->addWidget(lw_Files, 1);
    layout->addWidget(pnl_Settings);
    layout->addWidget(Panel2);

    // Creation steps
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    ApplyDesignToolbarColors(*this);
    resize(DesignClientWidth, DesignClientHeight);
    // Records the design size, read back after the resize and before LoadSettings can change it.
    DefaultWidth = width();
    DefaultHeight = height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // For example, a screen at 144 DPI keeps the 24-pixel pictograms, while one at 192 DPI takes
    // the 48-pixel ones.
    UseIconSize(screen && screen->logicalDotsPerInch() > LargeIconDpi ? 48 : 24);
    // Run after the icon size is set, because the Convert width and the toolbar height depend on
    // it.
    UpdateMinimumSize();
    LoadSettings();
    // Centred at the size it opens with, not the design size. (Moving a maximized window
    // would take it out of that state.)
    if (screen && !(windowState() & Qt::WindowMaximized))
        move(screen->availableGeometry().center() - rect().center());
    // Darktheme1 is created unchecked; if it is checked by this point, the theme is applied once
    // at start-up.
    if (Darktheme1->isChecked())
        Darktheme1Click();

    // Neither timer is single-shot; tmr_Update stops itself in its handler so the update check
    // starts only once.
    tmr_Param.setInterval(OneShotDelayMs);
    tmr_Update.setInterval(OneShotDelayMs);
    connect(&tmr_Param, &QTimer::timeout, this, &Tfrm_Main::tmr_ParamTimer);
    connect(&tmr_Update, &QTimer::timeout, this, [this] {
        tmr_Update.stop();
        (new UpdateCheck(*m_services.messageBoxes, m_services.ShellOpen,
                         QLatin1String(ProgramVersion), this))
            ->Start();
    });
    // Repeats every 250 ms until AddHandedOverPaths finds no modal window open and stops it.
    m_handOverTimer.setInterval(HandOverRetryMs);
    connect(&m_handOverTimer, &QTimer::timeout, this, &Tfrm_Main::AddHandedOverPaths);

    setWindowTitle(QStringLiteral("Reelsmith"));
}

Tfrm_Main::~Tfrm_Main() = default;

void Tfrm_Main::CreateToolbar() {
    pnl_Toolbar = new QWidget(this);
    pnl_Toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    pnl_Toolbar->setFixedHeight(ToolbarHeight);
    auto* row = new QHBoxLayout(pnl_Toolbar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);

    btn_Convert = MakeToolButton(pnl_Toolbar, "btn_Convert", QStringLiteral(" Convert"),
                                 QStringLiteral("Convert files (F9)"), Pictogram::Convert);
    btn_Convert->setFixedWidth(ConvertButtonWidth);
    btn_Command = MakeToolButton(pnl_Toolbar, "btn_Command", QStringLiteral("FFMPEG command"),
                                 QStringLiteral("Send FFMPEG command"), Pictogram::Command);
    btn_Extract = MakeToolButton(pnl_Toolbar, "btn_Extract", QString(),
                                 QStringLiteral("Extract audio (Ctrl+E)"), Pictogram::Extract);
    btn_Burn = MakeToolButton(pnl_Toolbar, "btn_Burn", QString(),
                              QStringLiteral("Burn disc (Ctrl+B)"), Pictogram::Burn);
    btn_Add = MakeToolButton(pnl_Toolbar, "btn_Add", QString(),
                             QStringLiteral("Add files (Ctrl+D)"), Pictogram::Add);
    btn_Paste = MakeToolButton(pnl_Toolbar, "btn_Paste", QString(),
                               QStringLiteral("Paste (Ctrl+V)"), Pictogram::Paste);
    btn_Play = MakeToolButton(pnl_Toolbar, "btn_Play", QString(), QStringLiteral("Preview (F3)"),
                              Pictogram::Preview);
    btn_Properties = MakeToolButton(pnl_Toolbar, "btn_Properties", QString(),
                                    QStringLiteral("Properties (F4)"), Pictogram::Properties);
    btn_Remove = MakeToolButton(pnl_Toolbar, "btn_Remove", QString(),
                                QStringLiteral("Remove (Del)"), Pictogram::Remove);

    const QList<QToolButton*> buttons{btn_Convert, btn_Command, btn_Extract,    btn_Burn,  btn_Add,
                                      btn_Paste,   btn_Play,    btn_Properties, btn_Remove};
    // Gap between neighbouring buttons: 4 after one plus 8 before the next, giving 12 pixels, with
    // 4 before Convert.
    for (QToolButton* button : buttons) {
        // Margins: left 8, right 4 (the Convert button starts 4 from the edge).
        row->addSpacing(button == btn_Convert ? 4 : 8);
        row->addWidget(button);
        row->addSpacing(4);
    }
    // The trailing stretch keeps the buttons packed on the left.
    row->addStretch(1);

    // The selection commands start disabled; UpdateSelectionCommands enables them once rows are
    // selected.
    btn_Play->setEnabled(false);
    btn_Properties->setEnabled(false);
    btn_Remove->setEnabled(false);

    connect(btn_Convert, &QToolButton::clicked, this, &Tfrm_Main::btn_ConvertClick);
    connect(btn_Command, &QToolButton::clicked, this, &Tfrm_Main::btn_CommandClick);
    connect(btn_Extract, &QToolButton::clicked, this, &Tfrm_Main::btn_ExtractClick);
    connect(btn_Add, &QToolButton::clicked, this, &Tfrm_Main::btn_AddClick);
    connect(btn_Paste, &QToolButton::clicked, this, &Tfrm_Main::btn_PasteClick);
    connect(btn_Play, &QToolButton::clicked, m_inspect, &InspectCommands::Preview);
    connect(btn_Properties, &QToolButton::clicked, m_inspect, &InspectCommands::ShowProperties);
    connect(btn_Remove, &QToolButton::clicked, this, &Tfrm_Main::btn_RemoveClick);

    Panel8 = new QFrame(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    // A one-pixel strip filled with its background colour, which serves as a separator line.
    Panel8->setFixedHeight(1);
    Panel8->setAutoFillBackground(true);
    QPalette separator = Panel8->palette();
    separator.setColor(QPalette::Window, QColor(217, 217, 217));
    Panel8->setPalette(separator);
}

void Tfrm_Main::UpdateMinimumSize() {
    // The first pass fixes the Convert width; the layouts are then invalidated so their size hints
    // include it, and the second pass reads the new minimum hint.
    FitMinimumSize();
    for (QLayout* layout : {pnl_Toolbar->layout(), centralWidget()->layout(), this->layout()})
        layout->invalidate();
    FitMinimumSize();
}

void Tfrm_Main::FitMinimumSize() {
    // Captions in the desktop's font, and the settings pages, can need more room than the
    // design gave them: nothing may be squeezed into its neighbour. Only changes are applied:
    // each one asks for another layout pass, and this runs after every pass.
    const int designWidth = ConvertButtonWidth + btn_Convert->iconSize().width() - 24;
    const int convertWidth = qMax(designWidth, btn_Convert->sizeHint().width());
    if (btn_Convert->minimumWidth() != convertWidth || btn_Convert->maximumWidth() != convertWidth)
        btn_Convert->setFixedWidth(convertWidth);
    // Each side is at least 400, grown to the layout's minimum hint where that is larger.
    const QSize wanted = QSize(MinimumSide, MinimumSide).expandedTo(minimumSizeHint());
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
}

void Tfrm_Main::UseIconSize(int size) {
    for (QToolButton* button : pnl_Toolbar->findChildren<QToolButton*>())
        button->setIconSize(QSize(size, size));
    // At 24 the sizes from MakeToolButton and ToolbarHeight (36 and 48) stay. At 48 the buttons
    // become 60 high, the toolbar 72, Convert 108 wide, and the icon-only buttons 60 square;
    // Command keeps a width that follows its caption.
    if (size > 24) {
        // The large pictograms need larger buttons to fit.
        const int side = size + 12;
        pnl_Toolbar->setFixedHeight(side + 12);
        for (QToolButton* button : pnl_Toolbar->findChildren<QToolButton*>()) {
            button->setFixedHeight(side);
            if (button != btn_Convert && button != btn_Command)
                button->setFixedWidth(side);
        }
        btn_Convert->setFixedWidth(ConvertButtonWidth + size - 24);
    }
}

void Tfrm_Main::CreateList() {
    lw_Files = new FileListView(m_files, this);
    lw_Files->setObjectName(QStringLiteral("lw_Files"));
    const int listWidth = DesignClientWidth;
    // Section widths come from the design width, not the current width: 882 / 4 = 220 and 882 / 5
    // = 176.
    lw_Files->header()->resizeSection(ColumnName, listWidth / 4);
    lw_Files->header()->resizeSection(ColumnDuration, listWidth / 5);
    lw_Files->header()->resizeSection(ColumnSize, listWidth / 4);
    lw_Files->header()->resizeSection(ColumnSource, listWidth / 4);
    // The drop target sits on the viewport, so drops land where the rows are drawn.
    drop_List = new DropTarget(lw_Files->viewport());
    drop_List->setObjectName(QStringLiteral("drop_List"));

    connect(lw_Files->header(), &QHeaderView::sectionClicked, this,
            &Tfrm_Main::lw_FilesColumnClick);
    connect(lw_Files->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // The model's selection report is reduced to whether each part is non-empty.
                lw_FilesSelectionChanged(!selected.isEmpty(), !deselected.isEmpty());
            });
    connect(lw_Files, &QTreeView::doubleClicked, m_inspect,
            [this](const QModelIndex&) { m_inspect->Play(); });
    connect(lw_Files, &FileListView::EnterPressed, m_inspect, &InspectCommands::Play);
    connect(drop_List, &DropTarget::Dropped, this, &Tfrm_Main::drop_ListDrop);
    // Rows leaving by any way (Remove, New) clear the selection without a deselect report.
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, &Tfrm_Main::UpdateSelectionCommands);
    connect(m_files, &QAbstractItemModel::modelReset, this, &Tfrm_Main::UpdateSelectionCommands);

    // A child of the window, not of the list; PlaceNote keeps it centred over the list and raised
    // above it.
    pnl_Note = new QWidget(this);
    pnl_Note->setObjectName(QStringLiteral("pnl_Note"));
    auto* noteLayout = new QHBoxLayout(pnl_Note);
    noteLayout->setContentsMargins(6, 3, 6, 3);
    lbl_Note = new QLabel(QStringLiteral("Click here to add files"), pnl_Note);
    lbl_Note->setObjectName(QStringLiteral("lbl_Note"));
    QFont noteFont = lbl_Note->font();
    noteFont.setUnderline(true);
    lbl_Note->setFont(noteFont);
    lbl_Note->setStyleSheet(QStringLiteral("color: grey; background: white;"));
    lbl_Note->setCursor(Qt::PointingHandCursor);
    pnl_Note->setCursor(Qt::PointingHandCursor);
    pnl_Note->setAutoFillBackground(true);
    QPalette white = pnl_Note->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnl_Note->setPalette(white);
    noteLayout->addWidget(lbl_Note);
    // Both the panel and the label are filtered, so a click on the text or on its margin adds
    // files.
    pnl_Note->installEventFilter(this);
    lbl_Note->installEventFilter(this);
}

void Tfrm_Main::CreateSettingsPanel() {
    pnl_Settings = new QWidget(this);
    pnl_Settings->setObjectName(QStringLiteral("pnl_Settings"));
    pnl_Settings->setFixedHeight(SettingsHeight);
    auto* layout = new QVBoxLayout(pnl_Settings);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(pnl_Settings);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Each page is parented to the tab widget and appended as a tab, so pages appear in call
    // order.
    auto addPage = [this](const char* name, const QString& caption) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QLatin1String(name));
        PageControl1->addTab(page, caption);
        return page;
    };
    tab_Profile = addPage("tab_Profile", QStringLiteral(" Profiles "));
    TabSheet1 = addPage("TabSheet1", QStringLiteral(" Video settings "));
    TabSheet2 = addPage("TabSheet2", QStringLiteral(" Audio settings "));
    tab_CPUUsage = addPage("tab_CPUUsage", QStringLiteral(" CPU usage "));
    tab_Location = addPage("tab_Location", QStringLiteral(" Output "));
    // Called only after all five pages exist.
    CreateSettingsPages();
    CreateOutputPage();
}

void Tfrm_Main::CreateStatusLine() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(StatusHeight);
    auto* row = new QHBoxLayout(Panel2);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    sts_0 = new QLabel(Panel2);
    sts_0->setObjectName(QStringLiteral("sts_0"));
    sts_1 = new QLabel(Panel2);
    sts_1->setObjectName(QStringLiteral("sts_1"));
    sts_0->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sts_1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sts_0->setMinimumWidth(0);
    // resizeEvent fixes sts_0 at half the window width. Because sts_1 ignores its own size hint,
    // long selection text cannot widen the window, and its stretch gives it the rest of the row.
    sts_0->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    sts_1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(sts_0);
    row->addWidget(sts_1, 1);
}

void Tfrm_Main::CreateMenus() {
    New1 = MakeAction(this, "New1", QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")));
    Open1 =
        MakeAction(this, "Open1", QStringLiteral("&Open"), QKeySequence(QStringLiteral("Ctrl+O")));
    Save1 =
        MakeAction(this, "Save1", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")));
    Convert1 = MakeAction(this, "Convert1", QStringLiteral("&Convert"), QKeySequence(Qt::Key_F9));
    FFMpegcommand1 = MakeAction(this, "FFMpegcommand1", QStringLiteral("&FFMpeg command"));
    Extractaudio1 = MakeAction(this, "Extractaudio1", QStringLiteral("&Extract audio"),
                               QKeySequence(QStringLiteral("Ctrl+E")));
    Burndisc1 = MakeAction(this, "Burndisc1", QStringLiteral("&Burn disc"),
                           QKeySequence(QStringLiteral("Ctrl+B")));
    Defaultsettings1 =
        MakeAction(this, "Defaultsettings1", QStringLiteral("&Restore default settings"));
    Exit1 =
        MakeAction(this, "Exit1", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+Q")));
    Addfiles1 = MakeAction(this, "Addfiles1", QStringLiteral("&Add files"),
                           QKeySequence(QStringLiteral("Ctrl+D")));
    Paste1 = MakeAction(this, "Paste1", QStringLiteral("&Paste"),
                        QKeySequence(QStringLiteral("Ctrl+V")));
    SelectAll1 = MakeAction(this, "SelectAll1", QStringLiteral("&Select all"),
                            QKeySequence(QStringLiteral("Ctrl+A")));
    Effects1 = MakeAction(this, "Effects1", QStringLiteral("&Effects"));
    Play1 = MakeAction(this, "Play1", QStringLiteral("P&lay"));
    Preview1 = MakeAction(this, "Preview1", QStringLiteral("Pre&view"), QKeySequence(Qt::Key_F3));
    Properties1 =
        MakeAction(this, "Properties1", QStringLiteral("P&roperties"), QKeySequence(Qt::Key_F4));
    Remove1 = MakeAction(this, "Remove1", QStringLiteral("Re&move"), QKeySequence(Qt::Key_Delete));
    Darktheme1 = MakeAction(this, "Darktheme1", QStringLiteral("&Dark theme"));
    Darktheme1->setCheckable(true);
    Help1 = MakeAction(this, "Help1", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
    Checkforupdate1 =
        MakeAction(this, "Checkforupdate1", QStringLiteral("&Check for update on startup"));
    Checkforupdate1->setCheckable(true);
    Checkforupdate1->setChecked(true);
    About1 = MakeAction(this, "About1", QStringLiteral("&About"));

    // Disabled until a selection exists, matching their toolbar buttons.
    for (QAction* selectionCommand : {Play1, Preview1, Properties1, Remove1})
        selectionCommand->setEnabled(false);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnu_Main"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({New1, Open1, Save1});
    file->addSeparator();
    file->addActions({Convert1, FFMpegcommand1, Extractaudio1, Burndisc1});
    file->addSeparator();
    file->addAction(Defaultsettings1);
    file->addSeparator();
    file->addAction(Exit1);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({Addfiles1, Paste1, SelectAll1});
    edit->addSeparator();
    edit->addAction(Effects1);
    edit->addSeparator();
    edit->addActions({Play1, Preview1, Properties1});
    edit->addSeparator();
    edit->addAction(Remove1);
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->addAction(Darktheme1);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(Help1);
    help->addSeparator();
    help->addAction(Checkforupdate1);
    help->addSeparator();
    help->addAction(About1);

    // Shares the Edit menu's action objects, so enabling an action or using its shortcut applies
    // in both menus.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({Addfiles1, Paste1, SelectAll1});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({Play1, Preview1, Properties1});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Remove1);
    lw_Files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lw_Files, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(lw_Files->viewport()->mapToGlobal(at)); });

    connect(Convert1, &QAction::triggered, this, &Tfrm_Main::btn_ConvertClick);
    connect(FFMpegcommand1, &QAction::triggered, this, &Tfrm_Main::btn_CommandClick);
    connect(Extractaudio1, &QAction::triggered, this, &Tfrm_Main::btn_ExtractClick);
    // Exit goes through close(), so closeEvent saves the settings.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(Addfiles1, &QAction::triggered, this, &Tfrm_Main::btn_AddClick);
    connect(Paste1, &QAction::triggered, this, &Tfrm_Main::btn_PasteClick);
    connect(SelectAll1, &QAction::triggered, this, &Tfrm_Main::SelectAll1Click);
    connect(Play1, &QAction::triggered, m_inspect, &InspectCommands::Play);
    connect(Preview1, &QAction::triggered, m_inspect, &InspectCommands::Preview);
    connect(Properties1, &QAction::triggered, m_inspect, &InspectCommands::ShowProperties);
    connect(Remove1, &QAction::triggered, this, &Tfrm_Main::btn_RemoveClick);
    connect(Effects1, &QAction::triggered, this, &Tfrm_Main::btn_EffectsClick);
    connect(New1, &QAction::triggered, this, &Tfrm_Main::New1Click);
    connect(Open1, &QAction::triggered, this, &Tfrm_Main::Open1Click);
    connect(Save1, &QAction::triggered, this, &Tfrm_Main::Save1Click);
    connect(Defaultsettings1, &QAction::triggered, this, &Tfrm_Main::Defaultsettings1Click);
    connect(Darktheme1, &QAction::triggered, this, &Tfrm_Main::Darktheme1Click);
    connect(Help1, &QAction::triggered, this, &Tfrm_Main::Help1Click);
    connect(About1, &QAction::triggered, this, &Tfrm_Main::About1Click);
}

// --- first show, resize, close ---------------------------------------------------------

void Tfrm_Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent runs on every show, including a restore from minimized; the setup below runs only
    // on the first one.
    if (bool_Shown)
        return;
    bool_Shown = true;
    // The second call to UpdateMinimumSize: the one in the constructor ran before the controls
    // were polished.
    UpdateMinimumSize(); // the controls are polished now: their sizes are final
    // The taskbar factory is optional, and a factory that returns null leaves prg_Win7 empty;
    // whatever it returns starts hidden.
    if (m_services.taskbarFactory) {
        prg_Win7 = m_services.taskbarFactory();
        if (prg_Win7)
            prg_Win7->SetVisible(false);
    }
    // The arrow starts on the Name column, ascending.
    SetSortArrow(ColumnName, false);
    // The keyboard starts in the list, not on the first toolbar button.
    lw_Files->setFocus(Qt::OtherFocusReason);
    // Shows the note over the list if it is empty and writes the totals into the status line.
    UpdateSize();
    PlaceNote();
    // The one-shot timers let the window paint before anything slow starts; command-line
    // work and the update check never share a run.
    if (ParseCommandLine(m_services.arguments).process)
        tmr_Param.start();
    else if (Checkforupdate1->isChecked())
        tmr_Update.start();
    // Emitted once, after the first show's setup is done.
    Q_EMIT FirstShown();
}

bool Tfrm_Main::event(QEvent* event) {
    // The base handles the layout request first, so FitMinimumSize reads hints that are already
    // updated; before the first show, the constructor and showEvent do this instead.
    const bool handled = QMainWindow::event(event);
    // A control changed the room it asks for (new look, new font): the layout has just taken
    // it in, and the smallest window size follows.
    if (event->type() == QEvent::LayoutRequest && bool_Shown)
        FitMinimumSize();
    return handled;
}

void Tfrm_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PlaceNote();
    // For example, an 882-pixel-wide window gives sts_0 441 pixels and sts_1 the rest.
    sts_0->setFixedWidth(width() / 2);
}

void Tfrm_Main::PlaceNote() {
    pnl_Note->adjustSize();
    const QRect list = lw_Files->geometry();
    // The list sits inside the central widget, so its corner is mapped into window coordinates,
    // where pnl_Note lives.
    const QPoint topLeft = lw_Files->parentWidget()->mapTo(this, list.topLeft());
    // Centred: a list 882 wide with a note 150 wide puts the note 441 - 75 = 366 pixels in from
    // the list's left edge.
    pnl_Note->move(topLeft.x() + list.width() / 2 - pnl_Note->width() / 2,
                   topLeft.y() + list.height() / 2 - pnl_Note->height() / 2);
    pnl_Note->raise();
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
    // The taskbar progress is released before the settings are saved; the close is always
    // accepted.
    prg_Win7.reset();
    SaveSettings();
    event->accept();
}

bool Tfrm_Main::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == pnl_Note || watched == lbl_Note) &&
        event->type() == QEvent::MouseButtonRelease) {
        btn_AddClick(); // the note adds files like the Add files command
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- file list -----------------------------------------------------------------------

void Tfrm_Main::UpdateSize() {
    // The note shows only while the list has no rows.
    pnl_Note->setVisible(m_files->rowCount() == 0);
    sts_0->setText(TotalsText(m_files->rowCount(), m_files->ComputeTotals()));
}

void Tfrm_Main::SetSortArrow(int column, bool descending) {
    lw_Files->SetSortArrow(column, descending);
}

void Tfrm_Main::SortList() {
    // Repaints are held off while the model reorders, then allowed again.
    lw_Files->setUpdatesEnabled(false);
    m_files->Sort(m_sort);
    lw_Files->setUpdatesEnabled(true);
}

void Tfrm_Main::lw_FilesColumnClick(int column) {
    // m_sort decides the new column and direction from the click; the arrow and the order then
    // follow that state.
    m_sort.ColumnClicked(column);
    SetSortArrow(m_sort.SortColumn, m_sort.SortDescending);
    SortList();
}

void Tfrm_Main::lw_FilesSelectionChanged(bool someSelected, bool someDeselected) {
    UpdateSelectionCommands();
    // A click on another row deselects the old one before selecting the new one, so a
    // report with both ends on the selection.
    if (someSelected) {
        // The sum is 64-bit so that large files do not overflow it; only the row count is narrowed
        // to int.
        qint64 bytes = 0;
        const QList<int> rows = lw_Files->SelectedRows();
        for (int row : rows)
            bytes += m_files->row(row).sizeBytes();
        sts_1->setText(SelectionText(static_cast<int>(rows.size()), bytes));
    } else if (someDeselected) {
        sts_1->clear();
    }
}

void Tfrm_Main::UpdateSelectionCommands() {
    // Toolbar buttons and menu actions are switched together. rowsRemoved and modelReset also call
    // this, because a removal gives no deselect report.
    const bool any = lw_Files->selectionModel()->hasSelection();
    for (QToolButton* button : {btn_Play, btn_Properties, btn_Remove})
        button->setEnabled(any);
    for (QAction* item : {Play1, Preview1, Properties1, Remove1})
        item->setEnabled(any);
    if (!any)
        sts_1->clear();
}

QList<int> Tfrm_Main::SelectedRowsForCommand() {
    const QList<int> rows = lw_Files->SelectedRows();
    // On an empty selection the three toolbar buttons are disabled; the matching menu actions are
    // left unchanged.
    if (rows.isEmpty()) {
        btn_Remove->setEnabled(false);
        btn_Properties->setEnabled(false);
        btn_Play->setEnabled(false);
    }
    return rows;
}

void Tfrm_Main::btn_RemoveClick() {
    const QList<int> rows = SelectedRowsForCommand();
    // Nothing selected means nothing is removed.
    if (rows.isEmpty())
        return;
    lw_Files->setUpdatesEnabled(false);
    // Removing rows sends rowsRemoved, which updates the selection commands; UpdateSize then
    // refreshes the note and totals.
    m_files->RemoveRows(rows);
    lw_Files->setUpdatesEnabled(true);
    UpdateSize();
}

void Tfrm_Main::SelectAll1Click() {
    lw_Files->selectAll();
}

// --- adding --------------------------------------------------------------------------

void Tfrm_Main::AddFiles() {
    AddingDialog::Context context;
    context.files = m_files;
    context.sort = m_sort;
    context.droppedFiles = drop_List->DroppedFiles;
    context.libraryFolder = m_services.programFolder;
    context.decoderFactory = m_services.decoderFactory;
    context.messageBoxes = m_services.messageBoxes;
    // Unattended runs do not list the names of files that cannot be decoded.
    context.showUndecodableNames = !IsUnattended(m_services.arguments);
    // Shown over whichever window asked for it (the Add Files window, or this one).
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    AddingDialog adding(std::move(context), owner);
    // Blocks in a local event loop until adding ends; the dialog lives on the stack only for this
    // call.
    adding.exec();
    // The dropped-file result is read back before the dialog is destroyed at the end of the
    // method.
    LastDropped = adding.Dropped();
    UpdateSize();
}

void Tfrm_Main::TakeHandedOverPaths(const QStringList& paths) {
    // Paths are appended, so several hand-overs before the timer fires are added as one batch.
    m_handedOver += paths;
    if (isMinimized())
        showNormal();
    // The front-most modal window, if any, is raised instead of the main window, because it holds
    // the input.
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    front->raise();
    front->activateWindow();
    // Not from here: the caller waits for this to return, and adding shows a modal window.
    m_handOverTimer.start();
}

void Tfrm_Main::AddHandedOverPaths() {
    // While a modal window is open, or before the first show, the timer keeps running and this is
    // tried again 250 ms later.
    if (QApplication::activeModalWidget() || !bool_Shown)
        return;
    m_handOverTimer.stop();
    // The list is emptied before adding, so paths handed over during adding start a new batch and
    // restart the timer.
    const QStringList paths = std::exchange(m_handedOver, {});
    AddGivenPaths(paths);
}

void Tfrm_Main::btn_PasteClick() {
    // The previous drop is cleared so that files from an earlier drop are not added again; an
    // empty clipboard adds nothing.
    drop_List->DroppedFiles.clear();
    GetClipboardFiles(drop_List->DroppedFiles);
    if (!drop_List->DroppedFiles.isEmpty())
        AddFiles();
}

void Tfrm_Main::drop_ListDrop() {
    // AddFiles takes its files from drop_List->DroppedFiles.
    AddFiles();
}

void Tfrm_Main::btn_AddClick() {
    // The browser runs modally on the stack; an adding dialog started from it opens over it as its
    // owner.
    AddFilesBrowser browser(this);
    browser.exec();
}
