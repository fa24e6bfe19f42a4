/*
 * Sets up the report-style list view and its helpers: an identity proxy that gives column 0 a
 * desktop icon per MIME type, a header that shows the sort arrow pointing the way file managers
 * do, and an event filter that takes desktop drags of files. The view shows the model through the
 * identity proxy, so the row numbers it reports are the model's rows. A drag entering the target
 * stores its local paths in DroppedFiles, and the drop only emits Dropped, so the receiver reads
 * the paths stored at drag-enter time.
 */
#include "filelist/FileListView.h"

#include "common/ClipboardFiles.h"
#include "filelist/FileListModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyleOptionHeader>

// Only the decoration role of column 0 changes. Icons are cached by MIME name in m_icons, which is
// mutable because data is const. The first request for a type tries the theme's own icon for it,
// then the theme's generic icon, then the icon provider's plain file icon, and later requests are
// answered from the cache.
QVariant FileIconProxy::data(const QModelIndex& index, int role) const {
    if (role != Qt::DecorationRole || index.column() != 0)
        return QIdentityProxyModel::data(index, role);
    const QString mimeName =
        QIdentityProxyModel::data(index, FileListModel::MimeTypeRole).toString();
    auto it = m_icons.constFind(mimeName);
    if (it != m_icons.constEnd())
        return *it;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeName);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    m_icons.insert(mimeName, icon);
    return icon;
}

namespace {
// Qt's header draws its "ascending" indicator as a down arrow (the largest value at the
// arrow's tip). Here ascending shows the up arrow, as file managers do.
class SortArrowHeader : public QHeaderView {
public:
    explicit SortArrowHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // The arrow values are swapped after the base class has filled the option, so a section with
    // no indicator stays without one.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (option->sortIndicator == QStyleOptionHeader::SortDown)
            option->sortIndicator = QStyleOptionHeader::SortUp;
        else if (option->sortIndicator == QStyleOptionHeader::SortUp)
            option->sortIndicator = QStyleOptionHeader::SortDown;
    }
};
} // namespace

FileListView::FileListView(FileListModel* model, QWidget* parent)
    : QTreeView(parent), m_files(model), m_proxy(new FileIconProxy(this)) {
    setHeader(new SortArrowHeader(this));
    m_proxy->setSourceModel(model);
    setModel(m_proxy);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setSortingEnabled(false); // the window sorts on header clicks by its own rules
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// selectedRows gives one index per fully selected row in no promised order, and the sort makes the
// result ascending. Before a selection model exists, the result is empty.
QList<int> FileListView::SelectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FileListView::SetSortArrow(int column, bool descending) {
    // Qt's indicator is one arrow for the whole header, so setting it moves it.
    header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Return and Enter become EnterPressed and are not passed on to QTreeView. Every other key keeps
// the tree view's own handling.
void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT EnterPressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

DropTarget::DropTarget(QWidget* target) : QObject(target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // A drag that carries no local file paths is not taken here, and the event goes on to the
        // watched widget.
        const QStringList paths = LocalFilePaths(drag->mimeData());
        if (paths.isEmpty())
            return false;
        DroppedFiles = paths;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        drop->acceptProposedAction();
        Q_EMIT Dropped();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
