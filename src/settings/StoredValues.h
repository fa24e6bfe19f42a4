#pragma once

#include <QString>

// The stored custom frame size when it has the form the custom size dialog writes
// (width "x" height, either may be missing); otherwise, as for a damaged file, the default.
QString ValidCustomFrameSize(const QString& stored);
