#pragma once

#include "platform/FfmpegProgress.h"
#include "platform/MediaEncoder.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <future>
#include <memory>
#include <sys/types.h>

class QTimer;

// The media encoder as one ffmpeg child process per task. The child can crash or hang on
// a bad file without taking the window along, and ffmpeg's own parser reads the option
// text, so every option the user can type means what it means to ffmpeg.
class FFEncoder : public MediaEncoder {
    Q_OBJECT
public:
    // programName: the converter looked for by LoadAVLib; tests name one that is missing.
    explicit FFEncoder(QObject* parent = nullptr,
                       const QString& programName = QStringLiteral("ffmpeg"));
    ~FFEncoder() override;

    static std::unique_ptr<MediaEncoder> Create();

    // True once any encoder of this process has found a usable converter.
    bool AVLibLoaded() const override;
    // Error numbers of the loader message: 2 not found, 13 not executable, 8 does not run
    // or does not say its version, otherwise the library major version that was found.
    bool LoadAVLib(const QString& folder) override;
    QString LastErrMsg() const override { return m_lastError; }

    void ClearTasks() override;
    int AddTask(const QString& source, const TInputOptions& input) override;
    int SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) override;
    void RemoveTask(int taskIndex) override;
    void SetThreadPriority(TThreadPriority priority) override { m_priority = priority; }
    void SetStallLimit(int milliseconds) override { m_stallLimitMs = milliseconds; }

    // Runs the tasks one after the other (threadCount caps how many run at once; one is
    // all a run ever has).
    void Start(int threadCount) override;
    void Pause() override;
    void Resume() override;
    // Never blocks, whatever wait says: the end reports come through the event loop. A task
    // that was added but not started yet is reported as stopped when Start is called.
    void Stop(bool wait) override;

    // The converter LoadAVLib found; empty before.
    QString Program() const { return ProgramForRun(); }

    // The arguments given to the converter for a task (tests and the benchmark read them).
    QStringList TaskArguments(int taskIndex) const;

    // How long a stopped task may take to finish its file before it is killed.
    static constexpr int StopGraceMs = 15000;
    // No real conversion goes this long without a progress report (ffmpeg sends one about
    // every half second, also while it waits for its encoder's first frames).
    static constexpr int DefaultStallLimitMs = 10 * 60 * 1000;

private:
    struct Task {
        QString source;
        QString output;
        QStringList inputArguments;
        QStringList outputArguments;
        std::shared_future<qint64> totalDuration; // microseconds, 0 when unknown
        bool removed = false;
        bool queued = false;  // taken into a job by Start; a task runs once
        bool stopped = false; // Stop came before it could start
    };

    QString ProgramForRun() const;
    bool ValidIndex(int taskIndex) const;
    void StartNext();
    void ReadProgress();
    void ReadErrors();
    void ProcessFinished(int exitCode, QProcess::ExitStatus status);
    void ProcessFailedToStart();
    // A task that ended well is reported once its output is on the disk.
    void SyncThenEnd(const QString& output);
    void SyncDone();
    void EndTask(bool exception, const QString& message);
    void EndJob();
    void SendSignal(int signalNumber);
    void StopProcess();
    void Stalled();

    QString m_programName;
    QString m_program; // what this encoder's LoadAVLib found
    QString m_lastError;
    TThreadPriority m_priority = TThreadPriority::Normal;
    QVector<Task> m_tasks;
    QVector<int> m_queue; // task indexes still to run in this job
    bool m_jobRunning = false;

    // The task in hand.
    QPointer<QProcess> m_process;
    int m_current = -1;
    QString m_currentOutput;
    pid_t m_pid = 0; // the converter's, which leads its own process group
    bool m_paused = false;
    bool m_stopping = false;
    bool m_stalled = false; // stopped by the stall limit, not by the user
    QTimer* m_killTimer = nullptr;
    QTimer* m_stallTimer = nullptr;
    int m_stallLimitMs = DefaultStallLimitMs;
    FfmpegProgressReader m_progressReader;
    qint64 m_furthestTime = -1; // the furthest position and size the task has reported
    qint64 m_furthestSize = -1;
    bool m_syncing = false;
    std::future<void> m_sync;
    TProgressInfo m_progress;
    std::shared_future<qint64> m_duration; // until it has gone into m_progress
    QByteArray m_errors;                   // the tail of ffmpeg's error output
};
