/*
 * Expands dropped paths into candidate video files and probes them, off the interface thread. Run
 * loads the media libraries, then CollectCandidates walks folders and checks files in order,
 * emitting Dropped with a reason for each one refused. ProbeCandidates spreads the probing over a
 * few threads of its own while the job's thread hands out the results in candidate order as
 * batched RowsAdded and LabelChanged signals. m_cancelRequested is read by the folder search,
 * every probe thread and the reporting loop, and Finished is emitted once per Run, after a load
 * failure too.
 */
#include "filelist/AddingJob.h"

#include "common/LocalNames.h"
#include "common/SafeFile.h"
#include "filelist/AcceptedFiles.h"
#include "filelist/DroppedFile.h"
#include "filelist/ListFolders.h"
#include "filelist/RowBuilder.h"
#include "platform/FolderFinder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {
// Rows and label texts are handed to the window at most this often; a signal per file
// would flood the window's event queue when thousands of small files probe quickly.
constexpr qint64 ReportIntervalMs = 40;
// Used only when the request sets no probeThreads count of its own.
constexpr int MaxProbeThreads = 4;

// Looks each distinct extension up once per run; keys are lowercased, so "A.MKV" and "b.mkv" share
// an entry, and a name without a dot is keyed by an empty text.
class MimeTypeCache {
public:
    QString ForName(const QString& fileName) {
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
        auto it = m_byExtension.constFind(extension);
        if (it != m_byExtension.constEnd())
            return *it;
        const QString name =
            m_database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
        m_byExtension.insert(extension, name);
        return name;
    }

private:
    QMimeDatabase m_database;
    QHash<QString, QString> m_byExtension;
};
} // namespace

AddingJob::AddingJob(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)) {}

QString AddingJob::SearchingText(const QString& folder) {
    // Each \r stands for a line break; the window turns them into real ones.
    return QStringLiteral("Searching in folders...\r\r") + folder;
}

QString AddingJob::ProbingText(int index, int count, const QString& path) {
    // index counts from zero: the first of 12 files reads "1 of 12".
    return QStringLiteral("%1 of %2\r\r").arg(index + 1).arg(count) + path;
}

void AddingJob::Run() {
    auto decoder = m_request.decoderFactory();
    // This decoder only loads the libraries; each probe thread makes a decoder of its own later.
    if (!decoder->AVLibLoaded() && !decoder->LoadAVLib(m_request.libraryFolder)) {
        Q_EMIT LoadFailed(decoder->LastErrMsg());
        Q_EMIT Finished();
        return;
    }
    const QStringList candidates = CollectCandidates();
    ProbeCandidates(candidates);
    Q_EMIT Finished();
}

QStringList AddingJob::CollectCandidates() {
    QStringList candidates;
    const FolderFinder finder(AcceptedMaskText);
    // Left empty until a document's folder needs it, so drops that name no such folder never look
    // up other users' homes.
    std::optional<QStringList> otherHomes; // looked up at the first folder of a document
    for (const QString& path : m_request.pendingPaths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const bool ofDocument = m_request.documentEntries.contains(path);
            if (ofDocument) {
                if (!otherHomes)
                    otherHomes = OtherUsersHomes();
                const QString refusal = ListFolderRefusal(path, *otherHomes);
                if (!refusal.isEmpty()) {
                    Q_EMIT Dropped(path, refusal);
                    continue;
                }
            }
            Q_EMIT LabelChanged(SearchingText(path));
            const qsizetype before = candidates.size();
            // -1 means no limit; only folders a list document named are capped.
            const qsizetype limit = ofDocument ? m_request.documentFolderLimit : -1;
            // Counts only what this folder added: with a limit of 500, the 501st file found under
            // it stops the search.
            const auto overLimit = [&] { return limit >= 0 && candidates.size() - before > limit; };
            // Cancel ends a search of a huge tree at once; nothing is probed then.
            finder.Search(
                path,
                [&](const QString& folder, const QString& fileName) {
                    // Each accepted file found under the folder becomes a candidate, appended
                    // after those of earlier paths.
                    candidates.append(folder + fileName);
                },
                [this, &overLimit] { return m_cancelRequested.load() || overLimit(); },
                [this](const QString& folder, const QString& shown) {
                    Q_EMIT Dropped(folder + shown, DropReason::NameNotUtf8);
                });
            // Past the limit the search stopped: none of what it found so far is taken.
            if (overLimit()) {
                // Drops every file of this folder and keeps those of earlier paths.
                candidates.resize(before);
                Q_EMIT Dropped(path, FolderOverLimitText(limit));
            }
        } else if (IsUndecodableName(path)) {
            // Checked before existence, so a name that cannot be decoded is reported as such, not
            // as missing.
            Q_EMIT Dropped(path, DropReason::NameNotUtf8);
        } else if (!info.exists()) {
            Q_EMIT Dropped(path, DropReason::NotFound);
        } else if (!IsRegularFile(path)) {
            Q_EMIT Dropped(path, DropReason::NotAFile); // a named pipe would block the probe
        } else if (!PassesExtensionTest(path)) {
            Q_EMIT Dropped(path, DropReason::NotAccepted);
        } else {
            candidates.append(path);
        }
    }
    return candidates;
}

void AddingJob::ProbeCandidates(const QStringList& candidates) {
    const int count = static_cast<int>(candidates.size());
    // Nothing to probe, or cancelled during the search: no thread is started and no rows are sent.
    if (count == 0 || m_cancelRequested)
        return;

    // Probing is the slow part, so several decoders probe ahead in parallel; rows are
    // still handed over in candidate order. A path already listed, or met earlier in this
    // run, is not probed again.
    std::vector<bool> alreadyListed(static_cast<std::size_t>(count));
    {
        // A copy, so earlier candidates of this run count as listed: of two equal paths the first
        // is probed and the second dropped.
        QSet<QString> seen = m_request.listedPaths;
        for (int i = 0; i < count; ++i) {
            alreadyListed[static_cast<std::size_t>(i)] = seen.contains(candidates[i]);
            seen.insert(candidates[i]);
        }
    }
    // One per candidate, written by a probe thread under the mutex and read in order by the
    // reporting loop; done marks a slot as filled even when nothing was probed.
    struct Slot {
        bool done = false;
        std::optional<ProbedFile> probed;
        QString dropReason; // why a file that was looked at is not added
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count));
    std::mutex mutex;
    std::condition_variable ready;
    // Each thread takes the next unclaimed index, so no candidate is handed to two threads.
    std::atomic<int> next{0};

    auto probeLoop = [&]() {
        auto decoder = m_request.decoderFactory();
        // Lets a slow probe end early when the user cancels.
        decoder->SetInterruptTest([this] { return m_cancelRequested.load(); });
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            const auto slot = static_cast<std::size_t>(i);
            std::optional<ProbedFile> probed;
            QString dropReason;
            // Read once per file: a cancelled slot is still marked done, so a reporting loop
            // waiting on it wakes, and the thread then stops.
            const bool cancelled = m_cancelRequested;
            if (!cancelled && alreadyListed[slot]) {
                dropReason = DropReason::AlreadyListed;
            } else if (!cancelled) {
                const QString& path = candidates[i];
                const QFileInfo info(path);
                // Checked again: a file may have been swapped for a named pipe meanwhile.
                if (!info.exists()) {
                    dropReason = DropReason::NotFound;
                } else if (!IsRegularFile(path)) {
                    dropReason = DropReason::NotAFile;
                } else if (!PassesExtensionTest(path)) {
                    dropReason = DropReason::NotAccepted;
                } else if (!decoder->LoadFile(path)) {
                    const QString why = decoder->LastErrMsg();
                    // The decoder's error text, when there is one, is appended in brackets after
                    // the NotMedia reason.
                    dropReason = why.isEmpty() ? DropReason::NotMedia
                                               : DropReason::NotMedia + QStringLiteral(" (") + why +
                                                     QLatin1Char(')');
                } else {
                    probed = ReadProbedFile(*decoder, path, FileSizeOf(path));
                    // Closed after reading, so the decoder is free for this thread's next file.
                    decoder->CloseFile();
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[slot].probed = std::move(probed);
                slots[slot].dropReason = std::move(dropReason);
                slots[slot].done = true;
            }
            // Wakes the reporting loop, which may be waiting on this slot or another.
            ready.notify_all();
            if (cancelled)
                return;
        }
    };

    // Example: with no count set and an idealThreadCount of 8, 4 threads are used; with only 3
    // candidates, 3.
    int threads = m_request.probeThreads > 0
                      ? m_request.probeThreads
                      : qBound(1, QThread::idealThreadCount(), MaxProbeThreads);
    threads = qMin(threads, count);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(probeLoop);

    MimeTypeCache mimeTypes;
    QVector<FileRow> batch;
    QElapsedTimer sinceReport;
    sinceReport.start();
    for (int i = 0; i < count; ++i) {
        // Rows not yet handed over stay in batch and are sent after the workers are joined.
        if (m_cancelRequested)
            break;
        // The first file is reported at once, later ones at most every ReportIntervalMs; rows
        // gathered in between wait in batch.
        if (i == 0 || sinceReport.elapsed() >= ReportIntervalMs) {
            Q_EMIT LabelChanged(ProbingText(i, count, candidates[i]));
            if (!batch.isEmpty()) {
                Q_EMIT RowsAdded(batch);
                batch.clear();
            }
            sinceReport.restart();
        }
        std::optional<ProbedFile> probed;
        QString dropReason;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits for this one slot even when later ones are done, which keeps rows and drops in
            // candidate order.
            ready.wait(lock, [&] { return slots[static_cast<std::size_t>(i)].done; });
            probed = std::move(slots[static_cast<std::size_t>(i)].probed);
            dropReason = std::move(slots[static_cast<std::size_t>(i)].dropReason);
        }
        if (!dropReason.isEmpty())
            Q_EMIT Dropped(candidates[i], dropReason);
        if (!probed)
            continue;
        // The row's type comes from the file name alone, through the cache.
        batch.append(BuildFileRow(*probed, mimeTypes.ForName(QFileInfo(probed->path).fileName())));
    }
    // After a cancel, workers still busy finish the file in hand and take no other.
    next = count;
    // Joined before returning, since the workers use slots, the mutex and candidates from this
    // frame.
    for (auto& worker : workers)
        worker.join();
    // Sends the rows no report tick has sent yet; after a cancel these are still handed over.
    if (!batch.isEmpty())
        Q_EMIT RowsAdded(batch);
}
