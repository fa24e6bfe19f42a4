#pragma once

#include <QDialog>
#include <QTimer>

// A small window that stays for one step of the burn disc work (burning, verifying, erasing)
// and goes when the step has ended: whoever follows the step sets bool_Done, and Timer1 then
// closes the window. Until then neither the close box nor Esc closes it, so the step is never
// left running behind a window that is gone.
class BurnStepWindow : public QDialog {
    Q_OBJECT
public:
    BurnStepWindow(QWidget* parent, Qt::WindowFlags flags);

    bool bool_Done = false;
    QTimer Timer1;
    QTimer tmr_Elapsed;

    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

    int m_elapsedSeconds = 0;

private:
    bool m_closing = false;
};
