#pragma once

#include <QString>
#include <QStringList>

// Texts shown by the conversion and extraction windows.

// Output size: "#,0 KB" up to 1 MiB inclusive, "#,0.00 MB" above.
QString OutputSizeText(qint64 bytes);

// Seconds as a time of day "hh:mm:ss" (hours run modulo 24), as the timers show them.
QString ClockText(qint64 seconds);

// The overwrite question for an output file name.
QString OverwriteQuestion(const QString& outputFileName);

// The question when the output would take the place of its own source.
QString ReplaceSourceQuestion(const QString& sourceFileName);

// Output file name: the source name with the part after its last dot replaced by
// extension (".mp4"); a name without a dot gets it appended. An empty extension removes
// the source's extension and adds none.
QString OutputFileName(const QString& sourceFileName, const QString& extension);

// A length in microseconds as the log gives it: "3.1 s".
QString SecondsText(qint64 microseconds);

// The line of a file stopped before its end whose output was kept: "Stopped early: the output
// holds 3.1 s of 10.0 s" (without "of …" when the whole length is not known).
QString StoppedEarlyText(qint64 reached, qint64 whole);

// The run log as "log.txt" holds it: UTF-16 little-endian, no byte-order mark, every line
// ended by CR LF.
QByteArray RunLogBytes(const QStringList& lines);
