#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The disc-reading window: activates the burn disc window's burner and lists the drives
// (process 0), or reads the disc in the selected drive (process 1), then closes itself.
class Tfrm_Read : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Read(QWidget* parent);

    int int_Process = 0;
    QLabel* pnl_Read;
    QTimer Timer1;
    QTimer tmr_Init;
    QTimer tmr_Read;

    void tmr_InitTimer();
    void tmr_ReadTimer();
    void Timer1Timer();

public Q_SLOTS:
    // Neither Esc nor the window manager closes it; it closes when its step is done.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void Finish();

    bool m_finished = false;
};

extern Tfrm_Read* frm_Read;
