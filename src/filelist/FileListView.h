#pragma once

#include <QIdentityProxyModel>
#include <QStringList>
#include <QTreeView>

class FileListModel;

// Turns the MIME type of each row into the desktop's icon for that type.
class FileIconProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    mutable QHash<QString, QIcon> m_icons;
};

// The report-style file list: four columns, full-row and multiple selection, no editing.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(FileListModel* model, QWidget* parent = nullptr);

    FileListModel* Files() const { return m_files; }
    // Rows of the file list that are selected, in ascending order.
    QList<int> SelectedRows() const;
    void SetSortArrow(int column, bool descending);

Q_SIGNALS:
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FileListModel* m_files;
    FileIconProxy* m_proxy;
};

// The drop target of the list: takes drags of files and folders from the desktop.
// It owns DroppedFiles, the pending path list through which every way of adding files
// hands paths to the adding window.
class DropTarget : public QObject {
    Q_OBJECT
public:
    explicit DropTarget(QWidget* target);

    QStringList DroppedFiles;

Q_SIGNALS:
    void Dropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
