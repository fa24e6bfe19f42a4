#pragma once

#include <QStringList>

class QMimeData;

// Local file paths of a drag or of the clipboard's file list (text/uri-list), in order.
QStringList LocalFilePaths(const QMimeData* data);

// Appends the paths of the clipboard's file list to files; other clipboard content adds nothing.
void GetClipboardFiles(QStringList& files);
