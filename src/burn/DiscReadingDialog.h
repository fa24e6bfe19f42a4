#pragma once

#include <QDialog>
#include <QTimer>

class DiscBurner;
class QLabel;

// The disc-reading window: activates the burner and lists the drives, or reads the disc in a
// drive, then closes itself.
class DiscReadingDialog : public QDialog {
    Q_OBJECT
public:
    enum class Reading { Drives, Disc };

    // device: the drive whose disc is read (1 for the first), for Reading::Disc.
    DiscReadingDialog(QWidget* parent, DiscBurner& burner, Reading reading, int device = 0);

    // After reading a disc: whether the drive holds none the burner knows.
    bool NoDisc() const { return m_noDisc; }

public Q_SLOTS:
    // Neither Esc nor the window manager closes it; it closes when its step is done.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadDrives();
    void ReadDisc();
    void Finish();

    DiscBurner& m_burner;
    Reading m_reading;
    int m_device;
    bool m_noDisc = true;
    bool m_finished = false;
    QLabel* m_readingLabel;
    QTimer m_startTimer;
};
