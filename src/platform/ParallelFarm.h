#pragma once

#include "platform/FarmPlan.h"
#include "platform/RunPreparation.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

// What a farm run is given.
struct FarmSettings {
    QList<FarmHost> hosts;
    QString remoteProgram;
    QString expectedVersion; // what "--version" prints here
    bool extractAudio = false;
    QString extension;    // of the outputs
    QString typedOptions; // a typed option text every host runs its files through; empty: none
    // Writes the run's settings snapshot (the settings file's format) to the path given.
    std::function<bool(const QString& path, QString* error)> saveSettings;
    int retries = 3;
};

// One GNU Parallel process spreading a run's files over the hosts of a hosts file. Files
// are handed in one at a time as the run takes them up; parallel copies each to a host,
// runs the remote program on it unattended with the run's settings snapshot, brings the
// output back into a staging folder and removes what it copied. Each job's end is read
// from parallel's job log.
//
// Before the first file every host is asked for the remote program's version; a host that
// does not answer with this program's version is left out of the run.
class ParallelFarm : public QObject, public RunPreparation {
    Q_OBJECT
public:
    // Between the two signals of a stop: long enough for parallel to stop starting jobs.
    static constexpr int SecondSignalDelayMs = 2000;
    // After that, parallel is ended by force (remote jobs may then run to their end).
    static constexpr int KillDelayMs = 12000;
    static constexpr int PollIntervalMs = 250;
    static constexpr int VersionTimeoutMs = 60000;

    explicit ParallelFarm(FarmSettings settings, QObject* parent = nullptr);
    ~ParallelFarm() override;

    int Slots() const { return FarmSlots(m_settings.hosts); }
    // Whether parallel is found; false with the reason in LastError().
    bool Available();
    QString LastError() const { return m_error; }

    void Prepare(Log log, std::function<void(bool ok)> done) override;

    // Hands a file to parallel, to become output here: the job's number, or -1 with the
    // reason in LastError().
    int Submit(const QString& source, const QString& output);
    // No more files for now. Parallel only notices that its jobs have ended when it reads
    // input, so the input of the files handed in so far is closed here; files that come
    // later go to a parallel of their own.
    void FilesHandedOut() override;
    // Where a job's output is once it ended well.
    QString ReturnedPath(int job) const;
    // Stops starting new jobs, then ends the running ones; repeated calls change nothing.
    void Stop();

Q_SIGNALS:
    // exitStatus of the remote program, -1 when the job never ran to its end.
    void JobEnded(int job, const QString& host, int exitStatus, const QString& problem);

private:
    // One parallel process and the jobs handed to it.
    struct Batch {
        QProcess* process = nullptr;
        QString jobLog;
        QHash<int, int> jobs; // parallel's sequence number -> job
        int nextSequence = 1;
        QString output; // parallel's own words, the last part
    };

    Batch* StartBatch();
    void CheckAnswered(int host, QProcess* process);
    void ReadJobLogs();
    void ReadJobLog(Batch& batch);
    void BatchFinished(Batch* batch);
    void EndJob(Batch& batch, int sequence, const QString& host, int exitStatus,
                const QString& problem);
    void SignalAll(int signalNumber);
    // What a stopped parallel left in the run's folder on the hosts goes.
    void StartRemoteCleanup();
    // Cleans the hosts and the staging folder should the program be killed during the run.
    void StartGuard();

    FarmSettings m_settings;
    QString m_error;
    QTemporaryDir m_staging;
    FarmJobPlan m_plan;
    std::vector<std::unique_ptr<Batch>> m_batches;
    Batch* m_open = nullptr; // the batch that takes files
    QTimer m_poll;
    struct StagedJob {
        QString name;      // the staged source's
        QString extension; // of its output
    };
    QHash<int, StagedJob> m_staged; // job under way -> its staged source
    int m_nextJob = 1;
    bool m_stopping = false;
    QProcess* m_cleanup = nullptr;
    QProcess* m_guard = nullptr;
    bool m_cleanupStarted = false;

    Log m_log;
    std::function<void(bool)> m_done;
    QList<bool> m_usable; // per host of the hosts file
    int m_unanswered = 0;
};
