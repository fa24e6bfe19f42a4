#pragma once

#include <QString>

// The messages of a file that could not be read or saved, with the system's reason. Built
// by concatenation: a path may hold "%1" and must show as it is.
inline QString CannotOpenFileText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + reason;
}

inline QString CannotCreateFileText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"") + path + QStringLiteral("\". ") + reason;
}
