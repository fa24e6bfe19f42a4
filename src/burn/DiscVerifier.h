#pragma once

#include "burn/DiscDirectory.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

// Compares a written disc with the files it was made from: reads the disc's root folder, then
// every file in the order it lies on the disc beside its source, and names the first byte
// that differs. Runs on a thread of its own; its signals arrive on the thread that owns it.

struct VerifySource {
    QString path;     // the source file
    QString discName; // its name in the disc's Joliet tree
};

struct VerifyProgress {
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
};

struct FileVerdict {
    QString path;
    QString difference; // empty when the file on the disc equals its source
};

struct VerifySummary {
    int files = 0;
    int failed = 0;
    QString error; // the disc could not be compared at all
    bool cancelled = false;

    bool Passed() const { return error.isEmpty() && !cancelled && failed == 0; }
};

class DiscVerifier : public QObject {
    Q_OBJECT
public:
    // read must be callable from the verifier's thread while it runs.
    DiscVerifier(DiscReader read, QList<VerifySource> sources, QObject* parent = nullptr);
    // Stops a running comparison and waits for its thread.
    ~DiscVerifier() override;

    void Start();
    // The comparison ends at its next step and reports itself cancelled.
    void Stop();

Q_SIGNALS:
    // One per source, in disc order (files missing from the disc first).
    void FileChecked(const FileVerdict& verdict);
    void Progress(const VerifyProgress& progress);
    // Always the last signal of a run.
    void Finished(const VerifySummary& summary);

private:
    void Run();
    // The difference of one file, or empty; bytesDone advances as the file is read.
    QString Compare(const QString& path, qint64 discOffset, qint64 discSize, qint64& bytesDone,
                    qint64 bytesTotal);
    void Post(const std::function<void()>& call);

    DiscReader m_read;
    QList<VerifySource> m_sources;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
