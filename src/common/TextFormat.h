#pragma once

#include <QString>
#include <QtGlobal>

// Display formats shared by the file list, the status line, the run windows and
// the properties window. Numbers follow the default QLocale (the user's locale).

constexpr qint64 MicrosecondsPerSecond = 1000000;

// Microseconds to "hh:mm:ss"; the fraction of a second is dropped and hours never wrap.
QString DurationToText(qint64 microseconds);

// Bytes to "N MB" (whole, grouped) up to 1 GiB inclusive, "N.NN GB" above.
QString SizeToText(qint64 bytes);

// A byte count grouped by thousands with no decimals; 0 gives an empty text.
QString GroupedBytesText(qint64 bytes);

// "29.97 fps"; "-" when the rate cannot be computed.
QString FrameRateText(int numerator, int denominator);

// "1500 kb" from bits per second; "-" when the rate is 0 or unknown.
QString VideoBitRateText(qint64 bitsPerSecond);

// "1920x1080"
QString FrameSizeText(int width, int height);
