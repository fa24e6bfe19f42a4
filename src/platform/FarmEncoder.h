#pragma once

#include "platform/MediaEncoder.h"

#include <QPointer>

class ParallelFarm;

// One file at a time of a farm run: the encoder a run machine drives, whose job is a file
// handed to GNU Parallel and converted on another computer. The output comes back under the
// name the run asked for. There is no progress while the file is away, and no pause.
// The farm must outlive its encoders.
class FarmEncoder : public MediaEncoder {
    Q_OBJECT
public:
    explicit FarmEncoder(ParallelFarm& farm, QObject* parent = nullptr);

    bool AVLibLoaded() const override { return m_loaded; }
    bool LoadAVLib(const QString& folder) override;
    QString LastErrMsg() const override { return m_error; }
    void ClearTasks() override;
    int AddTask(const QString& source, const TInputOptions& input) override;
    int SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) override;
    void RemoveTask(int taskIndex) override;
    void SetThreadPriority(TThreadPriority) override {}
    void Start(int threadCount) override;
    void Pause() override {}
    void Resume() override {}
    void Stop(bool wait) override;

private:
    void JobEnded(int job, const QString& host, int exitStatus, const QString& problem);
    void Terminate(bool exception, const QString& message, bool ranToEnd = false);

    ParallelFarm& m_farm; // outlives its encoders
    bool m_loaded = false;
    QString m_error;
    QString m_source;
    QString m_output;
    bool m_hasTask = false;
    int m_job = -1;
};
