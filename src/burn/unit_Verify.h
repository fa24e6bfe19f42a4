#pragma once

#include "burn/BurnStepWindow.h"

#include <QTimer>

class DiscVerifier;
class QLabel;
class QProgressBar;
class QPushButton;
struct VerifyProgress;
struct VerifySummary;

// The verifying window: compares the disc just written with its sources and shows how far it
// got; Cancel (also Esc) stops the comparison. It closes once the comparison has ended.
class Tfrm_Verify : public BurnStepWindow {
    Q_OBJECT
public:
    Tfrm_Verify(QWidget* parent, DiscVerifier& verifier);

    QLabel* lbl_Verify;
    QLabel* lbl_Percent;
    QProgressBar* prg_Verify;
    QLabel* lbl_Read;
    QLabel* lbl_Elapsed;
    QPushButton* btn_Cancel;
    QTimer tmr_Verify;

    void tmr_VerifyTimer();
    void tmr_ElapsedTimer();
    void btn_CancelClick();
    void VerifierProgress(const VerifyProgress& progress);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DiscVerifier& m_verifier;
};

extern Tfrm_Verify* frm_Verify;
