/*
 * Gives tests typed pointers to the main window's widgets, menu actions and timers, each looked up
 * by its object name through Find, which comes from SettingsPanelControls. The base is constructed
 * first with the window, and the member initializers run only after that, in declaration order.
 * Every lookup happens once, when the struct is made, so a struct made before a control exists
 * keeps whatever Find returned at that time. Ui is a short helper that lets a test write
 * Ui(window).btn_Convert.
 */
#pragma once

#include "filelist/FileListPane.h"
#include "filelist/FileListView.h"
#include "jobs/RunLauncher.h"
#include "settings/SettingsCommands.h"
#include "support/SettingsPanelControls.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// The main window's controls and menu items, found by their objectNames as the style file and
// the scripts find them.
struct MainWindowControls : SettingsPanelControls {
    // The base constructor runs before the default member initializers below, which is what lets
    // each Find call use the window passed here.
    explicit MainWindowControls(const QObject& window) : SettingsPanelControls(window) {}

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
    QWidget* Panel2 = Find<QWidget>("Panel2");
    QLabel* sts_0 = Find<QLabel>("sts_0");
    QLabel* sts_1 = Find<QLabel>("sts_1");
    QLabel* sts_Estimate = Find<QLabel>("sts_Estimate");
    QMenu* PopupMenu1 = Find<QMenu>("PopupMenu1");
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
};

// Returned by value; the struct holds only pointers, so a copy refers to the same controls, while
// a fresh call repeats every lookup.
inline MainWindowControls Ui(const QObject& window) {
    return MainWindowControls(window);
}
