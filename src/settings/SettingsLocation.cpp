#include "settings/SettingsLocation.h"

#include <QDir>

QString SettingsFolder() {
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
    return SettingsFolder() + QStringLiteral("reelsmith.ini");
}
