#pragma once

#include <QIcon>
#include <QString>

// The desktop's name for the type of a file, looked up from the name alone (the file is
// never opened, and need not exist); at most 80 characters.
QString GetFileTypeName(const QString& path);

// The desktop's icon for the type of a file, from the name alone; the generic file icon when
// the desktop has none.
QIcon GetFileIcon(const QString& path);
