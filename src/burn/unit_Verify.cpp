/*
 * Builds the verifying window on a DiscVerifier that the caller provides and that the window keeps
 * by reference, so the verifier must outlive the window. Showing the window resets the elapsed
 * count and arms a one-shot timer that starts the verifier. The verifier's progress signal fills
 * the bar, the percent and the read labels, and its finished signal sets bool_Done. Cancel and Esc
 * each call Stop once.
 */
#include "burn/unit_Verify.h"

#include "burn/BurnTexts.h"
#include "burn/DiscVerifier.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

Tfrm_Verify* frm_Verify = nullptr;

namespace {
// The burning window's size and rhythm: the two follow each other on screen.
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int StartDelayMs = 10;
constexpr int ProgressMaximum = 100;
} // namespace

Tfrm_Verify::Tfrm_Verify(QWidget* parent, DiscVerifier& verifier)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     QSize(ClientWidth, ClientHeight)),
      m_verifier(verifier) {
    setObjectName(QStringLiteral("frm_Verify"));
    setWindowTitle(QStringLiteral("Verifying..."));

    // Unlike the burning window's caption, this one is fixed here, because showEvent does not
    // rewrite it.
    const ProgressParts parts = BuildProgress(
        this, BurnText::VerifyingLabel, QStringLiteral("lbl_Verify"), QStringLiteral("prg_Verify"),
        QStringLiteral("Read:"), QStringLiteral("lbl_Read"));
    lbl_Verify = parts.caption;
    lbl_Percent = parts.percent;
    prg_Verify = parts.bar;
    lbl_Read = parts.amount;
    lbl_Elapsed = parts.elapsed;
    btn_Cancel = parts.cancel;

    tmr_Verify.setInterval(StartDelayMs);
    connect(&tmr_Verify, &QTimer::timeout, this, &Tfrm_Verify::tmr_VerifyTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &Tfrm_Verify::tmr_ElapsedTimer);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Verify::btn_CancelClick);
    connect(&verifier, &DiscVerifier::Progress, this, &Tfrm_Verify::VerifierProgress);
    connect(&verifier, &DiscVerifier::Finished, this, [this] { bool_Done = true; });
    Timer1.start();
}

void Tfrm_Verify::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_elapsedSeconds = 0;
    tmr_Elapsed.start();
    tmr_Verify.start();
}

void Tfrm_Verify::tmr_VerifyTimer() {
    // Stopped first, so the comparison starts once per showing.
    tmr_Verify.stop();
    m_verifier.Start();
}

void Tfrm_Verify::tmr_ElapsedTimer() {
    ++m_elapsedSeconds;
    lbl_Elapsed->setText(BurnElapsedText(m_elapsedSeconds));
}

void Tfrm_Verify::VerifierProgress(const VerifyProgress& progress) {
    // The share in whole percent: 350 of 700 bytes done gives 100 * 350 / 700 = 50. A total of 0
    // shows 0 instead of dividing by zero.
    const int percent =
        progress.bytesTotal > 0
            ? static_cast<int>(ProgressMaximum * progress.bytesDone / progress.bytesTotal)
            : 0;
    // Clamped, so a done count above the total shows 100 and no more.
    prg_Verify->setValue(qBound(0, percent, ProgressMaximum));
    // Read back from the bar, so the text and the bar always show the same number.
    lbl_Percent->setText(QString::number(prg_Verify->value()) + QLatin1Char('%'));
    lbl_Read->setText(ReadText(static_cast<double>(progress.bytesDone),
                               static_cast<double>(progress.bytesTotal)));
}

void Tfrm_Verify::btn_CancelClick() {
    btn_Cancel->setEnabled(false);
    m_verifier.Stop();
}

void Tfrm_Verify::reject() {
    if (btn_Cancel->isEnabled())
        btn_CancelClick();
}
