#pragma once

#include "burn/BurnFlow.h"
#include "burn/SpeedList.h"
#include "common/LogColor.h"
#include "common/LogTheme.h"
#include "platform/DiscBurner.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class BurningDialog;
class DesktopNotifications;
class ErasingDialog;
class FileListModel;
class LogPane;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TaskbarProgress;

// What the burn window uses of the program around it.
struct BurnServices {
    MessageBoxes* messageBoxes = nullptr;
    DesktopNotifications* notifications = nullptr; // none: nothing is announced
    TaskbarProgress* taskbar = nullptr;            // none: the taskbar shows nothing
    LogTheme logTheme; // the theme cannot change while the window is open
};

// The burn disc window: finds the drives, names the disc, picks drive and speed, burns every
// listed file to one data disc or erases a rewritable one. It owns the burner that its step
// windows (reading, burning, erasing, verifying) use.
class BurnWindow : public QDialog {
    Q_OBJECT
public:
    // Burns the rows files lists when Burn is clicked.
    BurnWindow(QWidget* parent, const FileListModel& files, BurnServices services,
               std::unique_ptr<DiscBurner> burner);
    ~BurnWindow() override;

    DiscBurner& Burner() const { return *m_burner; }
    // Whether the selected drive held no disc when it was last read.
    bool NoDisc() const { return m_noDisc; }
    // Whether a flow (drive search, disc reading, burn, erase) runs.
    bool Busy() const { return m_flowRunning; }

public Q_SLOTS:
    void done(int result) override;
    // Esc: what Close does, and nothing while a flow (drive search, burn, erase) runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddLog(const QString& text, LogColor color = LogColor::Black);
    void InitDevices();
    // Widens the drive list, and the window with it, until the longest drive name shows
    // whole, as far as the screen allows.
    void FitDriveList();
    // The user chose a drive: its disc is read, then shown.
    void DriveChosen();
    // The speeds, the name and the fill of the disc in the selected drive as last read.
    void ShowDrive();
    void ShowDiscSpace();
    QList<BurnSource> ListedFiles() const;
    // Checked where it is offered: an image file is never ejected.
    bool EjectChosen() const;
    void SpeedChosen();
    void Burn();
    void Erase();
    void CloseClicked();
    void BurnerProcess(float percent, float deviceBuffer, float cache, double bytesWritten,
                       double imageSize);
    void BurnerFinalize();
    void BurnerBurnDone(const QString& errorText);
    void BurnerEraseDone(const QString& errorText);
    // Reads the drives when drives is true, else the selected drive's disc.
    void ReadDisc(bool drives);
    // Compares the disc just written with its sources, logging every file and the outcome,
    // then ejects the disc when asked to.
    void VerifyDisc();
    // The end of a burn that failed, or whose verification did: the taskbar and the sound.
    void SignalFailure();
    void SetTaskbarProgress(int position);

    const FileListModel& m_files;
    BurnServices m_services;
    std::unique_ptr<DiscBurner> m_burner;

    QLineEdit* m_labelEdit;
    QComboBox* m_driveBox;
    QComboBox* m_speedBox;
    QProgressBar* m_spaceBar;
    QCheckBox* m_ejectBox;
    QCheckBox* m_verifyBox;
    LogPane* m_logPane;
    QPushButton* m_burnButton;
    QPushButton* m_eraseButton;
    QPushButton* m_closeButton;
    QTimer m_startTimer;

    // The widest drive name the drive list shows whole, in pixels.
    int m_driveTextRoom = 0;
    bool m_noDisc = true;
    bool m_flowRunning = false;
    // From the start of a burn until the burner reports that it closes the track.
    bool m_burning = false;
    // While an erase runs; burn events are ignored meanwhile.
    bool m_erasing = false;
    // The error text of the last erase; empty means success.
    QString m_eraseError;
    // The burner speed that stands for 1x on the current drive and medium.
    int m_speedUnit = DvdSpeedUnit;
    // Whether the running burn is to be verified, and whether it ended well.
    bool m_verifyBurn = false;
    bool m_burnSucceeded = false;
    // The step window that shows while a burn or an erase runs.
    BurningDialog* m_burningDialog = nullptr;
    ErasingDialog* m_erasingDialog = nullptr;
};
