#include "jobs/RunWindow.h"

#include "common/EndAnnouncement.h"
#include "common/LogPane.h"
#include "common/MessageBoxes.h"
#include "platform/DesktopServices.h"
#include "platform/FarmEncoder.h"
#include "platform/TaskbarProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int ButtonWidth = 75;
constexpr int MaxRunningRows = 8;
constexpr int ButtonHeight = 25;
constexpr int ButtonSpacing = 81;
constexpr int TopPanelHeight = 113;
constexpr int BottomPanelHeight = 55;
constexpr int ValueLabelX = 120;
constexpr int LabelGap = 8;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->resize(200, label->sizeHint().height());
    return label;
}

QLabel* MakeRightLabel(QWidget* parent, const char* name, int rightEdge, int y) {
    constexpr int Width = 160;
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
        return {"frm_Audio", QSize(478, 374), 468, 461, QMargins(2, 4, 2, 0), 228,
                "Saving audio..."};
    return {"frm_Video", QSize(494, 405), 483, 480, QMargins(4, 4, 4, 0), 244, "Saving video..."};
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 16, ButtonWidth, ButtonHeight);
    return button;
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

    pnl_Main = new QWidget(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    pnl_Main->setFixedHeight(TopPanelHeight);
    lbl_File = MakeLabel(pnl_Main, "lbl_File", QLatin1String(layout.fileCaption), 8, 12);
    lbl_File->resize(layout.rightEdge - 8 - 60, lbl_File->height());
    lbl_Percent = MakeRightLabel(pnl_Main, "lbl_Percent", layout.rightEdge, 12);
    lbl_Percent->setFixedWidth(56);
    lbl_Percent->move(layout.rightEdge - 56, 12);
    prg_Process = new QProgressBar(pnl_Main);
    prg_Process->setObjectName(QStringLiteral("prg_Process"));
    prg_Process->setGeometry(8, 36, layout.barWidth, 16);
    prg_Process->setRange(0, 100);
    prg_Process->setValue(0);
    prg_Process->setTextVisible(false);
    lbl_Elapsed = MakeLabel(pnl_Main, "lbl_Elapsed", QStringLiteral("Time elapsed:"), 8, 66);
    lbl_FPS = MakeRightLabel(pnl_Main, "lbl_FPS", layout.rightEdge, 66);
    // With several files the estimate is for all of them, and says so.
    lbl_Remaining =
        MakeLabel(pnl_Main, "lbl_Remaining",
                  m_launch.files.size() > 1 ? QStringLiteral("Time remaining (all files):")
                                            : QStringLiteral("Time remaining:"),
                  8, 88);
    const int valueX =
        std::max(ValueLabelX, lbl_Remaining->x() + lbl_Remaining->sizeHint().width() + LabelGap);
    lbl_ElapsedValue = MakeLabel(pnl_Main, "lbl_ElapsedValue", QString(), valueX, 66);
    lbl_RemainingValue = MakeLabel(pnl_Main, "lbl_RemainingValue", QString(), valueX, 88);
    column->addWidget(pnl_Main);

    const int atOnce =
        std::max(1, std::min(m_launch.filesAtOnce, static_cast<int>(m_launch.files.size())));
    lw_Running = new QTreeWidget(this);
    lw_Running->setObjectName(QStringLiteral("lw_Running"));
    lw_Running->setColumnCount(2);
    lw_Running->setHeaderHidden(true);
    lw_Running->setRootIsDecorated(false);
    lw_Running->setUniformRowHeights(true);
    lw_Running->setSelectionMode(QAbstractItemView::NoSelection);
    lw_Running->setFocusPolicy(Qt::NoFocus);
    lw_Running->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lw_Running->header()->setStretchLastSection(false);
    lw_Running->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lw_Running->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // One line per file at once, so the list scrolls only when a farm run has more files
    // under way than fit.
    const int rows = std::min(atOnce, MaxRunningRows);
    if (atOnce > rows)
        lw_Running->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int listHeight = rows * (fontMetrics().height() + 4) + 2 * lw_Running->frameWidth();
    lw_Running->setFixedHeight(listHeight);
    lw_Running->setVisible(atOnce > 1);

    log_Main = new LogPane(this);
    log_Main->setObjectName(QStringLiteral("log_Main"));
    log_Main->setFont(font());
    auto* logHolder = new QWidget(this);
    auto* logLayout = new QVBoxLayout(logHolder);
    logLayout->setContentsMargins(layout.logMargins);
    logLayout->addWidget(lw_Running);
    logLayout->addWidget(log_Main);
    column->addWidget(logHolder, 1);
    setFixedSize(layout.clientSize + QSize(0, atOnce > 1 ? listHeight + logLayout->spacing() : 0));

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(BottomPanelHeight);
    btn_Pause = MakeButton(Panel2, "btn_Pause", QStringLiteral("Pause"), layout.pauseX);
    btn_Stop =
        MakeButton(Panel2, "btn_Stop", QStringLiteral("Stop"), layout.pauseX + ButtonSpacing);
    btn_Close =
        MakeButton(Panel2, "btn_Close", QStringLiteral("Close"), layout.pauseX + 2 * ButtonSpacing);
    btn_Pause->setEnabled(false);
    btn_Stop->setEnabled(false);
    btn_Open = new QPushButton(QStringLiteral("Open output folder"), Panel2);
    btn_Open->setObjectName(QStringLiteral("btn_Open"));
    btn_Open->setGeometry(8, 16, btn_Open->sizeHint().width(), ButtonHeight);
    btn_Open->hide();
    column->addWidget(Panel2);

    if (!m_launch.farm.hosts.isEmpty())
        m_farm = std::make_unique<ParallelFarm>(m_launch.farm);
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
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(btn_Open, &QPushButton::clicked, this, &RunWindow::btn_OpenClick);
}

RunWindow::~RunWindow() = default;

void RunWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_run)
        return;
    log_Main->UseDarkColors(m_launch.darkTheme, m_launch.darkTextColor);
    RunSettings settings = m_launch.settings;
    settings.outputPath = str_OutputPath;
    settings.dropped = DroppedBeforeRun;
    std::vector<MediaEncoder*> encoders;
    for (const auto& encoder : m_encoders)
        encoders.push_back(encoder.get());
    m_run = std::make_unique<RunMachine>(encoders, *m_decoder, *this, m_launch.files,
                                         std::move(settings));
    m_run->SetPreparation(m_farm.get());
    connect(btn_Pause, &QPushButton::clicked, m_run.get(), &RunMachine::btn_PauseClick);
    connect(btn_Stop, &QPushButton::clicked, m_run.get(), &RunMachine::btn_StopClick);
    m_run->FormShow();
}

void RunWindow::closeEvent(QCloseEvent* event) {
    // The window cannot be closed while the run is under way.
    if (!btn_Close->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RunWindow::done(int result) {
    FormClose();
    QDialog::done(result);
}

void RunWindow::FormClose() {
    if (TaskbarProgress* taskbar = m_launch.services.taskbar) {
        taskbar->SetProgress(0, 100);
        taskbar->SetVisible(false);
    }
}

void RunWindow::reject() {
    if (btn_Close->isEnabled())
        QDialog::reject();
}

void RunWindow::AddLog(const QString& text, LogColor color, bool bold) {
    log_Main->AddLine(text, color, bold);
    if (m_launch.services.passLogLine)
        m_launch.services.passLogLine(text);
}

void RunWindow::SetCaption(const QString& text) {
    setWindowTitle(text);
}
void RunWindow::SetFileLabel(const QString& text) {
    lbl_File->setText(text);
}
void RunWindow::SetBarPosition(int percent) {
    prg_Process->setValue(percent);
}
void RunWindow::SetPercentText(const QString& text) {
    lbl_Percent->setText(text);
}
void RunWindow::SetSizeText(const QString& text) {
    lbl_FPS->setText(text);
}
void RunWindow::SetElapsedText(const QString& text) {
    lbl_ElapsedValue->setText(text);
}
void RunWindow::SetRemainingText(const QString& text) {
    lbl_RemainingValue->setText(text);
}
void RunWindow::SetPauseCaption(const QString& text) {
    btn_Pause->setText(text);
}

void RunWindow::EnableStopAndPause(bool enabled) {
    btn_Stop->setEnabled(enabled);
    btn_Pause->setEnabled(enabled);
}

void RunWindow::HideStopAndPause() {
    btn_Stop->hide();
    btn_Pause->hide();
}

void RunWindow::EnableClose(bool enabled) {
    btn_Close->setEnabled(enabled);
}

MessageBoxes::Answer RunWindow::AskOverwrite(const MessageBoxes::Question& question) {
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
    // A handful of lines (one per file at once), refilled in place.
    while (lw_Running->topLevelItemCount() > files.size())
        delete lw_Running->takeTopLevelItem(lw_Running->topLevelItemCount() - 1);
    while (lw_Running->topLevelItemCount() < files.size()) {
        auto* item = new QTreeWidgetItem(lw_Running);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < files.size(); ++i) {
        QTreeWidgetItem* item = lw_Running->topLevelItem(i);
        item->setText(0, files[i].name);
        item->setText(1, files[i].percent < 0
                             ? QString()
                             : QString::number(files[i].percent) + QLatin1Char('%'));
    }
}

void RunWindow::RunOver(const RunTally& tally) {
    const RunServices& services = m_launch.services;
    if (tally.converted > 0 && services.fileManager)
        btn_Open->show();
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

void RunWindow::KeepUnattendedLog(const QStringList& lines) {
    if (m_logKept)
        return;
    m_logKept = true;
    if (m_launch.services.saveUnattendedLog)
        m_launch.services.saveUnattendedLog(lines);
}

void RunWindow::SaveLogBeforeTheEnd() {
    if (!m_launch.settings.unattended || !m_run || m_logKept)
        return;
    // A log on standard output has had every line shown so far; the rest follows it.
    QStringList rest;
    for (const FileRecord& record : m_run->Records())
        for (std::size_t line = record.shown; line < record.block.size(); ++line)
            rest.append(record.block[line].text);
    rest.append(SummaryText(m_run->Tally()));
    if (m_launch.services.passLogLine)
        for (const QString& line : rest)
            m_launch.services.passLogLine(line);
    KeepUnattendedLog(m_run->LogLines() + rest);
}

void RunWindow::btn_OpenClick() {
    if (m_launch.services.fileManager && m_run)
        m_launch.services.fileManager->ShowItems(m_run->ConvertedOutputs());
}

void RunWindow::EndUnattended() {
    KeepUnattendedLog(m_run->LogLines());
    // The exit status tells the calling script whether every file was converted.
    QCoreApplication::exit(m_run->ExitStatus());
}
