#pragma once

#include <QString>

// Whether ffmpeg takes an option text typed by the user: a short conversion of a generated
// picture and sound with exactly these options, into a file of the given extension (".mkv").
// What ffmpeg can decide from the options alone is checked (unknown options, encoders and
// filters, values they cannot take); a stream copy is taken, since what it fits depends on
// each source.
// Empty when it converts; otherwise ffmpeg's reason. The event loop keeps the windows painted
// meanwhile, without taking any input. A check that cannot run (no converter, no answer
// in time) passes: the run then says what is wrong with each file.
QString CheckFfmpegOptions(const QString& options, const QString& extension);
