#pragma once

#include "burn/BurnStepWindow.h"

#include <QTimer>
#include <functional>

class DiscBurner;
class QLabel;
class QProgressBar;
class QPushButton;

// The burning window: starts the burn of the prepared project and shows its progress, which
// the burn window hands on from the burner's events; it closes once the burn has ended.
class BurningDialog : public BurnStepWindow {
    Q_OBJECT
public:
    // A burn that cannot start sends no done event of the burner: burnDone then gets the reason.
    BurningDialog(QWidget* parent, DiscBurner& burner,
                  std::function<void(const QString& errorText)> burnDone);

    // Shows the share written and the bytes written of the image's size; returns the share
    // as shown (0 to 100).
    int ShowProgress(float percent, double bytesWritten, double imageSize);
    // The burner closes the track: the bar is full and the burn can no longer be cancelled.
    void ShowClosing();
    // Until the burn has been started.
    bool Starting() const { return m_startTimer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartBurn();

    DiscBurner& m_burner;
    std::function<void(const QString&)> m_burnDone;
    QLabel* m_captionLabel;
    QLabel* m_percentLabel;
    QProgressBar* m_progressBar;
    QLabel* m_writtenLabel;
    QLabel* m_elapsedLabel;
    QPushButton* m_cancelButton;
    QTimer m_startTimer;
};
