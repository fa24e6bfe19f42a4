#pragma once

#include "common/LogColor.h"
#include "platform/DiscBurner.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class LogPane;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class Tfrm_Main;

// The burn disc window: finds the drives, names the disc, picks drive and speed, burns every
// listed file to one data disc or erases a rewritable one. It owns the burner that its helper
// windows (reading, burning, erasing) use.
class Tfrm_Burn : public QDialog {
    Q_OBJECT
public:
    // Without a burner the system's burner is used.
    explicit Tfrm_Burn(Tfrm_Main* owner, std::unique_ptr<DiscBurner> burner = nullptr);
    ~Tfrm_Burn() override;

    void AddLog(const QString& text, LogColor color = LogColor::Black);
    QString MediumName() const;
    void InitDevices();

    // Sets the log's colours from the main window's theme; every line asks anew, so a theme
    // change colours the later lines.
    void UseThemeLogColours();

    void tmr_StartTimer();
    void cb_Device_BurnChange();
    void cb_WriteSpeedChange();
    void btn_BurnClick();
    void btn_Erase_BurnClick();
    void Button1Click();
    void BurnerProcess(float percent, float deviceBuffer, float cache, double bytesWritten,
                       double imageSize);
    void BurnerFinalize();
    void BurnerBurnDone(const QString& errorText);
    void BurnerEraseDone(const QString& errorText);

    QGroupBox* GroupBox2;
    QLineEdit* txt_Label;
    QGroupBox* GroupBox1;
    QComboBox* cb_Device_Burn;
    QComboBox* cb_WriteSpeed;
    QCheckBox* chk_Eject;
    QCheckBox* chk_Verify;
    LogPane* log_Main;
    QWidget* Panel2;
    QPushButton* btn_Burn;
    QPushButton* btn_Erase_Burn;
    QPushButton* Button1;
    QTimer tmr_Start;

    std::unique_ptr<DiscBurner> Burner;
    bool sdk_NoDisc = true;

    Tfrm_Main* MainWindow() const { return m_main; }

public Q_SLOTS:
    void done(int result) override;
    // Esc: what Close does, and nothing while a flow (drive search, burn, erase) runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // Opens the reading window modally: 0 lists the drives, 1 reads the selected drive's disc.
    void ReadDisc(int process);
    // Compares the disc just written with its sources, logging every file and the outcome,
    // then ejects the disc when asked to.
    void VerifyDisc();
    // The end of a burn that failed, or whose verification did: the taskbar and the sound.
    void SignalFailure();

    Tfrm_Main* m_main;
    bool m_flowRunning = false;
    // Whether the running burn is to be verified, and whether it ended well.
    bool m_verifyBurn = false;
    bool m_burnSucceeded = false;
};

extern Tfrm_Burn* frm_Burn;

// From the start of a burn until the burner reports that it closes the track.
extern bool bool_Burning;
// While an erase runs; burn events are ignored meanwhile.
extern bool bool_Erasing;
// The error text of the last erase; empty means success.
extern QString str_EraseError;
// The burner speed that stands for 1x on the current drive and medium.
extern int int_SpeedUnit;
