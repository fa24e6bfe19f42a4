/*
 * Builds the burning window and runs one burn from it. Showing the window resets the elapsed count
 * and arms a one-shot timer, whose handler starts the burn on the burn disc window's burner.
 * Cancel and Esc ask that same burner to abort. A burn that is refused at once goes straight to
 * the burn disc window's done handler.
 */
#include "burn/unit_BurnProcess.h"

#include "burn/BurnTexts.h"
#include "burn/unit_Burn.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_BurnProcess* frm_BurnProcess = nullptr;

namespace {
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int StartDelayMs = 10;
} // namespace

Tfrm_BurnProcess::Tfrm_BurnProcess(QWidget* parent)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     QSize(ClientWidth, ClientHeight)) {
    setObjectName(QStringLiteral("frm_BurnProcess"));
    setWindowTitle(QStringLiteral("Burning..."));

    pnl_Main = new QWidget(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    // The caption is left empty here because FormShow writes the burning label each time the
    // window is shown.
    const ProgressParts parts = BuildProgress(
        pnl_Main, QString(), QStringLiteral("lbl_Burn"), QStringLiteral("prg_Extract"),
        QStringLiteral("Written:"), QStringLiteral("lbl_Written"));
    lbl_Burn = parts.caption;
    lbl_Percent = parts.percent;
    prg_Extract = parts.bar;
    lbl_Written = parts.amount;
    lbl_Elapsed = parts.elapsed;
    btn_Cancel = parts.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnl_Main);

    // A short delay, so the burn starts only after showEvent has returned and the window is up.
    tmr_Burn.setInterval(StartDelayMs);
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
    // Reset on every showing, so a second burn's time starts again from zero.
    m_elapsedSeconds = 0;
    tmr_Elapsed.start();
    tmr_Burn.start();
}

void Tfrm_BurnProcess::tmr_BurnTimer() {
    // Stopped first, so the burn is started once per showing.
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
    // Disabled at once, so a second click or Esc sends no further abort; the window stays until
    // the burn reports its end.
    btn_Cancel->setEnabled(false);
    frm_Burn->Burner->Abort();
}

void Tfrm_BurnProcess::reject() {
    if (btn_Cancel->isEnabled())
        btn_CancelClick();
}
