#pragma once

#include <QIcon>
#include <QString>

// The desktop's name for the type of a file, from its name and, when it exists, its content;
// at most 80 characters.
QString GetFileTypeName(const QString& path);

// The desktop's icon for the type of a file, from the name alone; the generic file icon when
// the desktop has none.
QIcon GetFileIcon(const QString& path);
