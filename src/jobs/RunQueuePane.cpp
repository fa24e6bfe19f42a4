/*
 * Shows a run's files in a two-column list, with the name and either the state or a percent, and
 * passes Add, Remove, Move up, Move down and Skip to the attached RunMachine. Attach connects
 * FilesChanged to Refresh, which resizes and rewrites the rows from Records. Each refresh or
 * selection change sets the buttons from the chosen row's state in the run. Before Attach the list
 * is empty and the buttons stay disabled.
 */
#include "jobs/RunQueuePane.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QPushButton* MakeButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Each button starts disabled until EnableControls judges the chosen row.
    button->setEnabled(false);
    row->addWidget(button);
    return button;
}

QString OutcomeText(FileOutcome outcome) {
    switch (outcome) {
    case FileOutcome::Converted:
        return QStringLiteral("Converted");
    case FileOutcome::Failed:
        return QStringLiteral("Failed");
    case FileOutcome::Skipped:
        return QStringLiteral("Skipped");
    case FileOutcome::Stopped:
        return QStringLiteral("Stopped");
    case FileOutcome::Pending:
        break;
    }
    // StateText asks Running and Waiting first, so a Pending record reaches here only for a
    // taken-up file that the run does not report as running.
    return QStringLiteral("Starting");
}
} // namespace

RunQueuePane::RunQueuePane(int rows, bool canSkip, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl_Queue"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lw_Running"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The height fits exactly `rows` lines of font height plus 4 pixels, plus the frame above and
    // below. For example, 4 rows at 16 px with a 1 px frame give 82 px.
    m_list->setFixedHeight(rows * (fontMetrics().height() + 4) + 2 * m_list->frameWidth());
    column->addWidget(m_list);

    auto* row = new QHBoxLayout();
    m_addButton = MakeButton(this, row, "btn_AddFiles", QStringLiteral("Add files..."));
    m_removeButton = MakeButton(this, row, "btn_RemoveFile", QStringLiteral("Remove"));
    m_upButton = MakeButton(this, row, "btn_MoveUp", QStringLiteral("Move up"));
    m_downButton = MakeButton(this, row, "btn_MoveDown", QStringLiteral("Move down"));
    m_skipButton = MakeButton(this, row, "btn_Skip", QStringLiteral("Skip"));
    // EnableControls still sets its enabled state; while it is hidden it cannot be clicked.
    m_skipButton->setVisible(canSkip);
    m_addButton->setToolTip(QStringLiteral("Add files to the end of this run (or drop them here)"));
    m_removeButton->setToolTip(QStringLiteral("Take the chosen waiting file out of this run"));
    m_skipButton->setToolTip(
        QStringLiteral("Stop the chosen file and go on with the next one; it counts as skipped"));
    row->addStretch(1);
    column->addLayout(row);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &RunQueuePane::EnableControls);
    connect(m_addButton, &QPushButton::clicked, this, &RunQueuePane::AddRequested);
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        const int file = Chosen();
        // The same row is chosen again and now holds the file that followed. Removing the last row
        // chooses the new last row, and an emptied list passes -1, which chooses nothing.
        if (m_run && m_run->RemoveFile(file))
            Choose(std::min(file, m_run->FileCount() - 1));
    });
    connect(m_upButton, &QPushButton::clicked, this, [this] { MoveChosen(-1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { MoveChosen(1); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->Skip(Chosen());
    });
}

void RunQueuePane::Attach(RunMachine& run) {
    m_run = &run;
    connect(m_run, &RunMachine::FilesChanged, this, &RunQueuePane::Refresh);
    Refresh();
}

int RunQueuePane::Chosen() const {
    const QList<QTreeWidgetItem*> chosen = m_list->selectedItems();
    // Selection is single, so the first selected item is the chosen row; -1 when none is chosen,
    // which RunQueue::Waiting answers false, so Remove and Move refuse it.
    return chosen.isEmpty() ? -1 : m_list->indexOfTopLevelItem(chosen.constFirst());
}

void RunQueuePane::Choose(int file) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(file)) {
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }
    EnableControls();
}

void RunQueuePane::MoveChosen(int by) {
    const int file = Chosen();
    // MoveFile succeeds only when both rows are waiting, so moving the top waiting row up, or the
    // last row down, changes nothing. On success Choose follows the file to its new row.
    if (m_run && m_run->MoveFile(file, file + by))
        Choose(file + by);
}

QString RunQueuePane::StateText(int file) const {
    // Running and Waiting come before the record's outcome, so only files that are neither show
    // how they ended.
    if (m_run->Running(file))
        return QStringLiteral("Converting");
    if (m_run->Waiting(file))
        return QStringLiteral("Waiting");
    return OutcomeText(m_run->Records()[static_cast<std::size_t>(file)].outcome);
}

void RunQueuePane::Refresh() {
    if (!m_run)
        return;
    // Refilled in place: the chosen line stays chosen while files start and end.
    const std::vector<FileRecord>& records = m_run->Records();
    const int count = static_cast<int>(records.size());
    // Rows are trimmed from the end or appended, not rebuilt, so the selected item survives while
    // the count stays the same; after a Remove every row's text is rewritten because files shift
    // up.
    while (m_list->topLevelItemCount() > count)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    while (m_list->topLevelItemCount() < count) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int file = 0; file < count; ++file) {
        QTreeWidgetItem* item = m_list->topLevelItem(file);
        const RunFile& listed = records[static_cast<std::size_t>(file)].file;
        item->setText(0, listed.caption);
        item->setToolTip(0, listed.path);
        // This replaces any percent that ShowPercents wrote; its next call writes the percent
        // again.
        item->setText(1, StateText(file));
    }
    EnableControls();
}

void RunQueuePane::ShowPercents(const QList<RunningFile>& files) {
    for (const RunningFile& running : files)
        if (QTreeWidgetItem* item = m_list->topLevelItem(running.file);
            item && running.percent >= 0)
            item->setText(1, QString::number(running.percent) + QLatin1Char('%'));
}

void RunQueuePane::EnableControls() {
    // Adding needs only an attached run that has neither ended nor been stopped; nothing has to be
    // chosen.
    const bool open = m_run && !m_run->Ended() && !m_run->Cancelled();
    const int file = Chosen();
    const bool waiting = open && m_run->Waiting(file);
    m_addButton->setEnabled(open);
    m_removeButton->setEnabled(waiting);
    // The row above must be waiting too, so the first waiting file cannot move past taken-up ones.
    // For example, with Next() at 2, row 2 has Move up disabled.
    m_upButton->setEnabled(waiting && m_run->Waiting(file - 1));
    m_downButton->setEnabled(waiting && m_run->Waiting(file + 1));
    // Skip is offered only for a row the run reports as under way.
    m_skipButton->setEnabled(open && m_run->Running(file));
}
