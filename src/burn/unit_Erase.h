#pragma once

#include "burn/BurnStepWindow.h"

#include <QString>
#include <QTimer>

class QLabel;

// The erasing window: starts a fast erase and shows the elapsed time until the erase ends.
class Tfrm_Erase : public BurnStepWindow {
    Q_OBJECT
public:
    explicit Tfrm_Erase(QWidget* parent);

    QLabel* pnl_Erase;
    QString str_Erasing;
    QTimer tmr_Erase;

    void tmr_EraseTimer();
    void tmr_ElapsedTimer();

public Q_SLOTS:
    // An erase cannot be cancelled: Esc does nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

extern Tfrm_Erase* frm_Erase;
