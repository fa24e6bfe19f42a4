/*
 * Wires the file list together: it owns the model, builds the view with its drop target and the
 * "Click here to add files" note, and turns view, header and model events into the pane's signals.
 * Adding goes through a modal AddingDialog that is fed from the drop target's DroppedFiles, and
 * the totals are recomputed after it closes. Removing and clearing both work on the selected rows.
 * The note is a child of the window rather than of the view, shown only while the list is empty,
 * and must be positioned over the view by PlaceNote.
 */
#include "filelist/FileListPane.h"

#include "common/ClipboardFiles.h"
#include "filelist/AddingDialog.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListTexts.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <utility>

namespace {
// The list's columns as the window is designed.
constexpr int DesignListWidth = 882;
} // namespace

FileListPane::FileListPane(Needs needs, QWidget* window)
    : QObject(window), m_needs(std::move(needs)), m_window(window),
      m_files(new FileListModel(this)) {
    m_view = new FileListView(m_files, window);
    m_view->setObjectName(QStringLiteral("lw_Files"));
    // Each column starts at a fraction of the designed width: 882/4 = 220 and 882/5 = 176 pixels.
    m_view->header()->resizeSection(ColumnName, DesignListWidth / 4);
    m_view->header()->resizeSection(ColumnDuration, DesignListWidth / 5);
    m_view->header()->resizeSection(ColumnSize, DesignListWidth / 4);
    m_view->header()->resizeSection(ColumnSource, DesignListWidth / 4);
    m_dropTarget = new DropTarget(m_view->viewport());
    m_dropTarget->setObjectName(QStringLiteral("drop_List"));

    connect(m_view->header(), &QHeaderView::sectionClicked, this, &FileListPane::SortByColumn);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Only whether each side is non-empty is passed on; SelectionChanged reads the
                // whole selection again itself.
                SelectionChanged(!selected.isEmpty(), !deselected.isEmpty());
            });
    connect(m_view, &QTreeView::doubleClicked, this, [this] { Q_EMIT PlayRequested(); });
    connect(m_view, &FileListView::EnterPressed, this, &FileListPane::PlayRequested);
    connect(m_dropTarget, &DropTarget::Dropped, this, [this] { AddDropped(); });
    // Rows leaving by any way (Remove, New) clear the selection without a deselect report.
    connect(m_files, &QAbstractItemModel::rowsRemoved, this,
            &FileListPane::UpdateSelectionCommands);
    connect(m_files, &QAbstractItemModel::modelReset, this, &FileListPane::UpdateSelectionCommands);

    m_note = new QWidget(window);
    m_note->setObjectName(QStringLiteral("pnl_Note"));
    auto* noteLayout = new QHBoxLayout(m_note);
    noteLayout->setContentsMargins(6, 3, 6, 3);
    m_noteLabel = new QLabel(QStringLiteral("Click here to add files"), m_note);
    m_noteLabel->setObjectName(QStringLiteral("lbl_Note"));
    QFont noteFont = m_noteLabel->font();
    noteFont.setUnderline(true);
    m_noteLabel->setFont(noteFont);
    m_noteLabel->setStyleSheet(QStringLiteral("color: grey; background: white;"));
    m_noteLabel->setCursor(Qt::PointingHandCursor);
    m_note->setCursor(Qt::PointingHandCursor);
    m_note->setAutoFillBackground(true);
    QPalette white = m_note->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_note->setPalette(white);
    noteLayout->addWidget(m_noteLabel);
    // Both the panel and its label are watched, so a click anywhere on the note, the label
    // included, is caught.
    m_note->installEventFilter(this);
    m_noteLabel->installEventFilter(this);
}

bool FileListPane::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_note || watched == m_noteLabel) &&
        event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT NoteClicked();
        // Returning true consumes the release, so the watched widgets do not handle it further.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FileListPane::Add(const QStringList& names, const QSet<QString>& documentEntries) {
    // Add reuses the drop path by storing the names where a drop would leave them.
    m_dropTarget->DroppedFiles = names;
    AddDropped(documentEntries);
}

void FileListPane::AddDropped(const QSet<QString>& documentEntries) {
    AddingDialog::Context context;
    context.files = m_files;
    context.sort = m_sort;
    context.droppedFiles = m_dropTarget->DroppedFiles;
    context.documentEntries = documentEntries;
    context.libraryFolder = m_needs.libraryFolder;
    context.decoderFactory = m_needs.decoderFactory;
    context.messageBoxes = m_needs.messageBoxes;
    context.showUndecodableNames = m_needs.showUndecodableNames;
    // Shown over whichever window asked for it (the Add Files window, or the main one).
    QWidget* owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_window;
    AddingDialog adding(std::move(context), owner);
    // exec blocks until the dialog closes; the dialog gets the model in its context, and the
    // totals and the note are refreshed only after it returns.
    adding.exec();
    // Each add replaces the previously kept list of dropped paths.
    m_lastDropped = adding.Dropped();
    UpdateTotals();
}

void FileListPane::Paste() {
    QStringList names;
    GetClipboardFiles(names);
    if (!names.isEmpty())
        Add(names);
}

void FileListPane::UpdateTotals() {
    // The note shows only while the list is empty.
    m_note->setVisible(m_files->rowCount() == 0);
    Q_EMIT TotalsChanged(TotalsText(m_files->rowCount(), m_files->ComputeTotals()));
}

void FileListPane::ShowSortArrow() {
    m_view->SetSortArrow(m_sort.SortColumn, m_sort.SortDescending);
}

void FileListPane::SortByColumn(int column) {
    m_sort.ColumnClicked(column);
    ShowSortArrow();
    // Updates are off around the sort, so the view does not repaint until the reordered rows are
    // in place.
    m_view->setUpdatesEnabled(false);
    m_files->Sort(m_sort);
    m_view->setUpdatesEnabled(true);
}

void FileListPane::SelectionChanged(bool someSelected, bool someDeselected) {
    UpdateSelectionCommands();
    // A click on another row deselects the old one before selecting the new one, so a
    // report with both ends on the selection.
    if (someSelected) {
        qint64 bytes = 0;
        // Sizes are summed over every selected row, not only the newly selected ones; for example,
        // rows of 1000 and 3000 bytes give 4000.
        const QList<int> rows = m_view->SelectedRows();
        for (int row : rows)
            bytes += m_files->row(row).sizeBytes();
        Q_EMIT SelectionTextChanged(SelectionText(static_cast<int>(rows.size()), bytes));
    } else if (someDeselected) {
        Q_EMIT SelectionTextChanged(QString());
    }
}

void FileListPane::UpdateSelectionCommands() {
    const bool any = m_view->selectionModel()->hasSelection();
    Q_EMIT SelectionCommandsEnabled(any);
    // With nothing selected the selection text is cleared as well, which covers removals and
    // resets that report no deselection.
    if (!any)
        Q_EMIT SelectionTextChanged(QString());
}

QList<int> FileListPane::SelectedRows() const {
    return m_view->SelectedRows();
}

QList<int> FileListPane::SelectedRowsForCommand() {
    const QList<int> rows = m_view->SelectedRows();
    // An empty selection is reported through NoRowsForCommand, so callers need only check for an
    // empty result.
    if (rows.isEmpty())
        Q_EMIT NoRowsForCommand();
    return rows;
}

void FileListPane::RemoveSelected() {
    const QList<int> rows = SelectedRowsForCommand();
    if (rows.isEmpty())
        return;
    m_view->setUpdatesEnabled(false);
    m_files->RemoveRows(rows);
    m_view->setUpdatesEnabled(true);
    UpdateTotals();
}

void FileListPane::SelectAll() {
    m_view->selectAll();
}

void FileListPane::Clear() {
    if (m_files->rowCount() == 0)
        return;
    // Clearing is a select-all followed by a remove, so it takes the same path as Remove,
    // including the totals and the selection commands updated through rowsRemoved.
    SelectAll();
    RemoveSelected();
}

void FileListPane::PlaceNote() {
    m_note->adjustSize();
    const QRect list = m_view->geometry();
    // The view's rectangle is in its parent's coordinates; mapping it to the window matches the
    // note, which is a child of the window. Example: a 400x300 list at (10,20) with a 120x20 note
    // puts the note at (150,160).
    const QPoint topLeft = m_view->parentWidget()->mapTo(m_window, list.topLeft());
    m_note->move(topLeft.x() + list.width() / 2 - m_note->width() / 2,
                 topLeft.y() + list.height() / 2 - m_note->height() / 2);
    // Keeps the note above the view it is centred on.
    m_note->raise();
}

std::array<int, 4> FileListPane::ColumnWidths() const {
    std::array<int, 4> widths{};
    // Widths are read from the header in section order 0 to 3.
    for (int column = 0; column < 4; ++column)
        widths[static_cast<std::size_t>(column)] = m_view->header()->sectionSize(column);
    return widths;
}

void FileListPane::SetColumnWidths(const std::array<int, 4>& widths) {
    // Widths are applied in the same section order that ColumnWidths reports, so an array it
    // returned restores the columns as they were.
    for (int column = 0; column < 4; ++column)
        m_view->header()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
}
