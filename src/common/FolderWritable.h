#pragma once

#include <QString>

// Creates and deletes a uniquely named empty file whose name starts with "$" in folder;
// the folder counts as writable when both succeed.
bool IsFolderWritable(const QString& folder);
