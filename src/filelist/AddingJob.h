#pragma once

#include "filelist/FileRow.h"
#include "filelist/ListDocument.h"
#include "platform/MediaDecoder.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <vector>

// The work behind the adding window: expands folders into candidate video files, probes
// every candidate with the media decoder and hands back one row per accepted file.
// Run() blocks and is meant for a worker thread; every report is a signal, so a window on
// another thread receives them queued. Cancel() may be called from any thread.
class AddingJob : public QObject {
    Q_OBJECT
public:
    struct Request {
        QStringList pendingPaths;  // files and folders, in the order given
        QSet<QString> listedPaths; // sources already in the list (compared exactly)
        QString libraryFolder;     // where the media libraries are loaded from
        MediaDecoderFactory decoderFactory;
        int probeThreads = 0; // 0: one per processor core
        // The pending paths that are entries of a list document: such a folder is searched
        // only where ListFolderRefusal allows and up to documentFolderLimit files.
        QSet<QString> documentEntries;
        qsizetype documentFolderLimit = MaxListDocumentEntries;
    };

    explicit AddingJob(Request request, QObject* parent = nullptr);

    void Run();
    // Stops a folder search at once and the probing before the next file.
    void Cancel() { m_cancelRequested = true; }
    bool CancelRequested() const { return m_cancelRequested; }

    // Text of the window's label: "Searching in folders...\r\r<folder>" or "2 of 7\r\r<path>".
    static QString SearchingText(const QString& folder);
    static QString ProbingText(int index, int count, const QString& path);

Q_SIGNALS:
    void LabelChanged(const QString& text);
    void RowsAdded(const QVector<FileRow>& rows);
    // The media libraries could not be loaded; nothing was added.
    void LoadFailed(const QString& message);
    // A path given or found that is not added, with the reason (DropReason).
    void Dropped(const QString& path, const QString& reason);
    void Finished();

private:
    QStringList CollectCandidates();
    void ProbeCandidates(const QStringList& candidates);

    Request m_request;
    std::atomic<bool> m_cancelRequested{false};
};
