/*
 * Shows the erase text with a minutes:seconds count and starts a fast erase through the burner a
 * moment after the window appears. eraseDone is called here only when the erase cannot start;
 * otherwise the burner's own done event ends the step.
 */
#include "burn/ErasingDialog.h"

#include "burn/BurnTexts.h"
#include "platform/DiscBurner.h"

#include <QLabel>
#include <utility>

namespace {
constexpr int ClientWidth = 348;
constexpr int ClientHeight = 68;
constexpr int StartDelayMs = 10;
} // namespace

ErasingDialog::ErasingDialog(QWidget* parent, DiscBurner& burner,
                             std::function<void(const QString&)> eraseDone)
    : BurnStepWindow(parent, Qt::Dialog | Qt::FramelessWindowHint,
                     QSize(ClientWidth, ClientHeight)),
      m_burner(burner), m_eraseDone(std::move(eraseDone)) {
    setObjectName(QStringLiteral("frm_Erase"));
    m_erasingLabel =
        AddFramedLabel(this, QStringLiteral("Erasing disc...  00:00"), QStringLiteral("pnl_Erase"));

    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &ErasingDialog::StartErase);
    // Each tick of the inherited elapsed timer adds one second to the count shown after the text.
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        ++m_elapsedSeconds;
        m_erasingLabel->setText(m_erasingText + EraseElapsedText(m_elapsedSeconds));
    });
}

void ErasingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The text and count are reset on every show, so a second erase starts again at 00:00.
    m_erasingText = BurnText::ErasingLabel;
    m_erasingLabel->setText(m_erasingText + QStringLiteral("00:00"));
    m_elapsedSeconds = 0;
    m_elapsedTimer.start();
    m_startTimer.start();
}

void ErasingDialog::StartErase() {
    // The start timer repeats, so it is stopped before the erase is started once.
    m_startTimer.stop();
    // An erase that cannot start sends no done event: it ends here, with the burner's reason.
    if (!m_burner.Erase(true, false))
        m_eraseDone(m_burner.LastErrorText().isEmpty()
                        ? QStringLiteral("The erase could not start.")
                        : m_burner.LastErrorText());
}
