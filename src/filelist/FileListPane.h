#pragma once

#include "filelist/DroppedFile.h"
#include "filelist/FileSort.h"
#include "platform/MediaDecoder.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <array>

class DropTarget;
class FileListModel;
class FileListView;
class MessageBoxes;
class QLabel;
class QWidget;

// The list of files: the view with its drop target and the note over the empty list, and
// every way rows come and go (adding through the adding window, paste, drop, remove, select,
// sort). The window around it shows the totals and enables the commands it reports.
class FileListPane : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString libraryFolder; // where the probing decoder looks for the media libraries
        MediaDecoderFactory decoderFactory;
        MessageBoxes* messageBoxes = nullptr;
        // Unattended runs name dropped files on the error output instead of asking anyone.
        bool showUndecodableNames = true;
    };

    // The view and the note are children of window; the window lays out the view.
    FileListPane(Needs needs, QWidget* window);

    FileListModel* Files() const { return m_files; }
    FileListView* View() const { return m_view; }
    QWidget* Note() const { return m_note; }
    QLabel* NoteLabel() const { return m_noteLabel; }

    // Files and folders through the adding window, shown over whichever window is in front;
    // the list stays sorted as it is. The names it did not add are kept for LastDropped.
    // documentEntries: those of names that a list document named (AddingJob::Request).
    void Add(const QStringList& names, const QSet<QString>& documentEntries = {});
    const QList<DroppedFile>& LastDropped() const { return m_lastDropped; }
    void Paste();
    void RemoveSelected();
    void SelectAll();
    void Clear();
    // The selected rows in list order; with none, NoRowsForCommand() tells the window to
    // disable the commands that need one.
    QList<int> SelectedRowsForCommand();
    QList<int> SelectedRows() const;
    void SortByColumn(int column);
    void ShowSortArrow();
    // The totals and the note again, after rows changed by other ways than these.
    void UpdateTotals();
    // Centres the note over the list; the window calls it when its size changes.
    void PlaceNote();
    std::array<int, 4> ColumnWidths() const;
    void SetColumnWidths(const std::array<int, 4>& widths);

Q_SIGNALS:
    void TotalsChanged(const QString& text);
    void SelectionTextChanged(const QString& text);
    void SelectionCommandsEnabled(bool enabled);
    void NoRowsForCommand();
    // The note over the empty list was clicked: it adds files like the Add files command.
    void NoteClicked();
    void PlayRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddDropped(const QSet<QString>& documentEntries = {});
    void SelectionChanged(bool someSelected, bool someDeselected);
    void UpdateSelectionCommands();

    Needs m_needs;
    QWidget* m_window;
    FileListModel* m_files;
    FileListView* m_view;
    DropTarget* m_dropTarget;
    QWidget* m_note;
    QLabel* m_noteLabel;
    FileSortState m_sort;
    QList<DroppedFile> m_lastDropped;
};
