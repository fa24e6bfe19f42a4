/*
 * Lays out the shared progress parts with a read amount and starts the verifier a moment after the
 * window appears. Each Progress signal becomes a bar value, a percent label and a read text.
 * Cancel only asks the verifier to stop, so the window still waits for its Finished signal, which
 * ends the step.
 */
#include "burn/VerifyingDialog.h"

#include "burn/BurnTexts.h"
#include "burn/DiscVerifier.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The burning window's size and rhythm: the two follow each other on screen.
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int StartDelayMs = 10;
constexpr int ProgressMaximum = 100;
} // namespace

VerifyingDialog::VerifyingDialog(QWidget* parent, DiscVerifier& verifier)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     QSize(ClientWidth, ClientHeight)),
      m_verifier(verifier) {
    setObjectName(QStringLiteral("frm_Verify"));
    setWindowTitle(QStringLiteral("Verifying..."));

    const ProgressParts parts = BuildProgress(
        this, BurnText::VerifyingLabel, QStringLiteral("lbl_Verify"), QStringLiteral("prg_Verify"),
        QStringLiteral("Read:"), QStringLiteral("lbl_Read"));
    m_captionLabel = parts.caption;
    m_percentLabel = parts.percent;
    m_progressBar = parts.bar;
    m_readLabel = parts.amount;
    m_elapsedLabel = parts.elapsed;
    m_cancelButton = parts.cancel;

    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &VerifyingDialog::StartVerifying);
    connect(&m_elapsedTimer, &QTimer::timeout, this, &VerifyingDialog::ShowElapsed);
    // Stop only raises the verifier's flag; the run then ends at its next step and sends Finished,
    // which closes the window.
    CancelWith(m_cancelButton, [this] { m_verifier.Stop(); });
    connect(&verifier, &DiscVerifier::Progress, this, &VerifyingDialog::VerifierProgress);
    connect(&verifier, &DiscVerifier::Finished, this, [this] { EndStep(); });
}

void VerifyingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_elapsedSeconds = 0;
    m_elapsedTimer.start();
    m_startTimer.start();
}

void VerifyingDialog::StartVerifying() {
    // The start timer repeats, so it is stopped before the verifier's thread is started once.
    m_startTimer.stop();
    m_verifier.Start();
}

void VerifyingDialog::ShowElapsed() {
    ++m_elapsedSeconds;
    m_elapsedLabel->setText(BurnElapsedText(m_elapsedSeconds));
}

void VerifyingDialog::VerifierProgress(const VerifyProgress& progress) {
    // The product is computed in 64 bits before dividing: 350 of 1000 bytes gives 35. A total of 0
    // gives 0 instead of a division by zero.
    const int percent =
        progress.bytesTotal > 0
            ? static_cast<int>(ProgressMaximum * progress.bytesDone / progress.bytesTotal)
            : 0;
    m_progressBar->setValue(qBound(0, percent, ProgressMaximum));
    // The label takes the bar's clamped value, so both always show the same number.
    m_percentLabel->setText(QString::number(m_progressBar->value()) + QLatin1Char('%'));
    m_readLabel->setText(ReadText(static_cast<double>(progress.bytesDone),
                               static_cast<double>(progress.bytesTotal)));
}
