#include "burn/unit_BurnProcess.h"

#include "burn/BurnTexts.h"
#include "burn/unit_Burn.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_BurnProcess* frm_BurnProcess = nullptr;

namespace {
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int BarWidth = 336;
constexpr int BarHeight = 16;
constexpr int StartDelayMs = 10;
constexpr int WatchIntervalMs = 100;
constexpr int SecondMs = 1000;
} // namespace

Tfrm_BurnProcess::Tfrm_BurnProcess(QWidget* parent)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frm_BurnProcess"));
    setWindowTitle(QStringLiteral("Burning..."));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    pnl_Main = new QWidget(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    lbl_Burn = new QLabel(pnl_Main);
    lbl_Burn->setObjectName(QStringLiteral("lbl_Burn"));
    lbl_Percent = new QLabel(QStringLiteral("0%"), pnl_Main);
    lbl_Percent->setObjectName(QStringLiteral("lbl_Percent"));
    lbl_Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prg_Extract = new QProgressBar(pnl_Main);
    prg_Extract->setObjectName(QStringLiteral("prg_Extract"));
    prg_Extract->setRange(0, 100);
    prg_Extract->setValue(0);
    prg_Extract->setTextVisible(false);
    prg_Extract->setFixedSize(BarWidth, BarHeight);
    lbl_Written = new QLabel(QStringLiteral("Written:"), pnl_Main);
    lbl_Written->setObjectName(QStringLiteral("lbl_Written"));
    lbl_Elapsed = new QLabel(QStringLiteral("00:00"), pnl_Main);
    lbl_Elapsed->setObjectName(QStringLiteral("lbl_Elapsed"));
    lbl_Elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), pnl_Main);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));

    auto* grid = new QGridLayout(pnl_Main);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(lbl_Burn, 0, 0);
    grid->addWidget(lbl_Percent, 0, 1);
    grid->addWidget(prg_Extract, 1, 0, 1, 2);
    grid->addWidget(lbl_Written, 2, 0);
    grid->addWidget(lbl_Elapsed, 2, 1);
    grid->addWidget(btn_Cancel, 3, 0, 1, 2, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnl_Main);

    Timer1.setInterval(WatchIntervalMs);
    tmr_Burn.setInterval(StartDelayMs);
    tmr_Elapsed.setInterval(SecondMs);
    connect(&Timer1, &QTimer::timeout, this, &BurnStepWindow::Timer1Timer);
    connect(&tmr_Burn, &QTimer::timeout, this, &Tfrm_BurnProcess::tmr_BurnTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &Tfrm_BurnProcess::tmr_ElapsedTimer);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_BurnProcess::btn_CancelClick);
    Timer1.start();
}

void Tfrm_BurnProcess::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_BurnProcess::FormShow() {
    lbl_Burn->setText(BurnText::BurningLabel);
    m_elapsedSeconds = 0;
    tmr_Elapsed.start();
    tmr_Burn.start();
}

void Tfrm_BurnProcess::tmr_BurnTimer() {
    tmr_Burn.stop();
    DiscBurner& burner = *frm_Burn->Burner;
    // A burn that cannot start sends no done event: it ends here, with the burner's reason.
    if (!burner.Burn())
        frm_Burn->BurnerBurnDone(burner.LastErrorText().isEmpty()
                                     ? QStringLiteral("The burn could not start.")
                                     : burner.LastErrorText());
}

void Tfrm_BurnProcess::tmr_ElapsedTimer() {
    ++m_elapsedSeconds;
    lbl_Elapsed->setText(BurnElapsedText(m_elapsedSeconds));
}

void Tfrm_BurnProcess::btn_CancelClick() {
    btn_Cancel->setEnabled(false);
    frm_Burn->Burner->Abort();
}

void Tfrm_BurnProcess::reject() {
    if (btn_Cancel->isEnabled())
        btn_CancelClick();
}
