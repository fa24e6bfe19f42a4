/*
 * Holds the file rows in a vector and exposes them to a view as a flat table of four columns.
 * Every change goes through the matching insert, remove, reset or layout notifications, so views
 * and persistent indexes stay in step. Sort reorders the rows by the index order SortOrder returns
 * and moves persistent indexes along with them. Lookups and totals scan all rows linearly.
 */
#include "filelist/FileListModel.h"

#include <algorithm>

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FileColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end are rejected here, because row() uses at() and would throw.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FileRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColumnName:
            return r.caption;
        case ColumnDuration:
            return r.sub(SubItem::DurationText);
        case ColumnSize:
            return r.sub(SubItem::SizeText);
        case ColumnSource:
            return r.sub(SubItem::Path);
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (index.column() == ColumnDuration || index.column() == ColumnSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case MimeTypeRole:
        // The MIME type is given only for the Name column.
        return index.column() == ColumnName ? QVariant(r.mimeType) : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColumnName:
            return QStringLiteral("Name");
        case ColumnDuration:
            return QStringLiteral("Duration");
        case ColumnSize:
            return QStringLiteral("Size");
        case ColumnSource:
            return QStringLiteral("Source");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (section == ColumnDuration || section == ColumnSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

void FileListModel::AppendRows(std::vector<FileRow> rows) {
    if (rows.empty())
        return;
    const int first = rowCount();
    // Example: with 3 rows present, appending 2 announces rows 3 to 4.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (auto& r : rows)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

void FileListModel::RemoveRows(QList<int> indexes) {
    // Sorting and dropping duplicates lets the loop group consecutive indexes; {5,2,3,5,7} becomes
    // {2,3,5,7} and is removed as the blocks 7, then 5, then 2-3.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the last row to the first, one contiguous block at a time.
    int i = static_cast<int>(indexes.size()) - 1;
    // Going from the end means each erase leaves the lower indexes still to be removed pointing at
    // the same rows.
    while (i >= 0) {
        const int last = indexes[i];
        int first = last;
        while (i > 0 && indexes[i - 1] == first - 1)
            first = indexes[--i];
        --i;
        // A block that reaches outside the rows is skipped whole, not clipped.
        if (first < 0 || last >= rowCount())
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
}

void FileListModel::Clear() {
    // An empty model emits no reset.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FileListModel::Sort(const FileSortState& state) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = SortOrder(m_rows, state);
    std::vector<int> newPosition(m_rows.size());
    std::vector<FileRow> sorted;
    sorted.reserve(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // order[i] is the old row that lands at i, so newPosition is its inverse; for example,
        // order {2,0,1} gives newPosition {1,2,0}.
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
    }
    // The rows are moved, not copied, into their new order.
    m_rows = std::move(sorted);
    // The selection and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(index(newPosition[static_cast<std::size_t>(idx.row())], idx.column()));
    // This has to happen between layoutAboutToBeChanged and layoutChanged for the views to pick up
    // the moved indexes.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool FileListModel::IsFileListed(const QString& path) const {
    // A linear scan on each call; ListedPaths builds a set once for many lookups.
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const FileRow& r) { return r.sub(SubItem::Path) == path; });
}

QSet<QString> FileListModel::ListedPaths() const {
    QSet<QString> paths;
    paths.reserve(static_cast<qsizetype>(m_rows.size()));
    for (const auto& r : m_rows)
        paths.insert(r.sub(SubItem::Path));
    return paths;
}

// Sums over all rows; an empty list gives the totals as default-constructed.
FileTotals FileListModel::ComputeTotals() const {
    FileTotals totals;
    for (const auto& r : m_rows) {
        totals.TotalSize += r.sizeBytes();
        totals.TotalDuration += r.durationUs();
    }
    return totals;
}
