#include "app/unit_Main.h"
#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListView.h"
#include "profiles/Catalogue.h"
#include "settings/IniFile.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {
// Sets a list's position by program: the list's own handlers do not run, and a position
// the list does not have leaves it with no selection.
void SetPosition(QComboBox* box, int position) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

void SetColumnWidths(FileListView* list, const int widths[4]) {
    for (int column = 0; column < 4; ++column)
        list->header()->resizeSection(column, widths[column]);
}

// A settings file that is there but cannot be read holds what the user had: written over,
// it would be defaults. It stays as it is, and the user learns so once.
QString KeptSettingsText(const QString& path, const QString& reason) {
    return CannotOpenFileText(path, reason) +
           QStringLiteral("\r\rChanges to the settings will not be saved; the file stays as it "
                          "is.");
}
} // namespace

void Tfrm_Main::LoadSettings() {
    // A folder that cannot be created is no error: every value then takes its default.
    QDir().mkpath(SettingsFolder());
    IniFile ini;
    QString error;
    const bool loaded = ini.Load(SettingsFilePath(), &error);
    // A broken symbolic link has nothing to keep: saving makes the file it leads to.
    bool_KeepSettingsFile = !loaded && QFileInfo::exists(SettingsFilePath());
    if (!loaded)
        m_services.messageBoxes->Show(this,
                                      bool_KeepSettingsFile
                                          ? KeptSettingsText(SettingsFilePath(), error)
                                          : CannotOpenFileText(SettingsFilePath(), error),
                                      QStringLiteral("Error"), MessageBoxes::Icon::Error);

    const StoredSettings stored = ReadStoredSettings(ini);
    switch (stored.locationOption) {
    case 1:
        chk_Specify->setChecked(true); // runs chk_SpecifyClick through its toggled signal
        break;
    case 2:
        chk_Original->setChecked(true);
        break;
    case 3:
        chk_Path->setChecked(true);
        break;
    default:
        break;
    }
    txt_Path->setText(stored.location);
    str_AddPath = stored.addPath;
    int_AddView = stored.addView;
    Checkforupdate1->setChecked(stored.checkForUpdate);
    chk_OriginalSettings->setChecked(stored.originalSettings);
    cb_VideoFrameSize->setItemText(cb_VideoFrameSize->count() - 1, stored.customFrameSize);

    // The list spans the whole window; before the first show it has no width of its own.
    const int listWidth = width();
    const int fallbackWidths[4] = {listWidth / 4, listWidth / 5, listWidth / 4, listWidth / 4};
    int widths[4];
    for (int column = 0; column < 4; ++column) {
        const int kept = stored.columnWidths[static_cast<std::size_t>(column)];
        widths[column] = kept == StoredSettings::Unset ? fallbackWidths[column] : kept;
    }
    SetColumnWidths(lw_Files, widths);
    const int height = stored.height == StoredSettings::Unset ? DefaultHeight : stored.height;
    const int width = stored.width == StoredSettings::Unset ? DefaultWidth : stored.width;
    QSize size(qMax(width, minimumWidth()), qMax(height, minimumHeight()));
    // A size larger than the screen (a hand-edited file, a smaller monitor since) would put
    // the menu or the status line out of reach.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    if (stored.tab >= 0 && stored.tab < PageControl1->count())
        PageControl1->setCurrentIndex(stored.tab);
    if (stored.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    // In this order: each box's handler refills the lists of the boxes after it.
    Darktheme1->setChecked(stored.dark);
    SetPosition(cb_Type, stored.profileType);
    cb_TypeSelect();
    SetPosition(cb_Format, stored.profileFormat);
    SetPosition(cb_CPUUsage, stored.cpuUsage);
    SetPosition(cb_Threads, stored.threads);
    const SettingPositions& p = stored.positions;
    SetPosition(cb_VideoFormat, p.videoFormat);
    cb_VideoFormatChange();
    // The encoder positions refer to the lists the container just refilled.
    SetPosition(cb_VideoEncoder, p.videoEncoder);
    SetPosition(cb_VideoAspect, p.aspect);
    SetPosition(cb_VideoFrameSize, p.frameSize);
    SetPosition(cb_VideoFrameRate, p.frameRate);
    SetPosition(cb_VideoBitrate, p.videoBitrate);
    SetPosition(cb_AudioFormat, p.audioFormat);
    SetPosition(cb_AudioEncoder, p.audioEncoder);
    SetPosition(cb_AudioChannel, p.channel);
    SetPosition(cb_AudioSampleRate, p.sampleRate);
    SetPosition(cb_AudioBitrate, p.audioBitrate);
    txt_Hosts->setText(stored.hosts);
    str_RemoteProgram = stored.remoteProgram;
    // Not written back: only a settings file edited by hand lowers or raises it.
    int_StallSeconds = stored.stallSeconds;
}

bool Tfrm_Main::SaveSettings() {
    if (bool_KeepSettingsFile)
        return false; // said when it was read
    IniFile ini;
    QString error;
    // Keeps what others wrote into the file; one that has become unreadable since is kept.
    if (!ini.Load(SettingsFilePath(), &error) && QFileInfo::exists(SettingsFilePath())) {
        bool_KeepSettingsFile = true;
        m_services.messageBoxes->Show(this, KeptSettingsText(SettingsFilePath(), error),
                                      QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return false;
    }
    WriteSettings(ini);
    if (ini.Save(SettingsFilePath(), &error))
        return true;
    // The old file stays as it was; the user learns that this run's changes are not in it.
    m_services.messageBoxes->Show(this, CannotCreateFileText(SettingsFilePath(), error),
                                  QStringLiteral("Error"), MessageBoxes::Icon::Error);
    return false;
}

bool Tfrm_Main::SaveSettingsCopy(const QString& path, QString* error) const {
    IniFile ini;
    ini.Load(SettingsFilePath());
    WriteSettings(ini);
    // The computers that read this copy convert on their own; handing the files on again
    // would never end.
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Hosts"), QString());
    return ini.Save(path, error);
}

void Tfrm_Main::WriteSettings(IniFile& ini) const {
    StoredSettings stored;
    stored.locationOption = chk_Specify->isChecked() ? 1 : (chk_Original->isChecked() ? 2 : 3);
    stored.location = txt_Path->text();
    stored.addPath = str_AddPath;
    stored.addView = int_AddView;
    stored.maximized = isMaximized();
    stored.height = height();
    stored.width = width();
    stored.originalSettings = chk_OriginalSettings->isChecked();
    stored.tab = PageControl1->currentIndex();
    stored.cpuUsage = cb_CPUUsage->currentIndex();
    stored.threads = cb_Threads->currentIndex();
    stored.checkForUpdate = Checkforupdate1->isChecked();
    stored.customFrameSize = cb_VideoFrameSize->itemText(cb_VideoFrameSize->count() - 1);
    for (int column = 0; column < 4; ++column)
        stored.columnWidths[static_cast<std::size_t>(column)] =
            lw_Files->header()->sectionSize(column);
    SettingPositions& p = stored.positions;
    p.videoFormat = cb_VideoFormat->currentIndex();
    p.videoEncoder = cb_VideoEncoder->currentIndex();
    p.aspect = cb_VideoAspect->currentIndex();
    p.frameSize = cb_VideoFrameSize->currentIndex();
    p.frameRate = cb_VideoFrameRate->currentIndex();
    p.videoBitrate = cb_VideoBitrate->currentIndex();
    p.audioFormat = cb_AudioFormat->currentIndex();
    p.audioEncoder = cb_AudioEncoder->currentIndex();
    p.channel = cb_AudioChannel->currentIndex();
    p.sampleRate = cb_AudioSampleRate->currentIndex();
    p.audioBitrate = cb_AudioBitrate->currentIndex();
    stored.dark = Darktheme1->isChecked();
    stored.profileType = cb_Type->currentIndex();
    stored.profileFormat = cb_Format->currentIndex();
    stored.hosts = txt_Hosts->text();
    stored.remoteProgram = str_RemoteProgram;
    WriteStoredSettings(ini, stored);
}

void Tfrm_Main::Defaultsettings1Click() {
    QFile::remove(SettingsFilePath());
    LoadSettings();
    Darktheme1Click(); // the check mark is off now: the standard look
    PageControl1->setCurrentIndex(0);
    SetPosition(cb_Type, 0);
    cb_TypeSelect();
    SetPosition(cb_Format, 0);
    // The rotation stays as it was; the other effects are cleared.
    m_effects.vFlip = false;
    m_effects.hFlip = false;
    m_effects.negate = false;
    m_effects.deinterlace = false;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(DefaultWidth, DefaultHeight);
    const int listWidth = width();
    const int widths[4] = {listWidth / 4, listWidth / 5, listWidth / 4, listWidth / 4};
    SetColumnWidths(lw_Files, widths);
}
