/*
 * Builds the Add Files window: a bread-crumb bar over a folder list, with a view selector and Add
 * and Close buttons below. ShellList shows one folder through a read-only file-system model
 * filtered to folders and accepted video files, stacking a list view (icons or list) and a tree
 * view (details) over that model and one selection. The bar and the list keep each other's folder
 * through PathChanged and PathClicked. Add hands the paths of the selected rows, ".." excepted, to
 * the file list and leaves the window open; the folder and view come from AddFilesMemory at
 * construction and are written back in done.
 */
#include "filelist/AddFilesBrowser.h"

#include "filelist/AcceptedFiles.h"
#include "filelist/BreadCrumbBar.h"
#include "filelist/FileListPane.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int DesignClientWidth = 792;
constexpr int DesignClientHeight = 573;
constexpr int MinimumSide = 200;
constexpr int BottomPanelHeight = 50;
constexpr int NameColumnWidth = 320;
constexpr int LargeIconSide = 48;
constexpr int SmallIconSide = 16;
// Each icon-view item gets a cell of this size, its name wrapped and elided in the middle inside
// it.
const QSize IconGrid(112, 88);

const QString ParentEntry = QStringLiteral("..");

// Positions of m_viewBox.
enum ViewChoice { ChoiceIcons = 0, ChoiceList = 1, ChoiceDetails = 2 };
// Values of the remembered view, as the settings file keeps them.
enum StoredView { StoredDetails = 0, StoredList = 1, StoredIcons = 2 };

// Splitting at ';' leaves an empty piece after the final ';', which SkipEmptyParts drops, so only
// real masks reach the model.
QStringList NameFilters() {
    return AcceptedMaskText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A folder's items keep their highlight when the focus is elsewhere (on the view
// selector or a button), so the user still sees what Add will take.
void KeepSelectionVisible(QAbstractItemView* view) {
    QPalette palette = view->palette();
    // The active colors are copied into the inactive group, so an unfocused view draws its
    // selection just as a focused one does.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view->setPalette(palette);
}

// Without a desktop icon theme every item would be blank, which leaves the icon view
// unreadable; the style's own folder and file pictures stand in. The model asks from its
// gatherer thread, so the stand-ins are made once, up front, on the interface thread.
class FallbackIconProvider : public QFileIconProvider {
public:
    FallbackIconProvider()
        : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        const QIcon themed = QFileIconProvider::icon(info);
        if (!themed.isNull())
            return themed;
        return info.isDir() ? m_folder : m_file;
    }

private:
    QIcon m_folder;
    QIcon m_file;
};

// Every folder is a "Folder", ".." included: the model calls ".." a "Drive" whenever it
// leads to the root, which is no drive on this system.
class ShellModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // Column 2 of QFileSystemModel is its type column (name, size, type, date modified).
        constexpr int TypeColumn = 2;
        if (role == Qt::DisplayRole && index.column() == TypeColumn &&
            fileName(index.siblingAtColumn(0)) == ParentEntry)
            return QFileSystemModel::data(index.parent().siblingAtColumn(TypeColumn), role);
        return QFileSystemModel::data(index, role);
    }
};

// Shared by every window and alive until the program ends, so no model's gatherer thread
// can outlive it.
QFileIconProvider* IconProvider() {
    // Built on the first call, which comes from a ShellList constructor on the interface thread,
    // before any model can ask for icons.
    static FallbackIconProvider provider;
    return &provider;
}
} // namespace

// --- shell list --------------------------------------------------------------------------

ShellList::ShellList(QWidget* parent)
    : QStackedWidget(parent), m_model(new ShellModel(this)),
      m_selection(new QItemSelectionModel(m_model, this)), m_list(new QListView(this)),
      m_details(new QTreeView(this)) {
    // The list is a snapshot of the folder when it was opened; it follows no later changes.
    m_model->setOption(QFileSystemModel::DontWatchForChanges);
    m_model->setReadOnly(true);
    m_model->setIconProvider(IconProvider());
    // NoDot hides "." but keeps ".."; SetPath adds or removes NoDotDot for the root.
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDot);
    m_model->setNameFilters(NameFilters()); // without QDir::CaseSensitive: any letter case
    // Files failing the masks are hidden rather than shown greyed out; folders pass whatever their
    // names.
    m_model->setNameFilterDisables(false);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_details)}) {
        view->setModel(m_model);
        // With one selection model for both views, one selectionChanged reaches SelectionChanged
        // whichever view is shown.
        view->setSelectionModel(m_selection);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(false);
        KeepSelectionVisible(view);
        // Backspace in either view is caught by eventFilter below and opens the parent folder.
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &ShellList::ItemActivated);
    }

    // Whole rows are selected, so a click in any column marks column 0, which IsSelected reads.
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setExpandsOnDoubleClick(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->setSortingEnabled(true);
    // sortByColumn sorts the shared model itself, so the list view and the positions of ItemCount
    // and Item follow the same name order.
    m_details->sortByColumn(0, Qt::AscendingOrder);
    m_details->header()->resizeSection(0, NameColumnWidth);

    addWidget(m_list);
    addWidget(m_details);
    // Starts as a list; RestoreMemory may switch it through the view selector.
    SetViewStyle(ViewStyle::List);

    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &ShellList::SelectionChanged);
}

void ShellList::SetPath(const QString& folder) {
    // Example: "/a/b/../c/" becomes "/a/c"; if /a/c is gone, the loop below walks up to /a, and at
    // the root it stops even if that is no folder.
    QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The list does not follow the disk, so a folder shown here may have gone since;
    // its nearest remaining parent is shown instead of an empty, pathless list.
    while (!QFileInfo(clean).isDir() && !QDir(clean).isRoot())
        clean = QFileInfo(clean).absolutePath();
    // The root has no parent to go up to.
    QDir::Filters filters = m_model->filter();
    // Set or cleared on every call, so ".." comes back once a folder below the root is shown.
    filters.setFlag(QDir::NoDotDot, QDir(clean).isRoot());
    m_model->setFilter(filters);

    // Cleared before the root changes, so no index of the old folder stays selected unseen and Add
    // cannot take it.
    m_selection->clear();
    m_path = clean;
    // The model fills the folder's rows in the background, so right after this ItemCount may still
    // be growing.
    const QModelIndex root = m_model->setRootPath(clean);
    m_list->setRootIndex(root);
    m_details->setRootIndex(root);
    Q_EMIT PathChanged(m_path);
}

void ShellList::SetViewStyle(ViewStyle style) {
    if (style == ViewStyle::Report) {
        setCurrentWidget(m_details);
    } else {
        // setViewMode resets flow, movement and wrapping, so they follow it.
        const bool icons = style == ViewStyle::LargeIcon;
        m_list->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
        m_list->setMovement(QListView::Static);
        m_list->setResizeMode(QListView::Adjust);
        m_list->setWrapping(true);
        m_list->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
        m_list->setWordWrap(icons);
        m_list->setIconSize(icons ? QSize(LargeIconSide, LargeIconSide)
                                  : QSize(SmallIconSide, SmallIconSide));
        // An empty size turns the grid off for list mode.
        m_list->setGridSize(icons ? IconGrid : QSize());
        m_list->setTextElideMode(icons ? Qt::ElideMiddle : Qt::ElideRight);
        setCurrentWidget(m_list);
    }
    QAbstractItemView* view = CurrentView();
    // Keeps the current item in sight after the switch.
    if (m_selection->currentIndex().isValid())
        view->scrollTo(m_selection->currentIndex());
}

ShellList::ViewStyle ShellList::GetViewStyle() const {
    if (currentWidget() == m_details)
        return ViewStyle::Report;
    return m_list->viewMode() == QListView::IconMode ? ViewStyle::LargeIcon : ViewStyle::List;
}

QAbstractItemView* ShellList::CurrentView() const {
    return currentWidget() == m_details ? static_cast<QAbstractItemView*>(m_details) : m_list;
}

int ShellList::ItemCount() const {
    // Both views share the root set in SetPath, so m_list's root stands for the details view too.
    return m_model->rowCount(m_list->rootIndex());
}

QModelIndex ShellList::Item(int position) const {
    return m_model->index(position, 0, m_list->rootIndex());
}

bool ShellList::IsSelected(int position) const {
    return m_selection->isSelected(Item(position));
}

QString ShellList::DisplayName(int position) const {
    return m_model->fileName(Item(position));
}

QString ShellList::ItemPath(int position) const {
    return m_model->filePath(Item(position));
}

bool ShellList::HasSelection() const {
    return m_selection->hasSelection();
}

void ShellList::SelectAll() {
    const int count = ItemCount();
    // An empty folder would give a range ending at row -1.
    if (count == 0)
        return;
    const QModelIndex root = m_list->rootIndex();
    // Spans every row and column of the folder; Rows widens it to whole rows either way.
    const QItemSelection all(m_model->index(0, 0, root),
                             m_model->index(count - 1, m_model->columnCount(root) - 1, root));
    m_selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ShellList::ItemActivated(const QModelIndex& index) {
    // Activating a file (double-click or Enter) does nothing; only folders are opened.
    if (!m_model->isDir(index))
        return;
    // ".." comes as "<folder>/.."; going there must show the parent itself.
    SetPath(QDir::cleanPath(m_model->filePath(index)));
}

bool ShellList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        QDir parent(m_path);
        // At the root cdUp fails and nothing changes, but the key is still consumed.
        if (parent.cdUp())
            SetPath(parent.absolutePath());
        return true;
    }
    return QStackedWidget::eventFilter(watched, event);
}

// --- window ------------------------------------------------------------------------------

AddFilesBrowser::AddFilesBrowser(FileListPane& list, AddFilesMemory& memory, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_list(list), m_memory(memory) {
    setObjectName(QStringLiteral("frm_AddFiles"));
    setWindowTitle(QStringLiteral("Add Files"));
    setModal(true);
    setSizeGripEnabled(true);

    m_breadCrumbs = new BreadCrumbBar(this);
    m_breadCrumbs->setObjectName(QStringLiteral("JamShellBreadCrumbBar1"));
    m_folderView = new ShellList(this);
    m_folderView->setObjectName(QStringLiteral("lw_Data"));

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("Panel1"));
    m_buttonPanel->setFixedHeight(BottomPanelHeight);
    m_viewBox = new QComboBox(m_buttonPanel);
    m_viewBox->setObjectName(QStringLiteral("cb_View"));
    m_viewBox->addItems(
        {QStringLiteral("Icons"), QStringLiteral("List"), QStringLiteral("Details")});
    // Set before currentIndexChanged is connected, so it drives no view change; ShellList already
    // starts as a list.
    m_viewBox->setCurrentIndex(ChoiceList);
    m_addButton = new QPushButton(QStringLiteral("Add"), m_buttonPanel);
    m_addButton->setObjectName(QStringLiteral("btn_Add"));
    // Disabled until something is selected; EnableAdd keeps it in step with the selection.
    m_addButton->setEnabled(false);
    m_closeButton = new QPushButton(QStringLiteral("Close"), m_buttonPanel);
    m_closeButton->setObjectName(QStringLiteral("btn_Close"));
    // Enter in the list opens a folder; it must not press a button as well.
    m_addButton->setAutoDefault(false);
    m_closeButton->setAutoDefault(false);

    auto* bottom = new QHBoxLayout(m_buttonPanel);
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(m_viewBox);
    bottom->addStretch(1);
    bottom->addWidget(m_addButton);
    bottom->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_breadCrumbs);
    layout->addWidget(m_folderView, 1);
    layout->addWidget(m_buttonPanel);

    setMinimumSize(MinimumSide, MinimumSide);
    // resize sets the client size without the window frame; the user may then shrink it to the
    // 200-pixel minimum.
    resize(DesignClientWidth, DesignClientHeight);

    // The bar and the list follow each other's folder.
    connect(m_folderView, &ShellList::PathChanged, m_breadCrumbs, &BreadCrumbBar::SetPath);
    connect(m_breadCrumbs, &BreadCrumbBar::PathClicked, m_folderView, &ShellList::SetPath);

    connect(m_viewBox, &QComboBox::currentIndexChanged, this, &AddFilesBrowser::ShowChosenView);
    connect(m_folderView, &ShellList::SelectionChanged, this, &AddFilesBrowser::EnableAdd);
    connect(m_addButton, &QPushButton::clicked, this, &AddFilesBrowser::AddSelected);
    connect(m_closeButton, &QPushButton::clicked, this, &AddFilesBrowser::CloseClicked);
    // Ctrl+A pressed in either view reaches TakeShortcut through this window's eventFilter.
    m_folderView->ListView()->installEventFilter(this);
    m_folderView->DetailsView()->installEventFilter(this);

    // Called after the connections, so the selector change it makes goes through ShowChosenView
    // and the folder reaches the bar through PathChanged.
    RestoreMemory();
}

QString AddFilesBrowser::DefaultFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // writableLocation may give an empty text or a folder that does not exist; home is used then.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return QDir::cleanPath(desktop);
    return QDir::cleanPath(QDir::homePath());
}

void AddFilesBrowser::RestoreMemory() {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    const QFileInfo remembered(m_memory.folder);
    // An empty, relative or vanished remembered folder falls back to DefaultFolder.
    const bool useRemembered =
        !m_memory.folder.isEmpty() && remembered.isAbsolute() && remembered.isDir();
    m_folderView->SetPath(useRemembered ? m_memory.folder : DefaultFolder());

    // Stored values and selector positions are in opposite orders: stored 0 is Details, which is
    // position 2.
    switch (m_memory.view) {
    case StoredDetails:
        m_viewBox->setCurrentIndex(ChoiceDetails);
        break;
    case StoredList:
        m_viewBox->setCurrentIndex(ChoiceList);
        break;
    case StoredIcons:
        m_viewBox->setCurrentIndex(ChoiceIcons);
        break;
    default:
        break; // an unknown value keeps the list view
    }
}

void AddFilesBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at each show, after the base class, so the shown view takes the keyboard focus.
    ShowSteps();
}

void AddFilesBrowser::ShowSteps() {
    setWindowTitle(QStringLiteral("Add files"));
    m_addButton->setText(QStringLiteral("Add"));
    m_closeButton->setText(QStringLiteral("Close"));
    // With focus in the view, Backspace, Enter and Ctrl+A go to it at once.
    m_folderView->CurrentView()->setFocus();
}

void AddFilesBrowser::ShowChosenView() {
    // Positions outside 0 to 2 change nothing.
    switch (m_viewBox->currentIndex()) {
    case ChoiceIcons:
        m_folderView->SetViewStyle(ShellList::ViewStyle::LargeIcon);
        break;
    case ChoiceList:
        m_folderView->SetViewStyle(ShellList::ViewStyle::List);
        break;
    case ChoiceDetails:
        m_folderView->SetViewStyle(ShellList::ViewStyle::Report);
        break;
    default:
        break;
    }
}

void AddFilesBrowser::EnableAdd() {
    m_addButton->setEnabled(m_folderView->HasSelection());
}

bool AddFilesBrowser::TakeShortcut(QKeyEvent* event) {
    // Follows the platform's key binding for Select All rather than a fixed key.
    if (event->matches(QKeySequence::SelectAll)) {
        m_folderView->SelectAll();
        return true;
    }
    return false;
}

bool AddFilesBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Taken on the press, as every shortcut is, so a Ctrl released first still counts.
    if (event->type() == QEvent::KeyPress && TakeShortcut(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void AddFilesBrowser::AddSelected() {
    QStringList dropped;
    if (!m_folderView->HasSelection())
        return;
    // Walks the folder's rows in shown order, so the paths reach the list in that order.
    for (int i = 0; i < m_folderView->ItemCount(); ++i) {
        // ".." can be selected, for example by Select All, but it is never added.
        if (m_folderView->IsSelected(i) && m_folderView->DisplayName(i) != ParentEntry)
            dropped.append(m_folderView->ItemPath(i));
    }
    if (!dropped.isEmpty())
        m_list.Add(dropped);
}

void AddFilesBrowser::CloseClicked() {
    close();
}

void AddFilesBrowser::done(int result) {
    // Every way out (Close, Esc, the close box) ends here.
    RememberFolderAndView();
    QDialog::done(result);
}

void AddFilesBrowser::RememberFolderAndView() {
    // The path as SetPath cleaned it, which may be a parent of a folder that had gone.
    m_memory.folder = m_folderView->Path();
    // The reverse of RestoreMemory's mapping, so each stored value brings back the same view.
    switch (m_folderView->GetViewStyle()) {
    case ShellList::ViewStyle::LargeIcon:
        m_memory.view = StoredIcons;
        break;
    case ShellList::ViewStyle::List:
        m_memory.view = StoredList;
        break;
    case ShellList::ViewStyle::Report:
        m_memory.view = StoredDetails;
        break;
    }
}
