#include "settings/IniFile.h"

#include "common/SafeFile.h"

#include <QDir>
#include <QFileInfo>
// Debian builds the library with ICU; the header must be read the same way.
#define SI_CONVERT_ICU
#include <SimpleIni.h>
#include <string>

struct IniFile::Data {
    // Case-insensitive names, UTF-8, one value per key. Lines are written "key=value", as
    // the private-profile functions write them; "key = value" still reads.
    Data() { ini.SetSpaces(false); }
    CSimpleIniA ini{true, false, false};
};

namespace {
std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}
} // namespace

IniFile::IniFile() : m_data(std::make_unique<Data>()) {}
IniFile::~IniFile() = default;

bool IniFile::Load(const QString& path, QString* error) {
    QByteArray text;
    const bool missing = !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    bool read = missing || ReadSmallFile(path, MaxDocumentBytes, text, error);
    // The INI reader stops at a NUL: what follows would be gone after the next save.
    if (read && text.contains('\0')) {
        if (error)
            *error = QStringLiteral("It holds bytes that are not text.");
        text.clear();
        read = false;
    }
    LoadText(text);
    return read;
}

void IniFile::LoadText(const QByteArray& text) {
    m_data->ini.Reset();
    if (!text.isEmpty() &&
        m_data->ini.LoadData(text.constData(), static_cast<size_t>(text.size())) < 0)
        m_data->ini.Reset(); // not an INI file at all: every value takes its default
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const char* value = m_data->ini.GetValue(Utf8(section).c_str(), Utf8(key).c_str(), nullptr);
    return value ? QString::fromUtf8(value) : fallback;
}

int ParseIniInteger(const QString& text, bool* ok) {
    const QString trimmed = text.trimmed();
    bool parsed = false;
    int value = 0;
    if (trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toInt(&parsed, 16);
    else if (trimmed.startsWith(QLatin1Char('$')))
        value = trimmed.mid(1).toInt(&parsed, 16);
    else
        value = trimmed.toInt(&parsed, 10);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    const int value = ParseIniInteger(ReadString(section, key, QString()), &ok);
    return ok ? value : fallback;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A value is one line: a line break in it (a folder name may hold one) would end the
    // value there and turn the rest into keys or sections, spoiling the ones after it.
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_data->ini.SetValue(Utf8(section).c_str(), Utf8(key).c_str(), Utf8(line).c_str());
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
}

QByteArray IniFile::Text() const {
    std::string text;
    m_data->ini.Save(text);
    return QByteArray::fromStdString(text);
}

bool IniFile::Save(const QString& path, QString* error) const {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return false;
    }
    return SaveFileSafely(path, Text(), error);
}
