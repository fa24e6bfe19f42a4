/*
 * Gives tests typed pointers to the settings pages' controls, found by objectName under a root
 * object: the panel alone, or a window holding it. Each pointer is looked up once, while
 * SettingsPanelControls is built, in member declaration order. A name that is missing, or that
 * belongs to a control of another type, records a non-fatal gtest failure and leaves that pointer
 * null, so the test goes on. Pick imitates a user's choice in a combo box, and Ui gives the
 * controls of a panel.
 */
#pragma once

#include "settings/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

// A control found by its objectName, as the style file and the scripts find it; a missing
// one fails the test.
template <typename T> T* FindControl(const QObject& in, const char* name) {
    // findChild searches all descendants, not just direct children, so a control nested inside a
    // tab page is found; it returns null when the name exists only on an object of another type.
    T* found = in.findChild<T*>(QLatin1String(name));
    if (!found)
        ADD_FAILURE() << "no " << name << " in " << in.metaObject()->className();
    return found;
}

// The controls of the settings pages, in the panel alone or in the window around it.
struct SettingsPanelControls {
    // Only a reference to root is kept, so root must outlive this object and every pointer taken
    // from it.
    explicit SettingsPanelControls(const QObject& root) : m_root(root) {}

    template <typename T> T* Find(const char* name) const { return FindControl<T>(m_root, name); }

    // Must stay declared before every control pointer: members are initialized in declaration
    // order, and each initializer below calls Find, which reads m_root.
    const QObject& m_root;
    QTabWidget* PageControl1 = Find<QTabWidget>("PageControl1");
    QWidget* tab_Profile = Find<QWidget>("tab_Profile");
    QWidget* TabSheet1 = Find<QWidget>("TabSheet1");
    QWidget* TabSheet2 = Find<QWidget>("TabSheet2");
    QWidget* tab_CPUUsage = Find<QWidget>("tab_CPUUsage");
    QWidget* tab_Location = Find<QWidget>("tab_Location");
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

    // A pick of the user's: the box's handler runs, as it does for a choice in its list.
    static void Pick(QComboBox* box, int position) {
        // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt emits only
        // for user interaction; the explicit emit runs the handlers connected to activated.
        box->setCurrentIndex(position);
        // Emitted even when position is already current, as when a user chooses the same entry
        // again.
        Q_EMIT box->activated(position);
    }
};

// The panel is the root, so only controls inside the panel are found.
inline SettingsPanelControls Ui(const SettingsPanel& panel) {
    return SettingsPanelControls(panel);
}
