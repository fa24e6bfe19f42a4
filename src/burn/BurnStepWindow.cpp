#include "burn/BurnStepWindow.h"

#include <QCloseEvent>

BurnStepWindow::BurnStepWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void BurnStepWindow::Timer1Timer() {
    if (!bool_Done)
        return;
    Timer1.stop();
    tmr_Elapsed.stop();
    m_closing = true;
    accept();
}

void BurnStepWindow::closeEvent(QCloseEvent* event) {
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
