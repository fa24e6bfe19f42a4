#pragma once

#include "platform/MediaDecoder.h"

#include <QString>
#include <QtGlobal>

// The "Size:" text of the properties window: bytes, KB, MB with digit grouping and no
// decimals, or GB with exactly two decimals, in the user's locale.
QString PropertiesSizeText(qint64 bytes);

// The "BitRate:" text: the list's "2375 kb" as the rate it is, "2375 kb/s"; any other text
// ("-" for none) stays as it is.
QString PropertiesBitRateText(const QString& listText);

// The caption of a stream's row, its kind: "Video:", "Audio:", "Subtitle:", "Other:".
QString PropertiesStreamCaption(TStreamKind kind);

// What the row of a stream tells of it, what is known in this order: codec, frame size and
// rate (a cover picture says so instead of a rate), channel layout and sample rate, language,
// and the title in quotes. "-" when nothing is known.
QString PropertiesStreamText(const TStreamInfo& stream);
