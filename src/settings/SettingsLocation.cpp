/*
 * Works out where the settings file lives. A path given through UseSettingsFile takes precedence
 * over the folder built from the environment. SettingsFolder and SettingsFilePath both check that
 * stored path first, so they always agree.
 */
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Set once at start-up, before anything reads the settings.
QString& GivenSettingsFile() {
    static QString path;
    return path;
}
} // namespace

void UseSettingsFile(const QString& path) {
    // The path is made absolute at once, so a relative path given at start-up keeps naming the
    // same file if the working folder changes later.
    GivenSettingsFile() = QFileInfo(path).absoluteFilePath();
}

QString SettingsFolder() {
    if (!GivenSettingsFile().isEmpty())
        return QFileInfo(GivenSettingsFile()).absolutePath() + QLatin1Char('/');
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("Quenvale/Reelsmith/");
}

QString SettingsFilePath() {
    if (!GivenSettingsFile().isEmpty())
        return GivenSettingsFile();
    return SettingsFolder() + QStringLiteral("reelsmith.ini");
}
