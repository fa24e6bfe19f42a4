#pragma once

#include <QString>
#include <QtGlobal>

// The "Size:" text of the properties window: bytes, KB, MB with digit grouping and no
// decimals, or GB with exactly two decimals, in the user's locale.
QString PropertiesSizeText(qint64 bytes);
