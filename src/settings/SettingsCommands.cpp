#include "settings/SettingsCommands.h"

#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListPane.h"
#include "settings/IniFile.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsPanel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <utility>

namespace {
// A settings file that is there but cannot be read holds what the user had: written over,
// it would be defaults. It stays as it is, and the user learns so once.
QString KeptSettingsText(const QString& path, const QString& reason) {
    return CannotOpenFileText(path, reason) +
           QStringLiteral("\r\rChanges to the settings will not be saved; the file stays as it "
                          "is.");
}
} // namespace

SettingsCommands::SettingsCommands(Needs needs)
    : QObject(needs.window), m_needs(std::move(needs)) {}

void SettingsCommands::Load() {
    // A folder that cannot be created is no error: every value then takes its default.
    QDir().mkpath(SettingsFolder());
    IniFile ini;
    QString error;
    const bool loaded = ini.Load(SettingsFilePath(), &error);
    // A broken symbolic link has nothing to keep: saving makes the file it leads to.
    m_keepFile = !loaded && QFileInfo::exists(SettingsFilePath());
    if (!loaded)
        m_needs.messageBoxes->Show(m_needs.window,
                                   m_keepFile ? KeptSettingsText(SettingsFilePath(), error)
                                              : CannotOpenFileText(SettingsFilePath(), error),
                                   QStringLiteral("Error"), MessageBoxes::Icon::Error);

    const StoredSettings stored = ReadStoredSettings(ini);
    m_addFiles.folder = stored.addPath;
    m_addFiles.view = stored.addView;
    m_needs.checkForUpdate->setChecked(stored.checkForUpdate);

    // The list spans the whole window; before the first show it has no width of its own.
    QWidget& window = *m_needs.window;
    const int listWidth = window.width();
    const int fallbackWidths[4] = {listWidth / 4, listWidth / 5, listWidth / 4, listWidth / 4};
    std::array<int, 4> widths{};
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const int kept = stored.columnWidths[column];
        widths[column] = kept == StoredSettings::Unset ? fallbackWidths[column] : kept;
    }
    m_needs.list->SetColumnWidths(widths);
    const QSize standard = m_needs.defaultSize;
    const int height = stored.height == StoredSettings::Unset ? standard.height() : stored.height;
    const int width = stored.width == StoredSettings::Unset ? standard.width() : stored.width;
    QSize size(qMax(width, window.minimumWidth()), qMax(height, window.minimumHeight()));
    // A size larger than the screen (a hand-edited file, a smaller monitor since) would put
    // the menu or the status line out of reach.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    if (stored.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    m_needs.darkTheme->setChecked(stored.dark);
    m_needs.settings->Apply(stored);
    m_remoteProgram = stored.remoteProgram;
    // Not written back: only a settings file edited by hand lowers or raises it.
    m_stallSeconds = stored.stallSeconds;
    m_watchQuietSeconds = stored.watchQuietSeconds;
}

bool SettingsCommands::Save() {
    if (m_keepFile)
        return false; // said when it was read
    IniFile ini;
    QString error;
    // Keeps what others wrote into the file; one that has become unreadable since is kept.
    if (!ini.Load(SettingsFilePath(), &error) && QFileInfo::exists(SettingsFilePath())) {
        m_keepFile = true;
        m_needs.messageBoxes->Show(m_needs.window, KeptSettingsText(SettingsFilePath(), error),
                                   QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return false;
    }
    Write(ini);
    if (ini.Save(SettingsFilePath(), &error))
        return true;
    // The old file stays as it was; the user learns that this run's changes are not in it.
    m_needs.messageBoxes->Show(m_needs.window, CannotCreateFileText(SettingsFilePath(), error),
                               QStringLiteral("Error"), MessageBoxes::Icon::Error);
    return false;
}

bool SettingsCommands::SaveCopy(const QString& path, QString* error) const {
    IniFile ini;
    ini.Load(SettingsFilePath());
    Write(ini);
    // The computers that read this copy convert on their own; handing the files on again
    // would never end.
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Hosts"), QString());
    return ini.Save(path, error);
}

void SettingsCommands::Write(IniFile& ini) const {
    StoredSettings stored;
    const QWidget& window = *m_needs.window;
    stored.addPath = m_addFiles.folder;
    stored.addView = m_addFiles.view;
    stored.maximized = window.isMaximized();
    stored.height = window.height();
    stored.width = window.width();
    stored.checkForUpdate = m_needs.checkForUpdate->isChecked();
    stored.columnWidths = m_needs.list->ColumnWidths();
    stored.dark = m_needs.darkTheme->isChecked();
    stored.remoteProgram = m_remoteProgram;
    m_needs.settings->Snapshot(stored);
    WriteStoredSettings(ini, stored);
}

void SettingsCommands::RestoreDefaults() {
    QFile::remove(SettingsFilePath());
    Load();
    if (m_needs.applyLook)
        m_needs.applyLook(); // the check mark is off now: the standard look
    m_needs.settings->RestoreDefaults();
    QWidget& window = *m_needs.window;
    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    window.resize(m_needs.defaultSize);
    const int listWidth = window.width();
    m_needs.list->SetColumnWidths({listWidth / 4, listWidth / 5, listWidth / 4, listWidth / 4});
}
