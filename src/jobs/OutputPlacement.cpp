/*
 * Decides where each file's output goes and moves a finished conversion from its temporary name to
 * that place. OutputPathOf and GiveDistinctOutputs settle the names. For each job, Prepare makes
 * the folder and picks the temporary name written to. PutInPlace then checks and places the
 * output, KeepStopped keeps what a stopped job left, and Discard removes it. Each check opens the
 * written file on the shared decoder and closes it before going on.
 */
#include "jobs/OutputPlacement.h"

#include "common/FileErrorTexts.h"
#include "common/SafeFile.h"
#include "jobs/RunTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString SystemErrorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

OutputPlacement::OutputPlacement(MediaDecoder& decoder, QString outputPath, QString extension)
    : m_decoder(decoder), m_outputPath(std::move(outputPath)), m_extension(std::move(extension)) {}

// A name already fixed for the file wins. Otherwise the folder is the run's, or the source's own
// when the run names none, and the file's own extension overrides the run's.
QString OutputPathOf(const RunFile& file, const QString& outputPath, const QString& extension) {
    if (file.output)
        return *file.output;
    const QString folder =
        outputPath.isEmpty() ? QFileInfo(file.path).absolutePath() + QLatin1Char('/') : outputPath;
    return folder + OutputFileName(file.caption, file.extension.value_or(extension));
}

QString NumberedOutput(const QString& output, int number) {
    const QFileInfo info(output);
    const QString name = info.fileName();
    // dot > 0 keeps a name that starts with a dot whole: "clip.mp4" becomes "clip (2).mp4", but
    // ".hidden" becomes ".hidden (2)".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString numbered = (dot > 0 ? name.left(dot) : name) +
                             QStringLiteral(" (%1)").arg(number) +
                             (dot > 0 ? name.mid(dot) : QString());
    return info.path() + QLatin1Char('/') + numbered;
}

void GiveDistinctOutputs(std::vector<RunFile>& files, QSet<QString>& taken,
                         const QString& outputPath, const QString& extension) {
    for (RunFile& file : files) {
        const QString output = OutputPathOf(file, outputPath, extension);
        QString candidate = output;
        // Names are compared by resolved path, so two spellings of one place collide. Numbers
        // start at 2 and always build on the unnumbered name: "a.mp3" taken gives "a (2).mp3",
        // then "a (3).mp3".
        for (int number = 2; taken.contains(ResolvedPath(candidate)); ++number)
            candidate = NumberedOutput(output, number);
        if (candidate != output)
            file.output = candidate;
        // Every chosen name is reserved against the files that follow and any later call sharing
        // taken.
        taken.insert(ResolvedPath(candidate));
    }
}

QString OutputPlacement::OutputPathFor(const RunFile& file) const {
    return OutputPathOf(file, m_outputPath, m_extension);
}

bool OutputPlacement::IsSameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing a never matches.
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

void OutputPlacement::Prepare(OutputJob& job) {
    // A file's own output folder (a watched sub-folder's place) may not be there yet.
    QDir().mkpath(QFileInfo(job.finalOutput).absolutePath());
    job.written = m_temporaries.NameFor(job.finalOutput);
}

std::optional<QString> OutputPlacement::Shortcoming(const OutputJob& job) {
    const QFileInfo result(job.written);
    // A missing or zero-byte output fails before the decoder is tried.
    if (!result.exists() || result.size() <= 0)
        return QStringLiteral("Output file is missing or empty: ") + job.finalOutput;
    if (!m_decoder.LoadFile(job.written))
        return QStringLiteral("The output cannot be opened: ") + m_decoder.LastErrMsg();
    const MediaFacts facts = FactsOfOpenFile(m_decoder);
    m_decoder.CloseFile();
    return OutputShortcoming(job.expected, facts);
}

std::optional<QString> OutputPlacement::PutInPlace(const OutputJob& job) {
    std::optional<QString> reason = Shortcoming(job);
    // A watched file taken away while it was converted is no longer wanted.
    if (!reason && !job.source.isEmpty() && !QFileInfo::exists(job.source))
        reason = QStringLiteral("The source file was removed while it was converted.");
    // The written data reaches the disk before the file gets its final name.
    if (!reason && !SyncToDisk(job.written))
        reason = CannotCreateFileText(job.finalOutput, SystemErrorText());
    if (!reason && job.replacing) {
        // rename() replaces the old file in one step: there is no moment without either.
        if (std::rename(QFile::encodeName(job.written).constData(),
                        QFile::encodeName(job.finalOutput).constData()) != 0)
            reason = QStringLiteral("Cannot replace ") + job.finalOutput + QStringLiteral(": ") +
                     SystemErrorText();
    } else if (!reason) {
        // Something that appeared under the name meanwhile is not ours to write over.
        QString error;
        if (!RenameWithoutReplacing(job.written, job.finalOutput, &error))
            reason = CannotCreateFileText(job.finalOutput, error);
    }
    // Any failure removes the temporary file, so a failed job leaves no temporary output behind.
    if (reason) {
        QFile::remove(job.written);
        return reason;
    }
    (void)SyncToDisk(QFileInfo(job.finalOutput).absolutePath()); // the rename itself
    return std::nullopt;
}

QString OutputPlacement::KeepStopped(const OutputJob& job) {
    const QFileInfo result(job.written);
    if (!result.exists())
        return {};
    // ffmpeg finishes a stopped file; one that was killed instead cannot be played.
    bool playable = result.size() > 0 && m_decoder.LoadFile(job.written);
    MediaFacts facts;
    if (playable) {
        facts = FactsOfOpenFile(m_decoder);
        m_decoder.CloseFile();
    }
    // A stopped output never replaces an existing file; if its name is taken, or the file will not
    // open, it is removed.
    if (playable && RenameWithoutReplacing(job.written, job.finalOutput)) {
        const qint64 reached =
            std::max({facts.duration, facts.videoDuration, facts.audioDuration, qint64(0)});
        return StoppedEarlyText(reached, job.expected.length);
    }
    QFile::remove(job.written);
    return QStringLiteral("Stopped early: the unfinished output was removed");
}

void OutputPlacement::Discard(const OutputJob& job) {
    // An empty written name means no temporary file was named for the job.
    if (!job.written.isEmpty())
        QFile::remove(job.written);
}
