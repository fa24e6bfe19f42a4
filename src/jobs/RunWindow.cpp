#include "jobs/RunWindow.h"

#include "app/unit_Main.h"
#include "cli/CommandLine.h"
#include "common/EndAnnouncement.h"
#include "common/LogPane.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"
#include "platform/DesktopServices.h"
#include "profiles/Catalogue.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonSpacing = 81;
constexpr int TopPanelHeight = 113;
constexpr int BottomPanelHeight = 55;
constexpr int MaxStallSeconds = 24 * 60 * 60; // a day; longer waits are none at all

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

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 16, ButtonWidth, ButtonHeight);
    return button;
}
} // namespace

RunWindow::RunWindow(Tfrm_Main* main, RunKind kind, const RunWindowLayout& layout)
    : QDialog(main), m_main(main), m_kind(kind) {
    setWindowTitle(QStringLiteral("Saving..."));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setFixedSize(layout.clientSize);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnl_Main = new QWidget(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    pnl_Main->setFixedHeight(TopPanelHeight);
    lbl_File = MakeLabel(pnl_Main, "lbl_File", layout.fileCaption, 8, 12);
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
    lbl_ElapsedValue = MakeLabel(pnl_Main, "lbl_ElapsedValue", QString(), 120, 66);
    lbl_FPS = MakeRightLabel(pnl_Main, "lbl_FPS", layout.rightEdge, 66);
    lbl_Remaining = MakeLabel(pnl_Main, "lbl_Remaining", QStringLiteral("Time remaining:"), 8, 88);
    lbl_RemainingValue = MakeLabel(pnl_Main, "lbl_RemainingValue", QString(), 120, 88);
    column->addWidget(pnl_Main);

    log_Main = new LogPane(this);
    log_Main->setObjectName(QStringLiteral("log_Main"));
    log_Main->setFont(font());
    auto* logHolder = new QWidget(this);
    auto* logLayout = new QVBoxLayout(logHolder);
    logLayout->setContentsMargins(layout.logMargins);
    logLayout->addWidget(log_Main);
    column->addWidget(logHolder, 1);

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

    const AppServices& services = main->Services();
    m_encoder = services.encoderFactory();
    // A hand-edited limit of 0 or less would stop every file at once: it means "as usual".
    if (main->int_StallSeconds > 0)
        m_encoder->SetStallLimit(qMin(main->int_StallSeconds, MaxStallSeconds) * 1000);
    m_decoder = services.decoderFactory();
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(btn_Open, &QPushButton::clicked, this, &RunWindow::btn_OpenClick);
}

RunWindow::~RunWindow() = default;

RunSettings RunWindow::TakeSettings() const {
    RunSettings settings;
    settings.kind = m_kind;
    settings.options = m_main->str_Options;
    settings.extension =
        m_kind == RunKind::Video
            ? QLatin1Char('.') + m_main->cb_VideoFormat->currentText().toLower()
            : Catalogue::AudioFormatExtension(m_main->cb_AudioFormat->currentIndex());
    settings.outputPath = str_OutputPath;
    settings.programFolder = m_main->Services().programFolder;
    settings.threads = Catalogue::ThreadCount(m_main->cb_Threads->currentText());
    settings.priorityPosition = m_main->cb_CPUUsage->currentIndex();
    settings.unattended = IsUnattended(m_main->Services().arguments);
    settings.dropped = DroppedBeforeRun;
    return settings;
}

void RunWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_run)
        return;
    const bool dark = m_main->Darktheme1->isChecked();
    log_Main->UseDarkColors(dark, m_main->btn_Convert->palette().color(QPalette::ButtonText));
    std::vector<RunFile> files;
    const FileListModel* list = m_main->Files();
    files.reserve(static_cast<std::size_t>(list->rowCount()));
    for (const FileRow& row : list->rows())
        files.push_back({row.caption, row.path(), m_main->OptionsFor(row.source)});
    m_run = std::make_unique<RunMachine>(*m_encoder, *m_decoder, *this, std::move(files),
                                         TakeSettings());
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
    if (m_main->prg_Win7) {
        m_main->prg_Win7->SetProgress(0, 100);
        m_main->prg_Win7->SetVisible(false);
    }
}

void RunWindow::reject() {
    if (btn_Close->isEnabled())
        QDialog::reject();
}

void RunWindow::AddLog(const QString& text, LogColor color, bool bold) {
    log_Main->AddLine(text, color, bold);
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
    return m_main->Services().messageBoxes->Ask(this, question);
}

void RunWindow::Beep() {
    m_main->Services().messageBoxes->Beep();
}
void RunWindow::ErrorBeep() {
    m_main->Services().messageBoxes->ErrorBeep();
}

void RunWindow::SetTaskbarVisible(bool visible) {
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetVisible(visible);
}

void RunWindow::SetTaskbarProgress(int position, int maximum) {
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetProgress(position, maximum);
}

void RunWindow::RunOver(const RunTally& tally) {
    const AppServices& services = m_main->Services();
    if (tally.converted > 0 && services.fileManager)
        btn_Open->show();
    // Unattended, the exit status and the log tell the one who started it.
    if (!IsUnattended(services.arguments))
        AnnounceEnd(this, services.notifications, SummaryText(tally));
}

void RunWindow::btn_OpenClick() {
    if (m_main->Services().fileManager && m_run)
        m_main->Services().fileManager->ShowItems(m_run->ConvertedOutputs());
}

void RunWindow::EndUnattended() {
    m_main->SaveUnattendedLog(m_run->LogLines());
    // The exit status tells the calling script whether every file was converted.
    QCoreApplication::exit(m_run->ExitStatus());
}
