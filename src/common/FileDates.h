#pragma once

#include <QString>
#include <ctime>
#include <optional>

// A file's modification time, to the nanosecond the file system keeps; none when the file
// cannot be read. Read it before anything may replace the file.
std::optional<timespec> ModificationTime(const QString& path);

// Gives the file this modification time and leaves its access time; the system's reason
// when it cannot.
std::optional<QString> SetModificationTime(const QString& path, const timespec& time);
