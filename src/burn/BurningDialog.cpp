/*
 * Shows a running burn in a small tool window that starts the burn itself and displays what its
 * owner passes in. On show it sets the caption, restarts the elapsed count and starts a 10 ms
 * timer that calls the burner's Burn once. Progress and the closing step arrive from the owner
 * through ShowProgress and ShowClosing. Cancel aborts the burner, and a burn that fails to start
 * is reported through the burnDone callback.
 */
#include "burn/BurningDialog.h"

#include "burn/BurnTexts.h"
#include "platform/DiscBurner.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int StartDelayMs = 10;
constexpr int ProgressMaximum = 100;
} // namespace

BurningDialog::BurningDialog(QWidget* parent, DiscBurner& burner,
                             std::function<void(const QString&)> burnDone)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     QSize(ClientWidth, ClientHeight)),
      m_burner(burner), m_burnDone(std::move(burnDone)) {
    setObjectName(QStringLiteral("frm_BurnProcess"));
    setWindowTitle(QStringLiteral("Burning..."));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnl_Main"));
    const ProgressParts parts = BuildProgress(
        panel, QString(), QStringLiteral("lbl_Burn"), QStringLiteral("prg_Extract"),
        QStringLiteral("Written:"), QStringLiteral("lbl_Written"));
    m_captionLabel = parts.caption;
    m_percentLabel = parts.percent;
    m_progressBar = parts.bar;
    m_writtenLabel = parts.amount;
    m_elapsedLabel = parts.elapsed;
    m_cancelButton = parts.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &BurningDialog::StartBurn);
    // Each tick adds one second to the count and shows it as hh:nn:ss.
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        ++m_elapsedSeconds;
        m_elapsedLabel->setText(BurnElapsedText(m_elapsedSeconds));
    });
    CancelWith(m_cancelButton, [this] { m_burner.Abort(); });
}

void BurningDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_captionLabel->setText(BurnText::BurningLabel);
    m_elapsedSeconds = 0;
    m_elapsedTimer.start();
    m_startTimer.start();
}

void BurningDialog::StartBurn() {
    // Stopped first so the burn starts only once per show.
    m_startTimer.stop();
    // A burn that cannot start sends no done event: it ends here, with the burner's reason.
    if (!m_burner.Burn())
        m_burnDone(m_burner.LastErrorText().isEmpty() ? QStringLiteral("The burn could not start.")
                                                      : m_burner.LastErrorText());
}

int BurningDialog::ShowProgress(float percent, double bytesWritten, double imageSize) {
    // Truncates, then clamps to 0..100: 99.7 gives 99 and 101.2 gives 100. The returned value is
    // exactly what the bar shows.
    m_progressBar->setValue(qBound(0, static_cast<int>(std::trunc(percent)), ProgressMaximum));
    const int position = m_progressBar->value();
    m_percentLabel->setText(QString::number(position) + QLatin1Char('%'));
    m_writtenLabel->setText(WrittenText(bytesWritten, imageSize));
    return position;
}

void BurningDialog::ShowClosing() {
    m_captionLabel->setText(BurnText::ClosingLabel);
    m_progressBar->setValue(ProgressMaximum);
    m_percentLabel->setText(QStringLiteral("100%"));
    // Once the track is closing, Cancel is no longer offered.
    m_cancelButton->setEnabled(false);
}
