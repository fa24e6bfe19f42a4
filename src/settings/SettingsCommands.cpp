#include "app/unit_Main.h"
#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListView.h"
#include "profiles/Catalogue.h"
#include "settings/IniFile.h"
#include "settings/SettingsLocation.h"
#include "settings/StoredValues.h"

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
const QString Main = QStringLiteral("Reelsmith");
const QString Conversion = QStringLiteral("Settings");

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

    switch (ini.ReadInteger(Main, QStringLiteral("LocOption"), 1)) {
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
    txt_Path->setText(ini.ReadString(Main, QStringLiteral("Location"), QString()));
    str_AddPath = ini.ReadString(Main, QStringLiteral("AddPath"), QString());
    int_AddView = ini.ReadInteger(Main, QStringLiteral("AddView"), 0);
    Checkforupdate1->setChecked(ini.ReadBool(Main, QStringLiteral("Update"), true));
    chk_OriginalSettings->setChecked(ini.ReadBool(Main, QStringLiteral("OriginalSettings"), true));
    const QString custom = ValidCustomFrameSize(
        ini.ReadString(Main, QStringLiteral("Custom"), Catalogue::DefaultCustomFrameSize()));
    cb_VideoFrameSize->setItemText(cb_VideoFrameSize->count() - 1, custom);

    // The list spans the whole window; before the first show it has no width of its own.
    const int listWidth = width();
    const int widths[4] = {ini.ReadInteger(Main, QStringLiteral("Column1"), listWidth / 4),
                           ini.ReadInteger(Main, QStringLiteral("Column2"), listWidth / 5),
                           ini.ReadInteger(Main, QStringLiteral("Column3"), listWidth / 4),
                           ini.ReadInteger(Main, QStringLiteral("Column4"), listWidth / 4)};
    SetColumnWidths(lw_Files, widths);
    const int height = ini.ReadInteger(Main, QStringLiteral("Height"), DefaultHeight);
    const int width = ini.ReadInteger(Main, QStringLiteral("Width"), DefaultWidth);
    QSize size(qMax(width, minimumWidth()), qMax(height, minimumHeight()));
    // A size larger than the screen (a hand-edited file, a smaller monitor since) would put
    // the menu or the status line out of reach.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    const int tab = ini.ReadInteger(Main, QStringLiteral("Tab"), 0);
    if (tab >= 0 && tab < PageControl1->count())
        PageControl1->setCurrentIndex(tab);
    if (ini.ReadBool(Main, QStringLiteral("Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);

    Darktheme1->setChecked(ini.ReadBool(Conversion, QStringLiteral("Dark"), false));
    SetPosition(cb_Type, ini.ReadInteger(Conversion, QStringLiteral("ProfileType"), 0));
    cb_TypeSelect();
    SetPosition(cb_Format, ini.ReadInteger(Conversion, QStringLiteral("ProfileFormat"), 0));
    SetPosition(cb_CPUUsage, ini.ReadInteger(Conversion, QStringLiteral("CPUusage"), 2));
    SetPosition(cb_Threads, ini.ReadInteger(Conversion, QStringLiteral("Threads"), 0));
    SetPosition(cb_VideoFormat, ini.ReadInteger(Conversion, QStringLiteral("VideoFormat2"), 0));
    cb_VideoFormatChange();
    // The encoder positions refer to the lists the container just refilled.
    const struct {
        QComboBox* box;
        const char* key;
        int initial;
    } positions[] = {
        {cb_VideoEncoder, "VideoEncoder2", 0},
        {cb_VideoAspect, "VideoAspect2", 0},
        {cb_VideoFrameSize, "VideoFrameSize2", 0},
        {cb_VideoFrameRate, "VideoFrameRate2", 0},
        {cb_VideoBitrate, "VideoBitRate2", 0},
        {cb_AudioFormat, "AudioFormat2", 0},
        {cb_AudioEncoder, "AudioEncoder2", 0},
        {cb_AudioChannel, "AudioChannel2", 0},
        {cb_AudioSampleRate, "AudioSampleRate2", 0},
        {cb_AudioBitrate, "AudioBitRate2", Catalogue::InitialAudioBitrate},
    };
    for (const auto& p : positions)
        SetPosition(p.box, ini.ReadInteger(Conversion, QLatin1String(p.key), p.initial));
    txt_Hosts->setText(ini.ReadString(Conversion, QStringLiteral("Hosts"), QString()));
    str_RemoteProgram =
        ini.ReadString(Conversion, QStringLiteral("RemoteProgram"), DefaultRemoteProgram);
    if (str_RemoteProgram.trimmed().isEmpty())
        str_RemoteProgram = DefaultRemoteProgram;
    // Not written back: only a settings file edited by hand lowers or raises it.
    int_StallSeconds =
        ini.ReadInteger(Conversion, QStringLiteral("StallSeconds"), DefaultStallSeconds);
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
    ini.WriteString(Conversion, QStringLiteral("Hosts"), QString());
    return ini.Save(path, error);
}

void Tfrm_Main::WriteSettings(IniFile& ini) const {
    ini.WriteInteger(Main, QStringLiteral("LocOption"),
                     chk_Specify->isChecked() ? 1 : (chk_Original->isChecked() ? 2 : 3));
    ini.WriteString(Main, QStringLiteral("Location"), txt_Path->text());
    ini.WriteString(Main, QStringLiteral("AddPath"), str_AddPath);
    ini.WriteInteger(Main, QStringLiteral("AddView"), int_AddView);
    if (isMaximized()) {
        ini.WriteBool(Main, QStringLiteral("Maximized"), true); // the last normal size stays
    } else {
        ini.WriteBool(Main, QStringLiteral("Maximized"), false);
        ini.WriteInteger(Main, QStringLiteral("Height"), height());
        ini.WriteInteger(Main, QStringLiteral("Width"), width());
    }
    ini.WriteBool(Main, QStringLiteral("OriginalSettings"), chk_OriginalSettings->isChecked());
    ini.WriteInteger(Main, QStringLiteral("Tab"), PageControl1->currentIndex());
    ini.WriteInteger(Conversion, QStringLiteral("CPUusage"), cb_CPUUsage->currentIndex());
    ini.WriteInteger(Conversion, QStringLiteral("Threads"), cb_Threads->currentIndex());
    ini.WriteBool(Main, QStringLiteral("Update"), Checkforupdate1->isChecked());
    ini.WriteString(Main, QStringLiteral("Custom"),
                    cb_VideoFrameSize->itemText(cb_VideoFrameSize->count() - 1));
    for (int column = 0; column < 4; ++column)
        ini.WriteInteger(Main, QStringLiteral("Column%1").arg(column + 1),
                         lw_Files->header()->sectionSize(column));
    const struct {
        const char* key;
        QComboBox* box;
    } positions[] = {
        {"VideoFormat2", cb_VideoFormat},       {"VideoEncoder2", cb_VideoEncoder},
        {"VideoAspect2", cb_VideoAspect},       {"VideoFrameSize2", cb_VideoFrameSize},
        {"VideoFrameRate2", cb_VideoFrameRate}, {"VideoBitRate2", cb_VideoBitrate},
        {"AudioFormat2", cb_AudioFormat},       {"AudioEncoder2", cb_AudioEncoder},
        {"AudioChannel2", cb_AudioChannel},     {"AudioSampleRate2", cb_AudioSampleRate},
        {"AudioBitRate2", cb_AudioBitrate},
    };
    for (const auto& p : positions)
        ini.WriteInteger(Conversion, QLatin1String(p.key), p.box->currentIndex());
    ini.WriteBool(Conversion, QStringLiteral("Dark"), Darktheme1->isChecked());
    ini.WriteInteger(Conversion, QStringLiteral("ProfileType"), cb_Type->currentIndex());
    ini.WriteInteger(Conversion, QStringLiteral("ProfileFormat"), cb_Format->currentIndex());
    ini.WriteString(Conversion, QStringLiteral("Hosts"), txt_Hosts->text());
    ini.WriteString(Conversion, QStringLiteral("RemoteProgram"), str_RemoteProgram);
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
