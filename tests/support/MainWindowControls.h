#pragma once

#include "filelist/FileListPane.h"
#include "filelist/FileListView.h"
#include "jobs/RunLauncher.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// The main window's controls and menu items, found by their objectNames as the style file and
// the scripts find them.
struct MainWindowControls {
    explicit MainWindowControls(const QObject& window) : m_window(window) {}

    template <typename T> T* Find(const char* name) const {
        T* found = m_window.findChild<T*>(QLatin1String(name));
        if (!found)
            ADD_FAILURE() << "no " << name << " in the main window";
        return found;
    }

    const QObject& m_window;
    QWidget* pnl_Toolbar = Find<QWidget>("pnl_Toolbar");
    QToolButton* btn_Convert = Find<QToolButton>("btn_Convert");
    QToolButton* btn_Command = Find<QToolButton>("btn_Command");
    QToolButton* btn_Extract = Find<QToolButton>("btn_Extract");
    QToolButton* btn_Burn = Find<QToolButton>("btn_Burn");
    QToolButton* btn_Add = Find<QToolButton>("btn_Add");
    QToolButton* btn_Paste = Find<QToolButton>("btn_Paste");
    QToolButton* btn_Play = Find<QToolButton>("btn_Play");
    QToolButton* btn_Properties = Find<QToolButton>("btn_Properties");
    QToolButton* btn_Remove = Find<QToolButton>("btn_Remove");
    FileListView* lw_Files = Find<FileListView>("lw_Files");
    DropTarget* drop_List = Find<DropTarget>("drop_List");
    QWidget* pnl_Note = Find<QWidget>("pnl_Note");
    QLabel* lbl_Note = Find<QLabel>("lbl_Note");
    SettingsPanel* pnl_Settings = Find<SettingsPanel>("pnl_Settings");
    QTabWidget* PageControl1 = Find<QTabWidget>("PageControl1");
    QWidget* tab_Profile = Find<QWidget>("tab_Profile");
    QWidget* TabSheet1 = Find<QWidget>("TabSheet1");
    QWidget* TabSheet2 = Find<QWidget>("TabSheet2");
    QWidget* tab_CPUUsage = Find<QWidget>("tab_CPUUsage");
    QWidget* tab_Location = Find<QWidget>("tab_Location");
    QWidget* Panel2 = Find<QWidget>("Panel2");
    QLabel* sts_0 = Find<QLabel>("sts_0");
    QLabel* sts_1 = Find<QLabel>("sts_1");
    QLabel* sts_Estimate = Find<QLabel>("sts_Estimate");
    QMenu* PopupMenu1 = Find<QMenu>("PopupMenu1");
    QComboBox* cb_Type = Find<QComboBox>("cb_Type");
    QComboBox* cb_Format = Find<QComboBox>("cb_Format");
    QCheckBox* chk_OriginalSettings = Find<QCheckBox>("chk_OriginalSettings");
    QPushButton* btn_Apply = Find<QPushButton>("btn_Apply");
    QLabel* Label3 = Find<QLabel>("Label3");
    QLabel* Label4 = Find<QLabel>("Label4");
    QComboBox* cb_VideoFormat = Find<QComboBox>("cb_VideoFormat");
    QComboBox* cb_VideoEncoder = Find<QComboBox>("cb_VideoEncoder");
    QComboBox* cb_VideoAspect = Find<QComboBox>("cb_VideoAspect");
    QComboBox* cb_VideoFrameSize = Find<QComboBox>("cb_VideoFrameSize");
    QPushButton* btn_Custom = Find<QPushButton>("btn_Custom");
    QComboBox* cb_VideoFrameRate = Find<QComboBox>("cb_VideoFrameRate");
    QComboBox* cb_VideoBitrate = Find<QComboBox>("cb_VideoBitrate");
    QComboBox* cb_AudioFormat = Find<QComboBox>("cb_AudioFormat");
    QComboBox* cb_AudioEncoder = Find<QComboBox>("cb_AudioEncoder");
    QComboBox* cb_AudioChannel = Find<QComboBox>("cb_AudioChannel");
    QComboBox* cb_AudioSampleRate = Find<QComboBox>("cb_AudioSampleRate");
    QComboBox* cb_AudioBitrate = Find<QComboBox>("cb_AudioBitrate");
    QComboBox* cb_Loudness = Find<QComboBox>("cb_Loudness");
    QComboBox* cb_Threads = Find<QComboBox>("cb_Threads");
    QComboBox* cb_CPUUsage = Find<QComboBox>("cb_CPUUsage");
    QLineEdit* txt_Hosts = Find<QLineEdit>("txt_Hosts");
    QPushButton* btn_Hosts = Find<QPushButton>("btn_Hosts");
    QRadioButton* chk_Specify = Find<QRadioButton>("chk_Specify");
    QRadioButton* chk_Original = Find<QRadioButton>("chk_Original");
    QRadioButton* chk_Path = Find<QRadioButton>("chk_Path");
    QLineEdit* txt_Path = Find<QLineEdit>("txt_Path");
    QPushButton* btn_Browse = Find<QPushButton>("btn_Browse");
    QCheckBox* chk_KeepDates = Find<QCheckBox>("chk_KeepDates");
    QCheckBox* chk_KeepTracks = Find<QCheckBox>("chk_KeepTracks");
    QAction* New1 = Find<QAction>("New1");
    QAction* Open1 = Find<QAction>("Open1");
    QAction* Save1 = Find<QAction>("Save1");
    QAction* Convert1 = Find<QAction>("Convert1");
    QAction* FFMpegcommand1 = Find<QAction>("FFMpegcommand1");
    QAction* Extractaudio1 = Find<QAction>("Extractaudio1");
    QAction* Burndisc1 = Find<QAction>("Burndisc1");
    QAction* Defaultsettings1 = Find<QAction>("Defaultsettings1");
    QAction* Exit1 = Find<QAction>("Exit1");
    QAction* Addfiles1 = Find<QAction>("Addfiles1");
    QAction* Paste1 = Find<QAction>("Paste1");
    QAction* SelectAll1 = Find<QAction>("SelectAll1");
    QAction* Effects1 = Find<QAction>("Effects1");
    QAction* Play1 = Find<QAction>("Play1");
    QAction* Preview1 = Find<QAction>("Preview1");
    QAction* Properties1 = Find<QAction>("Properties1");
    QAction* Remove1 = Find<QAction>("Remove1");
    QAction* Darktheme1 = Find<QAction>("Darktheme1");
    QAction* Help1 = Find<QAction>("Help1");
    QAction* Checkforupdate1 = Find<QAction>("Checkforupdate1");
    QAction* About1 = Find<QAction>("About1");
    QTimer* tmr_Param = Find<QTimer>("tmr_Param");
    QTimer* tmr_Update = Find<QTimer>("tmr_Update");

    // A pick of the user's: the box's handler runs, as it does for a choice in its list.
    static void Pick(QComboBox* box, int position) {
        box->setCurrentIndex(position);
        Q_EMIT box->activated(position);
    }
};

inline MainWindowControls Ui(const QObject& window) {
    return MainWindowControls(window);
}
