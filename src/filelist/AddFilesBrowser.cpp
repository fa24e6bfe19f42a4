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
const QSize IconGrid(112, 88);

const QString ParentEntry = QStringLiteral("..");

// Positions of cb_View.
enum ViewChoice { ChoiceIcons = 0, ChoiceList = 1, ChoiceDetails = 2 };
// Values of the remembered view, as the settings file keeps them.
enum StoredView { StoredDetails = 0, StoredList = 1, StoredIcons = 2 };

QStringList NameFilters() {
    return AcceptedMaskText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A folder's items keep their highlight when the focus is elsewhere (on the view
// selector or a button), so the user still sees what Add will take.
void KeepSelectionVisible(QAbstractItemView* view) {
    QPalette palette = view->palette();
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
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDot);
    m_model->setNameFilters(NameFilters()); // without QDir::CaseSensitive: any letter case
    m_model->setNameFilterDisables(false);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_details)}) {
        view->setModel(m_model);
        view->setSelectionModel(m_selection);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(false);
        KeepSelectionVisible(view);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &ShellList::ItemActivated);
    }

    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setExpandsOnDoubleClick(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->setSortingEnabled(true);
    m_details->sortByColumn(0, Qt::AscendingOrder);
    m_details->header()->resizeSection(0, NameColumnWidth);

    addWidget(m_list);
    addWidget(m_details);
    SetViewStyle(ViewStyle::List);

    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &ShellList::SelectionChanged);
}

void ShellList::SetPath(const QString& folder) {
    QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The list does not follow the disk, so a folder shown here may have gone since;
    // its nearest remaining parent is shown instead of an empty, pathless list.
    while (!QFileInfo(clean).isDir() && !QDir(clean).isRoot())
        clean = QFileInfo(clean).absolutePath();
    // The root has no parent to go up to.
    QDir::Filters filters = m_model->filter();
    filters.setFlag(QDir::NoDotDot, QDir(clean).isRoot());
    m_model->setFilter(filters);

    m_selection->clear();
    m_path = clean;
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
        m_list->setGridSize(icons ? IconGrid : QSize());
        m_list->setTextElideMode(icons ? Qt::ElideMiddle : Qt::ElideRight);
        setCurrentWidget(m_list);
    }
    QAbstractItemView* view = CurrentView();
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
    if (count == 0)
        return;
    const QModelIndex root = m_list->rootIndex();
    const QItemSelection all(m_model->index(0, 0, root),
                             m_model->index(count - 1, m_model->columnCount(root) - 1, root));
    m_selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ShellList::ItemActivated(const QModelIndex& index) {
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

    JamShellBreadCrumbBar1 = new BreadCrumbBar(this);
    JamShellBreadCrumbBar1->setObjectName(QStringLiteral("JamShellBreadCrumbBar1"));
    lw_Data = new ShellList(this);
    lw_Data->setObjectName(QStringLiteral("lw_Data"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(BottomPanelHeight);
    cb_View = new QComboBox(Panel1);
    cb_View->setObjectName(QStringLiteral("cb_View"));
    cb_View->addItems({QStringLiteral("Icons"), QStringLiteral("List"), QStringLiteral("Details")});
    cb_View->setCurrentIndex(ChoiceList);
    btn_Add = new QPushButton(QStringLiteral("Add"), Panel1);
    btn_Add->setObjectName(QStringLiteral("btn_Add"));
    btn_Add->setEnabled(false);
    btn_Close = new QPushButton(QStringLiteral("Close"), Panel1);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    // Enter in the list opens a folder; it must not press a button as well.
    btn_Add->setAutoDefault(false);
    btn_Close->setAutoDefault(false);

    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(cb_View);
    bottom->addStretch(1);
    bottom->addWidget(btn_Add);
    bottom->addWidget(btn_Close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JamShellBreadCrumbBar1);
    layout->addWidget(lw_Data, 1);
    layout->addWidget(Panel1);

    setMinimumSize(MinimumSide, MinimumSide);
    resize(DesignClientWidth, DesignClientHeight);

    // The bar and the list follow each other's folder.
    connect(lw_Data, &ShellList::PathChanged, JamShellBreadCrumbBar1, &BreadCrumbBar::SetPath);
    connect(JamShellBreadCrumbBar1, &BreadCrumbBar::PathClicked, lw_Data, &ShellList::SetPath);

    connect(cb_View, &QComboBox::currentIndexChanged, this, &AddFilesBrowser::cb_ViewChange);
    connect(lw_Data, &ShellList::SelectionChanged, this, &AddFilesBrowser::lw_DataSelectItem);
    connect(btn_Add, &QPushButton::clicked, this, &AddFilesBrowser::btn_AddClick);
    connect(btn_Close, &QPushButton::clicked, this, &AddFilesBrowser::btn_CloseClick);
    lw_Data->ListView()->installEventFilter(this);
    lw_Data->DetailsView()->installEventFilter(this);

    FormCreate();
}

QString AddFilesBrowser::DefaultFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return QDir::cleanPath(desktop);
    return QDir::cleanPath(QDir::homePath());
}

void AddFilesBrowser::FormCreate() {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    const QFileInfo remembered(m_memory.folder);
    const bool useRemembered =
        !m_memory.folder.isEmpty() && remembered.isAbsolute() && remembered.isDir();
    lw_Data->SetPath(useRemembered ? m_memory.folder : DefaultFolder());

    switch (m_memory.view) {
    case StoredDetails:
        cb_View->setCurrentIndex(ChoiceDetails);
        break;
    case StoredList:
        cb_View->setCurrentIndex(ChoiceList);
        break;
    case StoredIcons:
        cb_View->setCurrentIndex(ChoiceIcons);
        break;
    default:
        break; // an unknown value keeps the list view
    }
}

void AddFilesBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void AddFilesBrowser::FormShow() {
    setWindowTitle(QStringLiteral("Add files"));
    btn_Add->setText(QStringLiteral("Add"));
    btn_Close->setText(QStringLiteral("Close"));
    lw_Data->CurrentView()->setFocus();
}

void AddFilesBrowser::cb_ViewChange() {
    switch (cb_View->currentIndex()) {
    case ChoiceIcons:
        lw_Data->SetViewStyle(ShellList::ViewStyle::LargeIcon);
        break;
    case ChoiceList:
        lw_Data->SetViewStyle(ShellList::ViewStyle::List);
        break;
    case ChoiceDetails:
        lw_Data->SetViewStyle(ShellList::ViewStyle::Report);
        break;
    default:
        break;
    }
}

void AddFilesBrowser::lw_DataSelectItem() {
    btn_Add->setEnabled(lw_Data->HasSelection());
}

bool AddFilesBrowser::lw_DataKeyUp(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        lw_Data->SelectAll();
        return true;
    }
    return false;
}

bool AddFilesBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Taken on the press, as every shortcut is, so a Ctrl released first still counts.
    if (event->type() == QEvent::KeyPress && lw_DataKeyUp(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void AddFilesBrowser::btn_AddClick() {
    QStringList dropped;
    if (!lw_Data->HasSelection())
        return;
    for (int i = 0; i < lw_Data->ItemCount(); ++i) {
        if (lw_Data->IsSelected(i) && lw_Data->DisplayName(i) != ParentEntry)
            dropped.append(lw_Data->ItemPath(i));
    }
    if (!dropped.isEmpty())
        m_list.Add(dropped);
}

void AddFilesBrowser::btn_CloseClick() {
    close();
}

void AddFilesBrowser::done(int result) {
    // Every way out (Close, Esc, the close box) ends here.
    FormCloseQuery();
    QDialog::done(result);
}

void AddFilesBrowser::FormCloseQuery() {
    m_memory.folder = lw_Data->Path();
    switch (lw_Data->GetViewStyle()) {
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
