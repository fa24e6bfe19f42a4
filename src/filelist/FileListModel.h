#pragma once

#include "filelist/FileListTexts.h"
#include "filelist/FileRow.h"
#include "filelist/FileSort.h"

#include <QAbstractTableModel>
#include <QSet>
#include <vector>

// The rows of the file list behind the list view. Four columns: "Name", "Duration",
// "Size", "Source"; the hidden sub-items are read through row().
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The MIME type name of a row, for the view to turn into an icon.
    static constexpr int MimeTypeRole = Qt::UserRole + 1;

    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const FileRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    const std::vector<FileRow>& rows() const { return m_rows; }

    void AppendRows(std::vector<FileRow> rows);
    // Removes the given rows (any order, duplicates allowed); the others keep their order.
    void RemoveRows(QList<int> indexes);
    void Clear();
    void Sort(const FileSortState& state);

    // Exact, case-sensitive comparison with the "Source" of every row.
    bool IsFileListed(const QString& path) const;
    QSet<QString> ListedPaths() const;

    FileTotals ComputeTotals() const;

private:
    std::vector<FileRow> m_rows;
};
