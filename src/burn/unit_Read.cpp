/*
 * Builds the modal reading window, which does one step on the burn disc window's burner and then
 * accepts itself. int_Process, set before showing, picks the step in FormShow. The matching
 * one-shot timer runs it once the window is up. Finish is the only way out, since closeEvent
 * refuses to close before it and reject does nothing.
 */
#include "burn/unit_Read.h"

#include "burn/BurnTexts.h"
#include "burn/unit_Burn.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_Read* frm_Read = nullptr;

namespace {
constexpr int ClientWidth = 348;
constexpr int ClientHeight = 68;
constexpr int FrameWidth = 2;
constexpr int StartDelayMs = 10;
constexpr int MessageIntervalMs = 1000;
} // namespace

Tfrm_Read::Tfrm_Read(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frm_Read"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setStyleSheet(QStringLiteral("QDialog { background: rgb(230, 230, 230); }"));

    pnl_Read = new QLabel(this);
    pnl_Read->setObjectName(QStringLiteral("pnl_Read"));
    pnl_Read->setAlignment(Qt::AlignCenter);
    pnl_Read->setStyleSheet(QStringLiteral("background: white; color: black;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    layout->addWidget(pnl_Read);

    Timer1.setInterval(MessageIntervalMs);
    tmr_Init.setInterval(StartDelayMs);
    tmr_Read.setInterval(StartDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &Tfrm_Read::Timer1Timer);
    connect(&tmr_Init, &QTimer::timeout, this, &Tfrm_Read::tmr_InitTimer);
    connect(&tmr_Read, &QTimer::timeout, this, &Tfrm_Read::tmr_ReadTimer);
    Timer1.start();
}

void Tfrm_Read::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_Read::FormShow() {
    // Any value other than 0 reads the disc.
    if (int_Process == 0) {
        pnl_Read->setText(BurnText::ReadingDrives);
        tmr_Init.start();
    } else {
        pnl_Read->setText(BurnText::ReadingDisc);
        tmr_Read.start();
    }
}

void Tfrm_Read::tmr_InitTimer() {
    tmr_Init.stop();
    DiscBurner& burner = *frm_Burn->Burner;
    burner.SetActive(true);
    // An inactive burner leaves no drives, which the burn window reports.
    if (burner.Active())
        burner.GetDevices();
    Finish();
}

void Tfrm_Read::tmr_ReadTimer() {
    tmr_Read.stop();
    DiscBurner& burner = *frm_Burn->Burner;
    // Set to "no disc" first, so any failed read below leaves it that way.
    frm_Burn->sdk_NoDisc = true;
    // The burner counts drives from 1 while the list counts from 0: the first entry, index 0,
    // selects drive 1.
    burner.SetBurnDevice(frm_Burn->cb_Device_Burn->currentIndex() + 1);
    burner.GetMediumInformation(0);
    // A disc counts as present only when the read reported no error and a known medium type.
    if (burner.LastError() == 0 && burner.MediumInformation().MediumTypeCode != mtcUnknown)
        frm_Burn->sdk_NoDisc = false;
    Finish();
}

// The modal loop keeps the window painted; the timer only mirrors the design's heartbeat.
void Tfrm_Read::Timer1Timer() {}

void Tfrm_Read::Finish() {
    // Marks the step done, after which closeEvent no longer refuses a close.
    m_finished = true;
    Timer1.stop();
    accept();
}

void Tfrm_Read::closeEvent(QCloseEvent* event) {
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
