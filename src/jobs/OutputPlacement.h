#pragma once

#include "jobs/OutputCheck.h"
#include "jobs/RunOutcome.h"
#include "jobs/TemporaryOutputs.h"
#include "platform/MediaDecoder.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// One job's output: where the user wants it and where the converter writes it meanwhile.
struct OutputJob {
    QString finalOutput;    // empty while no job holds the slot
    QString written;        // a hidden name beside it; empty until the job has it
    bool replacing = false; // an old file stands under the final name
    QString source;         // must still be there when the job ends (a watch's); empty: need not
    OutputExpectation expected;
};

// Where a listed file's output goes: in outputPath (empty: beside its source), under the
// source's name with extension (unless the file has its own).
QString OutputPathOf(const RunFile& file, const QString& outputPath, const QString& extension);

// Gives every file of a run an output of its own: a file whose output another file of the
// run already has (IMG_0001.mp4 of two camera folders, a.avi and a.mkv into MKV) gets
// " (2)", " (3)", ... before its extension, in list order, so no file of the run ever
// writes over another's. taken: the outputs given so far (ResolvedPath), and grows.
// "dir/a (2).mp4" for number 2 of "dir/a.mp4": a name of its own for the same output.
QString NumberedOutput(const QString& output, int number);
void GiveDistinctOutputs(std::vector<RunFile>& files, QSet<QString>& taken,
                         const QString& outputPath, const QString& extension);

// Where a listed file's output goes, and how a finished job's output is put there: only when
// it is whole (it opens, has the streams its options ask for, is as long as what was
// converted, and is on the disk), renamed over an old file in one step, so the old file is
// never lost to a failed or short job.
class OutputPlacement {
public:
    // outputPath: empty (beside each source) or a folder ending with '/'.
    OutputPlacement(MediaDecoder& decoder, QString outputPath, QString extension);

    QString OutputPathFor(const RunFile& file) const;
    // Whether two names lead to one existing file.
    static bool IsSameFile(const QString& a, const QString& b);

    // Gives the job its hidden name.
    void Prepare(OutputJob& job);
    // A job that ended well: its output under the final name, or why not (for the log).
    std::optional<QString> PutInPlace(const OutputJob& job);
    // A stopped job's new output stays as far as it got, when it can be played: the line
    // that says so; a broken one is removed and said so.
    QString KeepStopped(const OutputJob& job);
    // A failed job leaves nothing of its own behind.
    void Discard(const OutputJob& job);

private:
    std::optional<QString> Shortcoming(const OutputJob& job);

    MediaDecoder& m_decoder;
    QString m_outputPath;
    QString m_extension;
    TemporaryOutputs m_temporaries;
};
