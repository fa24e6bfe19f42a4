#pragma once

#include <QByteArray>

// What each fuzz target does with one input. The fuzzers and the regression test that replays
// their findings share these, so a crash input kept under fuzz/regressions/ fails a normal
// test run as well. A body aborts when a property of the parser does not hold.

// ".fls" documents: parse, then write the entries back and read them again.
void FuzzListDocument(const QByteArray& input);
// The settings file: every value the program reads, and a save and reload of the text.
void FuzzSettingsFile(const QByteArray& input);
// Option text split into arguments, with the unclosed-quote check.
void FuzzOptionText(const QByteArray& input);
// ffmpeg's progress stream, fed whole and in two pieces: the blocks must be the same.
void FuzzFfmpegProgress(const QByteArray& input);
// A media file's bytes opened and probed through the decoder layer.
void FuzzMediaProbe(const QByteArray& input);
