#pragma once

#include "platform/DiscBurner.h"

#include <QStringList>
#include <memory>

// The burner over libburn. The disc image (ISO 9660 with Joliet and Rock Ridge, bridged with
// UDF 1.02) is made by genisoimage and streamed through a libburn cache onto the drive.

// Extra drives beside the optical drives libburn finds: libburn addresses of pseudo drives,
// separated by ";" (for example "stdio:/tmp/disc.iso;stdio:/dev/fd/5"). Only "stdio:"
// addresses are taken. Unset by default.
inline constexpr const char* PseudoDrivesVariable = "REELSMITH_PSEUDO_DRIVES";

// The "stdio:" addresses listed in a value of PseudoDrivesVariable, in order, without blanks
// around them and without repeats.
QStringList PseudoDriveAddresses(const QString& value);

std::unique_ptr<DiscBurner> CreateLibburnBurner(QObject* parent = nullptr);
