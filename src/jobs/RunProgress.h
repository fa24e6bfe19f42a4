#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

// How far a run over several files has got, measured in media time: the seconds of all files
// converted so far over the seconds of all files. Several files may advance at once.
//
// Only work that was done counts: a converted file counts whole, a file under way as far as
// it got, and a file that ended without being converted (failed, skipped) not at all, so a
// run ends at 100 % only when every file was converted. The pace of the run is taken from the
// media time that went through the converter: a skipped file does not make the run look
// faster than it is.
class RunProgress {
public:
    // The expected length of each file in microseconds; 0 or less when unknown.
    explicit RunProgress(std::vector<qint64> expected = {});

    // A better figure for a file's length (the probed source, the converter's own total).
    void SetExpected(int file, qint64 microseconds);
    // The converter has written this much of the file.
    void SetReached(int file, qint64 microseconds);
    // A converted file was converted to its end, whatever the last report said.
    void SetEnded(int file, bool converted);

    // The run's list changed while it went: a file added at the end, taken out, or moved to
    // another place (the files between shift by one).
    void Append(qint64 expected);
    void Remove(int file);
    void Move(int from, int to);

    // Whole percent of the run, 0 to 100; -1 while no length is known at all.
    int Percent() const;
    // The run is over: the share of it that was done, by length, or by the number of files
    // converted when no length is known; -1 for a run without files.
    int FinalPercent() const;
    // The share of one file, 0 to 100; -1 while its length is unknown.
    int FilePercent(int file) const;
    // Seconds still to go, given the seconds the run has spent converting; none while
    // nothing has been converted yet.
    std::optional<qint64> RemainingSeconds(qint64 elapsedSeconds) const;

private:
    struct File {
        qint64 expected = 0;
        qint64 reached = 0;
        bool ended = false;
        bool converted = false;
    };
    bool Valid(int file) const;
    // Reached time that counts: never more than the file's length when that is known.
    static qint64 Counted(const File& file);

    std::vector<File> m_files;
};
