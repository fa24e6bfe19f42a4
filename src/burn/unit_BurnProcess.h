#pragma once

#include "burn/BurnStepWindow.h"

#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The burning window: starts the burn of the prepared project and shows its progress, which
// the burn disc window's event handlers write; it closes once the burn has ended.
class Tfrm_BurnProcess : public BurnStepWindow {
    Q_OBJECT
public:
    explicit Tfrm_BurnProcess(QWidget* parent);

    QWidget* pnl_Main;
    QLabel* lbl_Burn;
    QLabel* lbl_Percent;
    QProgressBar* prg_Extract;
    QLabel* lbl_Written;
    QLabel* lbl_Elapsed;
    QPushButton* btn_Cancel;
    QTimer tmr_Burn;

    void tmr_BurnTimer();
    void tmr_ElapsedTimer();
    void btn_CancelClick();

public Q_SLOTS:
    // Esc cancels the burn like the Cancel button; the window stays until the burn ends.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

extern Tfrm_BurnProcess* frm_BurnProcess;
