#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The look of the small frameless step windows: a grey frame around a white label that fills
// the dialog. Returns the label.
QLabel* AddFramedLabel(QDialog* dialog, const QString& text, const QString& labelName);

// A small window that stays for one step of the burn disc work (burning, verifying, erasing)
// and goes when the step has ended: whoever follows the step calls EndStep, and the window
// closes itself at its next look. Until then neither the close box nor Esc closes it, so the
// step is never left running behind a window that is gone.
class BurnStepWindow : public QDialog {
    Q_OBJECT
public Q_SLOTS:
    // Esc does what Cancel does, once; without Cancel it does nothing.
    void reject() override;

public:
    // A modal window of that fixed size in the system's font, watching for the step's end.
    BurnStepWindow(QWidget* parent, Qt::WindowFlags flags, QSize clientSize);

    // The step has ended: the window closes.
    void EndStep() { m_stepEnded = true; }
    bool StepEnded() const { return m_stepEnded; }

protected:
    void closeEvent(QCloseEvent* event) override;

    // The progress of a step that reads or writes a disc: its caption with the percentage
    // beside it, the bar (0 to 100), the amount done so far ("Written:", "Read:") with the
    // elapsed time beside it, and Cancel, laid out on panel.
    struct ProgressParts {
        QLabel* caption = nullptr;
        QLabel* percent = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* amount = nullptr;
        QLabel* elapsed = nullptr;
        QPushButton* cancel = nullptr;
    };
    static ProgressParts BuildProgress(QWidget* panel, const QString& caption,
                                       const QString& captionName, const QString& barName,
                                       const QString& amount, const QString& amountName);

    // Cancel (and Esc) disables Cancel and calls stop, which ends the step.
    void CancelWith(QPushButton* cancel, std::function<void()> stop);

    // Ticks every second once started.
    QTimer m_elapsedTimer;
    int m_elapsedSeconds = 0;

private:
    void CloseOnceEnded();

    bool m_stepEnded = false;
    QTimer m_endWatch;
    bool m_closing = false;
    QPushButton* m_cancel = nullptr;
};
