#pragma once

#include "settings/SettingsLocation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A settings file of the test's own: APPDATA leads to an empty folder while it lives, so
// what one test writes no later test reads.
class OwnSettingsFile {
public:
    OwnSettingsFile() : m_previous(qgetenv("APPDATA")) {
        qputenv("APPDATA", m_folder.path().toUtf8());
    }
    ~OwnSettingsFile() { qputenv("APPDATA", m_previous); }
    OwnSettingsFile(const OwnSettingsFile&) = delete;
    OwnSettingsFile& operator=(const OwnSettingsFile&) = delete;

    // The file's bytes as they are; false when they could not be written.
    bool Write(const QByteArray& text) const {
        QDir().mkpath(SettingsFolder());
        QFile file(SettingsFilePath());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    // Empty when there is no file.
    QByteArray Read() const {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QByteArray m_previous;
    QTemporaryDir m_folder;
};
