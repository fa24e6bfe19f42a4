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
class VerifyingDialog : public BurnStepWindow {
    Q_OBJECT
public:
    VerifyingDialog(QWidget* parent, DiscVerifier& verifier);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartVerifying();
    void ShowElapsed();
    void VerifierProgress(const VerifyProgress& progress);

    DiscVerifier& m_verifier;
    QLabel* m_captionLabel;
    QLabel* m_percentLabel;
    QProgressBar* m_progressBar;
    QLabel* m_readLabel;
    QLabel* m_elapsedLabel;
    QPushButton* m_cancelButton;
    QTimer m_startTimer;
};
