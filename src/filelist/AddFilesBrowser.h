#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QStackedWidget>

class BreadCrumbBar;
class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QItemSelectionModel;
class QKeyEvent;
class QListView;
class QPushButton;
class QTreeView;
class FileListPane;

// A file-system browser over one folder: the folders and the video files in it, shown
// as large icons, a list or details. The three views share one model and one selection,
// so switching views keeps the folder and the picked items.
class ShellList : public QStackedWidget {
    Q_OBJECT
public:
    enum class ViewStyle { LargeIcon, List, Report };

    explicit ShellList(QWidget* parent = nullptr);

    // Shows the given existing folder; the selection is cleared.
    void SetPath(const QString& folder);
    QString Path() const { return m_path; }

    void SetViewStyle(ViewStyle style);
    ViewStyle GetViewStyle() const;

    // The items of the current folder in the order they are shown.
    int ItemCount() const;
    QModelIndex Item(int position) const;
    bool IsSelected(int position) const;
    QString DisplayName(int position) const;
    QString ItemPath(int position) const;

    bool HasSelection() const;
    void SelectAll();

    QFileSystemModel* Model() const { return m_model; }
    QItemSelectionModel* Selection() const { return m_selection; }
    QListView* ListView() const { return m_list; }
    QTreeView* DetailsView() const { return m_details; }
    QAbstractItemView* CurrentView() const;

Q_SIGNALS:
    void PathChanged(const QString& folder);
    void SelectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ItemActivated(const QModelIndex& index);

    QFileSystemModel* m_model;
    QItemSelectionModel* m_selection;
    QListView* m_list;    // large icons and list
    QTreeView* m_details; // details
    QString m_path;
};

// The folder and the view the Add Files browser had when it last closed; the settings
// file keeps them.
struct AddFilesMemory {
    QString folder;
    int view = 0;
};

// The Add Files browser: the user picks files and folders and adds them to the list, as
// often as wanted, before closing it.
class AddFilesBrowser : public QDialog {
    Q_OBJECT
public:
    AddFilesBrowser(FileListPane& list, AddFilesMemory& memory, QWidget* parent);

    // The folder shown when neither a remembered one exists: the desktop, else home.
    static QString DefaultFolder();

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChosenView();
    void EnableAdd();
    bool TakeShortcut(QKeyEvent* event);
    void AddSelected();
    void CloseClicked();
    void RestoreMemory();
    void ShowSteps();
    void RememberFolderAndView();

    BreadCrumbBar* m_breadCrumbs;
    ShellList* m_folderView;
    QWidget* m_buttonPanel;
    QComboBox* m_viewBox;
    QPushButton* m_addButton;
    QPushButton* m_closeButton;

    FileListPane& m_list;
    AddFilesMemory& m_memory;
};
