/*
 * Builds the borderless erasing window and runs one erase from it. Showing it resets the elapsed
 * count and the label, then a one-shot timer starts the erase on the burn disc window's burner.
 * Each elapsed tick rebuilds the label from the kept prefix plus the time. An erase that refuses
 * to start is passed straight to the burn disc window's done handler.
 */
#include "burn/unit_Erase.h"

#include "burn/BurnTexts.h"
#include "burn/unit_Burn.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_Erase* frm_Erase = nullptr;

namespace {
constexpr int ClientWidth = 348;
constexpr int ClientHeight = 68;
constexpr int FrameWidth = 2;
constexpr int StartDelayMs = 10;
} // namespace

Tfrm_Erase::Tfrm_Erase(QWidget* parent)
    : BurnStepWindow(parent, Qt::Dialog | Qt::FramelessWindowHint,
                     QSize(ClientWidth, ClientHeight)) {
    setObjectName(QStringLiteral("frm_Erase"));
    setStyleSheet(QStringLiteral("QDialog { background: rgb(230, 230, 230); }"));

    pnl_Erase = new QLabel(QStringLiteral("Erasing disc...  00:00"), this);
    pnl_Erase->setObjectName(QStringLiteral("pnl_Erase"));
    pnl_Erase->setAlignment(Qt::AlignCenter);
    pnl_Erase->setStyleSheet(QStringLiteral("background: white; color: black;"));
    auto* layout = new QVBoxLayout(this);
    // The 2-pixel margins let the grey dialog background show as a frame round the white label,
    // since the window has no frame of its own.
    layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    layout->addWidget(pnl_Erase);

    tmr_Erase.setInterval(StartDelayMs);
    connect(&tmr_Erase, &QTimer::timeout, this, &Tfrm_Erase::tmr_EraseTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &Tfrm_Erase::tmr_ElapsedTimer);
    Timer1.start();
}

void Tfrm_Erase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_Erase::FormShow() {
    // Kept in a field so every tick can rebuild the label from the same prefix.
    str_Erasing = BurnText::ErasingLabel;
    pnl_Erase->setText(str_Erasing + QStringLiteral("00:00"));
    m_elapsedSeconds = 0;
    tmr_Elapsed.start();
    tmr_Erase.start();
}

void Tfrm_Erase::tmr_EraseTimer() {
    // Stopped first, so the erase is started once per showing.
    tmr_Erase.stop();
    DiscBurner& burner = *frm_Burn->Burner;
    // An erase that cannot start sends no done event: it ends here, with the burner's reason.
    if (!burner.Erase(true, false))
        frm_Burn->BurnerEraseDone(burner.LastErrorText().isEmpty()
                                      ? QStringLiteral("The erase could not start.")
                                      : burner.LastErrorText());
}

void Tfrm_Erase::tmr_ElapsedTimer() {
    ++m_elapsedSeconds;
    pnl_Erase->setText(str_Erasing + EraseElapsedText(m_elapsedSeconds));
}
