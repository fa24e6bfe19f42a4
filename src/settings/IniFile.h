#pragma once

#include <QString>
#include <memory>

// An INI file read and written key by key, like the private-profile functions: section and
// key names ignore letter case, the file keeps its order and every section and key it
// holds besides ours. Values are UTF-8.
class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // A missing file reads as empty, and so does one that cannot be read: then false with
    // the reason (only a regular file of a sane size is read, see ReadSmallFile, and only
    // text: a file with a NUL byte is refused).
    bool Load(const QString& path, QString* error = nullptr);
    void LoadText(const QByteArray& text);

    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the fallback.
    int ReadInteger(const QString& section, const QString& key, int fallback) const;
    // True when the value reads as an integer other than 0.
    bool ReadBool(const QString& section, const QString& key, bool fallback) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    QByteArray Text() const;
    // Creates missing folders and saves through SaveFileSafely: a crash or a full disk
    // never leaves a truncated file. False with the reason on failure.
    bool Save(const QString& path, QString* error = nullptr) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// The integer of a value as the private-profile functions read it; ok false when none.
int ParseIniInteger(const QString& text, bool* ok);
