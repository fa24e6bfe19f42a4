/*
 * A modal frameless window that shows a reading text. A moment after it appears, it either
 * activates the burner and has it list its drives, or selects one drive and asks for its medium
 * information. The work runs inside the start timer's slot on the GUI thread, so the label is
 * painted first. The window refuses to close until Finish has run.
 */
#include "burn/DiscReadingDialog.h"

#include "burn/BurnStepWindow.h"
#include "burn/BurnTexts.h"
#include "platform/DiscBurner.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>

namespace {
constexpr int ClientWidth = 348;
constexpr int ClientHeight = 68;
constexpr int StartDelayMs = 10;
} // namespace

DiscReadingDialog::DiscReadingDialog(QWidget* parent, DiscBurner& burner, Reading reading,
                                     int device)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_burner(burner),
      m_reading(reading), m_device(device) {
    setObjectName(QStringLiteral("frm_Read"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_readingLabel = AddFramedLabel(this, QString(), QStringLiteral("pnl_Read"));

    // The short delay lets the window paint its text before the burner call blocks.
    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        // The timer repeats, so it is stopped first and the reading runs only once.
        m_startTimer.stop();
        if (m_reading == Reading::Drives)
            ReadDrives();
        else
            ReadDisc();
    });
}

void DiscReadingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_readingLabel->setText(m_reading == Reading::Drives ? BurnText::ReadingDrives
                                                         : BurnText::ReadingDisc);
    m_startTimer.start();
}

void DiscReadingDialog::ReadDrives() {
    m_burner.SetActive(true);
    // An inactive burner leaves no drives, which the burn window reports.
    if (m_burner.Active())
        m_burner.GetDevices();
    Finish();
}

void DiscReadingDialog::ReadDisc() {
    // Starts as no disc on every read; only an error-free call with a known medium type clears it.
    m_noDisc = true;
    m_burner.SetBurnDevice(m_device);
    m_burner.GetMediumInformation(0);
    if (m_burner.LastError() == 0 && m_burner.MediumInformation().MediumTypeCode != mtcUnknown)
        m_noDisc = false;
    Finish();
}

void DiscReadingDialog::Finish() {
    // Set before accept, so closeEvent lets this close through.
    m_finished = true;
    accept();
}

void DiscReadingDialog::closeEvent(QCloseEvent* event) {
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
