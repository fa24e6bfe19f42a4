#pragma once

#include "filelist/SourceFacts.h"

#include <QString>
#include <optional>

// How big an output will be: the bit rates its option text asks for (or the source's where
// the text keeps them, copies a stream, or leaves the rate to the encoder), times the
// length, plus what the container adds. Rough by nature: encoders aim at a rate, not a size.
namespace SizeEstimate {

// The bytes of one source's output, converted with options into a file of this extension
// (".mp4"); none when the length or a rate it depends on is unknown.
std::optional<qint64> OutputBytes(const QString& options, const QString& extension,
                                  const SourceFacts& source, qint64 durationUs);

// Bits per second of an option value such as "1500k", "2M" or "128000"; 0 when it is none.
qint64 RateOf(const QString& value);

} // namespace SizeEstimate
