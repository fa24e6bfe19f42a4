/*
 * A modal dialog that shows one conversion or audio extraction run and carries out the RunView
 * calls of the RunMachine that drives it. The constructor lays out the figures panel, either the
 * running-files list or the queue pane, the log and the buttons, and it creates the encoders and
 * the decoder. The first showEvent builds the RunMachine over them, connects Pause and Stop,
 * attaches the queue pane and the drop targets, starts the journal and calls Begin. Closing is
 * refused while Close is disabled. done() clears the taskbar and finishes the journal. An
 * unattended run keeps its log once and ends the application with the run's exit status.
 */
#include "jobs/RunWindow.h"

#include "common/DesktopOpen.h"
#include "common/EndAnnouncement.h"
#include "common/LogPane.h"
#include "common/MessageBoxes.h"
#include "common/ProgramIdentity.h"
#include "filelist/FileListView.h"
#include "jobs/RunJournalWriter.h"
#include "jobs/RunQueuePane.h"
#include "platform/DesktopServices.h"
#include "platform/FarmEncoder.h"
#include "platform/TaskbarProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int ButtonWidth = 75;
// Caps the running list's height at eight lines. With more files at once, the list scrolls instead
// of growing.
constexpr int MaxRunningRows = 8;
constexpr int QueueRows = 6;
constexpr int ButtonHeight = 25;
// One button width of 75 plus a 6 px gap.
constexpr int ButtonSpacing = 81;
constexpr int TopPanelHeight = 113;
constexpr int BottomPanelHeight = 55;
constexpr int ValueLabelX = 120;
constexpr int LabelGap = 8;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    // Every label gets a fixed width of 200 px and the height of its own hint; callers widen it
    // where they need to.
    label->resize(200, label->sizeHint().height());
    return label;
}

QLabel* MakeRightLabel(QWidget* parent, const char* name, int rightEdge, int y) {
    constexpr int Width = 160;
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label's right edge sits at rightEdge, so right-aligned text ends flush with the progress
    // bar's side.
    label->setGeometry(rightEdge - Width, y, Width, label->sizeHint().height());
    return label;
}

// What differs between the conversion and the extraction window.
struct KindLayout {
    const char* objectName;
    QSize clientSize;
    int rightEdge; // of the percent and size labels
    int barWidth;
    QMargins logMargins;
    int pauseX; // Stop and Close follow 81 px apart
    const char* fileCaption;
};

KindLayout LayoutOf(RunKind kind) {
    if (kind == RunKind::Audio)
        return {"frm_Audio", QSize(478, 374),  468, 461, QMargins(2, 4, 2, 0),
                228,         "Saving audio..."};
    return {"frm_Video", QSize(494, 405), 483, 480, QMargins(4, 4, 4, 0), 244, "Saving video..."};
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 16, ButtonWidth, ButtonHeight);
    return button;
}

QTreeWidget* MakeRunningList(QWidget* parent, int atOnce) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lw_Running"));
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // One line per file at once, so the list scrolls only when a farm run has more files
    // under way than fit.
    const int rows = std::min(atOnce, MaxRunningRows);
    if (atOnce > rows)
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each row takes the font height plus 4. With a 16 px font and three files at once, the list
    // is 60 px plus both frame widths.
    const int listHeight = rows * (parent->fontMetrics().height() + 4) + 2 * list->frameWidth();
    list->setFixedHeight(listHeight);
    // With a single file at once the list stays hidden, and the constructor then adds no height
    // for it.
    list->setVisible(atOnce > 1);

    return list;
}
} // namespace

RunWindow::RunWindow(QWidget* owner, RunKind kind, RunLaunch launch)
    : QDialog(owner), m_launch(std::move(launch)) {
    const KindLayout layout = LayoutOf(kind);
    setObjectName(QLatin1String(layout.objectName));
    m_launch.settings.kind = kind;
    setWindowTitle(QStringLiteral("Saving..."));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* figures = new QWidget(this);
    figures->setObjectName(QStringLiteral("pnl_Main"));
    figures->setFixedHeight(TopPanelHeight);
    m_fileLabel = MakeLabel(figures, "lbl_File", QLatin1String(layout.fileCaption), 8, 12);
    // Leaves 60 px to the right of the file caption for the percent label.
    m_fileLabel->resize(layout.rightEdge - 8 - 60, m_fileLabel->height());
    m_percentLabel = MakeRightLabel(figures, "lbl_Percent", layout.rightEdge, 12);
    m_percentLabel->setFixedWidth(56);
    m_percentLabel->move(layout.rightEdge - 56, 12);
    m_progressBar = new QProgressBar(figures);
    m_progressBar->setObjectName(QStringLiteral("prg_Process"));
    m_progressBar->setGeometry(8, 36, layout.barWidth, 16);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    MakeLabel(figures, "lbl_Elapsed", QStringLiteral("Time elapsed:"), 8, 66);
    m_sizeLabel = MakeRightLabel(figures, "lbl_FPS", layout.rightEdge, 66);
    // With several files the estimate is for all of them, and says so; so does a run whose
    // list can grow.
    const bool queue = m_launch.services.acceptFiles && !m_launch.settings.unattended;
    QLabel* remainingCaption =
        MakeLabel(figures, "lbl_Remaining",
                  m_launch.files.size() > 1 || queue ? QStringLiteral("Time remaining (all files):")
                                                     : QStringLiteral("Time remaining:"),
                  8, 88);
    // The value labels start at x 120 unless the caption reaches further. A caption 170 px wide at
    // x 8 moves them to 186.
    const int valueX = std::max(ValueLabelX, remainingCaption->x() +
                                                 remainingCaption->sizeHint().width() + LabelGap);
    m_elapsedLabel = MakeLabel(figures, "lbl_ElapsedValue", QString(), valueX, 66);
    m_remainingLabel = MakeLabel(figures, "lbl_RemainingValue", QString(), valueX, 88);
    column->addWidget(figures);

    // Clamped to between 1 and the number of files: four at once over two files gives 2, and an
    // empty file list gives 1.
    const int atOnce =
        std::max(1, std::min(m_launch.filesAtOnce, static_cast<int>(m_launch.files.size())));
    int listHeight = 0;
    if (queue) {
        // Skipping is offered only without farm hosts.
        m_queuePane = new RunQueuePane(QueueRows, m_launch.farm.hosts.isEmpty(), this);
        listHeight = m_queuePane->sizeHint().height();
    } else {
        m_runningList = MakeRunningList(this, atOnce);
        // maximumHeight returns the fixed height that MakeRunningList set.
        listHeight = atOnce > 1 ? m_runningList->maximumHeight() : 0;
    }

    m_logPane = new LogPane(this);
    m_logPane->setObjectName(QStringLiteral("log_Main"));
    m_logPane->setFont(font());
    auto* logHolder = new QWidget(this);
    auto* logLayout = new QVBoxLayout(logHolder);
    logLayout->setContentsMargins(layout.logMargins);
    if (m_queuePane)
        logLayout->addWidget(m_queuePane);
    else
        logLayout->addWidget(m_runningList);
    logLayout->addWidget(m_logPane);
    column->addWidget(logHolder, 1);
    // The dialog grows by the list's height plus the layout's spacing between list and log, and
    // only when a list is shown.
    setFixedSize(layout.clientSize +
                 QSize(0, listHeight > 0 ? listHeight + logLayout->spacing() : 0));

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("Panel2"));
    buttons->setFixedHeight(BottomPanelHeight);
    m_pauseButton = MakeButton(buttons, "btn_Pause", QStringLiteral("Pause"), layout.pauseX);
    m_stopButton =
        MakeButton(buttons, "btn_Stop", QStringLiteral("Stop"), layout.pauseX + ButtonSpacing);
    m_closeButton = MakeButton(buttons, "btn_Close", QStringLiteral("Close"),
                               layout.pauseX + 2 * ButtonSpacing);
    // Pause and Stop stay disabled until the machine enables them through EnableStopAndPause.
    m_pauseButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    m_openFolderButton = new QPushButton(QStringLiteral("Open output folder"), buttons);
    m_openFolderButton->setObjectName(QStringLiteral("btn_Open"));
    m_openFolderButton->setGeometry(8, 16, m_openFolderButton->sizeHint().width(), ButtonHeight);
    // Hidden until RunOver sees at least one converted file and a file manager to show it.
    m_openFolderButton->hide();
    column->addWidget(buttons);

    if (!m_launch.farm.hosts.isEmpty())
        m_farm = std::make_unique<ParallelFarm>(m_launch.farm);
    // With a farm, every slot gets a FarmEncoder over the one shared farm. The stall limit applies
    // only to encoders from the factory.
    for (int i = 0; i < atOnce; ++i) {
        if (m_farm) {
            m_encoders.push_back(std::make_unique<FarmEncoder>(*m_farm));
            continue;
        }
        m_encoders.push_back(m_launch.services.encoderFactory());
        if (m_launch.stallLimitMs > 0)
            m_encoders.back()->SetStallLimit(m_launch.stallLimitMs);
    }
    m_decoder = m_launch.services.decoderFactory();
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_openFolderButton, &QPushButton::clicked, this, &RunWindow::OpenOutputFolder);
}

RunWindow::~RunWindow() {
    // An unattended run that could not begin ends the program without closing its window.
    if (m_journal && m_run && m_run->Ended())
        m_journal->Finish();
}

// Show events can come more than once. The m_run check builds and begins the run only on the first
// one.
void RunWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_run)
        return;
    m_logPane->UseDarkColors(m_launch.darkTheme, m_launch.darkTextColor);
    RunSettings settings = m_launch.settings;
    // The output folder and the dropped files are set on the window before it is shown, so they
    // are folded into the settings here.
    settings.outputPath = m_outputFolder;
    settings.dropped = m_droppedBeforeRun;
    // A copy for the journal, because settings is moved into the machine below.
    const RunSettings journalSettings = settings;
    std::vector<MediaEncoder*> encoders;
    for (const auto& encoder : m_encoders)
        encoders.push_back(encoder.get());
    // The machine gets raw encoder and decoder pointers. m_run is declared after m_encoders and
    // m_decoder, so it is destroyed before them.
    m_run = std::make_unique<RunMachine>(encoders, *m_decoder, *this, m_launch.files,
                                         std::move(settings));
    m_run->SetPreparation(m_farm.get());
    m_run->SetOpeningLines(m_launch.openingLines);
    connect(m_pauseButton, &QPushButton::clicked, m_run.get(), &RunMachine::PauseOrResume);
    connect(m_stopButton, &QPushButton::clicked, m_run.get(), &RunMachine::Stop);
    if (m_queuePane) {
        m_queuePane->Attach(*m_run);
        // Qt calls slots in connection order, so the list refreshes after RunMachine::Stop has
        // run, and the journal's Stopping, connected in StartJournal, comes last.
        connect(m_stopButton, &QPushButton::clicked, m_queuePane, &RunQueuePane::Refresh);
        connect(m_queuePane, &RunQueuePane::AddRequested, this, [this] { AddFiles({}); });
        // Files dropped anywhere on the window, the log and the list included.
        for (QWidget* target : {static_cast<QWidget*>(this), m_logPane->viewport()}) {
            auto* drop = new DropTarget(target);
            // The lambda captures drop to read the files of that particular target.
            connect(drop, &DropTarget::Dropped, this,
                    [this, drop] { AddFiles(drop->DroppedFiles); });
        }
    }
    // The journal writer is attached to the run before Begin, so it is in place from the run's
    // start.
    StartJournal(journalSettings);
    m_run->Begin();
}

// Uses a resumed run's journal if the launch holds one; otherwise it creates one in journalFolder.
// An empty folder means no journal. If creation fails, a warning is given and the run goes on
// without a journal.
void RunWindow::StartJournal(const RunSettings& settings) {
    // Whoever started the run learns of it too, where the log does not reach them.
    const auto warn = [this](const QString& line) {
        AddLog(line, LogColor::Maroon, false);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    // The move leaves m_launch.journal empty, so the held journal then lives only in the writer.
    std::shared_ptr<HeldJournal> held = std::move(m_launch.journal);
    if (!held) {
        if (m_launch.services.journalFolder.isEmpty())
            return;
        QString error;
        held = HeldJournal::Create(m_launch.services.journalFolder, &error);
        if (!held) {
            warn(QStringLiteral("The run's journal cannot be started: %1. Should the program end "
                                "before the run, the run cannot be continued.")
                     .arg(error));
            return;
        }
    }
    RunJournal base;
    base.program = ProgramNameAndVersion();
    base.started = m_launch.started.isValid() ? m_launch.started : QDateTime::currentDateTime();
    base.settings = settings;
    base.filesAtOnce = m_launch.filesAtOnce;
    base.stallLimitMs = m_launch.stallLimitMs;
    base.farm = !m_launch.farm.hosts.isEmpty();
    m_journal = std::make_unique<RunJournalWriter>(std::move(held), std::move(base), *m_run, warn);
    connect(m_stopButton, &QPushButton::clicked, m_journal.get(), &RunJournalWriter::Stopping);
}

void RunWindow::KeepJournalForLater() {
    if (m_journal)
        m_journal->KeepForLater();
}

// The Close button's enabled state is the single record of whether the run allows closing; the
// machine sets it through EnableClose.
bool RunWindow::CanClose() const {
    // The Stop button's enabled state tells in the same way whether Stop can be pressed.
    return m_closeButton->isEnabled();
}

bool RunWindow::CanStop() const {
    return m_stopButton->isEnabled();
}

void RunWindow::closeEvent(QCloseEvent* event) {
    // The window cannot be closed while the run is under way.
    if (!CanClose()) {
        // Ignoring the event keeps the dialog open; the title bar's close does nothing until Close
        // is enabled.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RunWindow::done(int result) {
    ClearTaskbar();
    // The run is over, or never started: nothing is left to continue (unless the program is
    // ending for the system, which keeps the journal).
    if (m_journal)
        m_journal->Finish();
    QDialog::done(result);
}

// The progress is reset to zero before the taskbar button is hidden, so a later run does not start
// from the old position.
void RunWindow::ClearTaskbar() {
    if (TaskbarProgress* taskbar = m_launch.services.taskbar) {
        taskbar->SetProgress(0, 100);
        taskbar->SetVisible(false);
    }
}

void RunWindow::AddFiles(QStringList names) {
    const RunServices& services = m_launch.services;
    // Files are taken only while the run lives, has neither ended nor been cancelled, and the
    // launch accepts files.
    if (!m_run || m_run->Ended() || m_run->Cancelled() || !services.acceptFiles)
        return;
    // Choosing and probing take their time: a run whose last file ends meanwhile waits for
    // the files, so they are converted too.
    m_run->HoldEnd(true);
    if (names.isEmpty())
        names = services.pickFiles
                    ? services.pickFiles(this)
                    : QFileDialog::getOpenFileNames(this, QStringLiteral("Add files to the run"));
    // The sources already in the run's records, so acceptFiles leaves out duplicates.
    QSet<QString> listed;
    for (const FileRecord& record : m_run->Records())
        listed.insert(record.file.path);
    if (!names.isEmpty()) {
        std::vector<RunFile> files = services.acceptFiles(this, names, listed);
        if (!files.empty())
            m_run->AddFiles(std::move(files));
    }
    // No return lies between the two HoldEnd calls, so every call that takes the hold also
    // releases it.
    m_run->HoldEnd(false);
}

void RunWindow::reject() {
    // Esc and other rejects are ignored while the run is under way.
    if (CanClose())
        QDialog::reject();
}

void RunWindow::AddLog(const QString& text, LogColor color, bool bold) {
    m_logPane->AddLine(text, color, bold);
    // Every log line is also handed to passLogLine when one is set, such as a log on standard
    // output.
    if (m_launch.services.passLogLine)
        m_launch.services.passLogLine(text);
}

void RunWindow::SetCaption(const QString& text) {
    setWindowTitle(text);
}
void RunWindow::SetFileLabel(const QString& text) {
    m_fileLabel->setText(text);
}
void RunWindow::SetBarPosition(int percent) {
    m_progressBar->setValue(percent);
}
void RunWindow::SetPercentText(const QString& text) {
    m_percentLabel->setText(text);
}
void RunWindow::SetSizeText(const QString& text) {
    m_sizeLabel->setText(text);
}
void RunWindow::SetElapsedText(const QString& text) {
    m_elapsedLabel->setText(text);
}
void RunWindow::SetRemainingText(const QString& text) {
    m_remainingLabel->setText(text);
}
void RunWindow::SetPauseCaption(const QString& text) {
    m_pauseButton->setText(text);
}

// Stop and Pause are always enabled and disabled together.
void RunWindow::EnableStopAndPause(bool enabled) {
    m_stopButton->setEnabled(enabled);
    m_pauseButton->setEnabled(enabled);
}

void RunWindow::HideStopAndPause() {
    m_stopButton->hide();
    m_pauseButton->hide();
}

void RunWindow::EnableClose(bool enabled) {
    m_closeButton->setEnabled(enabled);
}

MessageBoxes::Answer RunWindow::AskOverwrite(const MessageBoxes::Question& question) {
    // messageBoxes is used without a null check here and in both beeps, so a launch must set it.
    return m_launch.services.messageBoxes->Ask(this, question);
}

void RunWindow::Beep() {
    m_launch.services.messageBoxes->Beep();
}
void RunWindow::ErrorBeep() {
    m_launch.services.messageBoxes->ErrorBeep();
}

void RunWindow::SetTaskbarVisible(bool visible) {
    if (m_launch.services.taskbar)
        m_launch.services.taskbar->SetVisible(visible);
}

void RunWindow::SetTaskbarProgress(int position, int maximum) {
    if (m_launch.services.taskbar)
        m_launch.services.taskbar->SetProgress(position, maximum);
}

void RunWindow::SetRunningFiles(const QList<RunningFile>& files) {
    // The queue pane shows the percents against its own rows.
    if (m_queuePane) {
        m_queuePane->ShowPercents(files);
        return;
    }
    // A handful of lines (one per file at once), refilled in place.
    while (m_runningList->topLevelItemCount() > files.size())
        delete m_runningList->takeTopLevelItem(m_runningList->topLevelItemCount() - 1);
    while (m_runningList->topLevelItemCount() < files.size()) {
        auto* item = new QTreeWidgetItem(m_runningList);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < files.size(); ++i) {
        QTreeWidgetItem* item = m_runningList->topLevelItem(i);
        item->setText(0, files[i].name);
        // A negative percent leaves the column blank.
        item->setText(1, files[i].percent < 0
                             ? QString()
                             : QString::number(files[i].percent) + QLatin1Char('%'));
    }
}

void RunWindow::RunOver(const RunTally& tally) {
    if (m_queuePane)
        m_queuePane->Refresh();
    const RunServices& services = m_launch.services;
    // Offered only when at least one file was converted and a file manager exists to show it.
    if (tally.converted > 0 && services.fileManager)
        m_openFolderButton->show();
    // Unattended, the exit status and the log tell the one who started it.
    if (!m_launch.settings.unattended) {
        AnnounceEnd(this, services.notifications, SummaryText(tally));
        return;
    }
    // Nobody presses Stop in an unattended run: the system is ending the program, which
    // ends once this window closes. The log is kept now, as the end of a whole run keeps it.
    if (m_run && m_run->Cancelled())
        KeepUnattendedLog(m_run->LogLines());
}

// m_logKept is set before saving, so later calls from RunOver, EndUnattended or
// SaveLogBeforeTheEnd do not save the log a second time.
void RunWindow::KeepUnattendedLog(const QStringList& lines) {
    if (m_logKept)
        return;
    m_logKept = true;
    if (m_launch.services.saveUnattendedLog)
        m_launch.services.saveUnattendedLog(lines);
}

// Applies only to an unattended run whose log has not yet been kept.
void RunWindow::SaveLogBeforeTheEnd() {
    if (!m_launch.settings.unattended || !m_run || m_logKept)
        return;
    // A log on standard output has had every line shown so far; the rest follows it.
    QStringList rest = m_run->UnshownLogLines();
    rest.append(SummaryText(m_run->Tally()));
    if (m_launch.services.passLogLine)
        for (const QString& line : rest)
            m_launch.services.passLogLine(line);
    // The kept log is the lines so far with the unshown lines and the summary appended.
    KeepUnattendedLog(m_run->LogLines() + rest);
}

void RunWindow::OpenOutputFolder() {
    if (!m_launch.services.fileManager || !m_run)
        return;
    // The answer may come after this window has closed: the message then has no owner.
    const QPointer<RunWindow> window = this;
    MessageBoxes* boxes = m_launch.services.messageBoxes;
    m_launch.services.fileManager->ShowItems(
        m_run->ConvertedOutputs(), [window, boxes](const QString& folder) {
            if (boxes)
                boxes->Show(window, NoProgramToOpenText(QUrl::fromLocalFile(folder)),
                            QStringLiteral("Warning"), MessageBoxes::Icon::Warning);
        });
}

void RunWindow::EndUnattended() {
    // The log is kept before exit is called, because exit ends the event loop with the run's
    // status.
    KeepUnattendedLog(m_run->LogLines());
    // The exit status tells the calling script whether every file was converted.
    QCoreApplication::exit(m_run->ExitStatus());
}
