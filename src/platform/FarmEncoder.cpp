/*
 * Runs one file at a time on a ParallelFarm through the MediaEncoder interface. AddTask and
 * SetOutput store a single task (index 0), and Start submits the source and output pair and keeps
 * the job number in m_job, which stays -1 while no job is under way. JobEnded, connected in the
 * constructor, picks out this encoder's job, moves the returned file to the output, and calls
 * Terminate. Terminate emits OnTerminate twice: once for task 0 and once with index -1 for the
 * whole run.
 */
#include "platform/FarmEncoder.h"

#include "common/FileErrorTexts.h"
#include "common/SafeFile.h"
#include "platform/ParallelFarm.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

FarmEncoder::FarmEncoder(ParallelFarm& farm, QObject* parent) : MediaEncoder(parent), m_farm(farm) {
    connect(&farm, &ParallelFarm::JobEnded, this, &FarmEncoder::JobEnded);
}

bool FarmEncoder::LoadAVLib(const QString& folder) {
    (void)folder; // the converter runs on the other computers
    m_loaded = m_farm.Available();
    if (!m_loaded)
        m_error = QStringLiteral("Load library %1 error(#%2): %3")
                      .arg(QStringLiteral("parallel"))
                      .arg(2)
                      .arg(m_farm.LastError());
    return m_loaded;
}

void FarmEncoder::ClearTasks() {
    m_hasTask = false;
    m_source.clear();
    m_output.clear();
}

int FarmEncoder::AddTask(const QString& source, const TInputOptions& input) {
    (void)input;
    // m_job is only reset in Terminate, so no new task is taken until the submitted job has been
    // reported.
    if (m_job >= 0) {
        m_error = QStringLiteral("A file is still under way.");
        return -1;
    }
    m_source = source;
    m_hasTask = true;
    return 0;
}

int FarmEncoder::SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) {
    // The options are built again on the other computer from the same settings.
    (void)options;
    // Only task index 0 exists, and it must have been added first.
    if (taskIndex != 0 || !m_hasTask) {
        m_error = QStringLiteral("No such task.");
        return -1;
    }
    m_output = output;
    return 0;
}

void FarmEncoder::RemoveTask(int taskIndex) {
    if (taskIndex == 0)
        ClearTasks();
}

void FarmEncoder::Start(int threadCount) {
    (void)threadCount;
    if (!m_hasTask || m_output.isEmpty()) {
        // Deferred through the event loop, so OnTerminate reaches receivers after Start has
        // returned rather than inside it.
        QTimer::singleShot(0, this, [this] { Terminate(true, QStringLiteral("No task.")); });
        return;
    }
    m_job = m_farm.Submit(m_source, m_output);
    if (m_job < 0) {
        const QString reason = m_farm.LastError();
        QTimer::singleShot(0, this, [this, reason] { Terminate(true, reason); });
    }
}

void FarmEncoder::Stop(bool wait) {
    (void)wait;
    // Does not emit OnTerminate itself.
    m_farm.Stop();
}

void FarmEncoder::JobEnded(int job, const QString& host, int exitStatus, const QString& problem) {
    // Several encoders may share one farm, so jobs that belong to others are ignored.
    if (job != m_job)
        return;
    const QString returned = m_farm.ReturnedPath(job);
    if (exitStatus != 0) {
        // A failed job's partial output is removed from the staging folder.
        QFile::remove(returned);
        Terminate(true, problem);
        return;
    }
    if (!QFileInfo(returned).isFile()) {
        Terminate(
            true,
            QStringLiteral("%1 converted the file but its output did not come back.").arg(host));
        return;
    }
    // The staging folder may lie on another file system: a rename there becomes a copy.
    // A file that appeared under the name meanwhile is not written over.
    QString error;
    if (!MoveFileWithoutReplacing(returned, m_output, &error)) {
        QFile::remove(returned);
        Terminate(true, CannotCreateFileText(m_output, error));
        return;
    }
    // The host converted the file to its end, whether or not a stop came meanwhile.
    Terminate(false, QString(), true);
}

void FarmEncoder::Terminate(bool exception, const QString& message, bool ranToEnd) {
    // Cleared before emitting, so a receiver can add the next task.
    m_job = -1;
    TTerminateInfo info;
    info.TaskIndex = 0;
    info.Finished = true;
    info.Exception = exception;
    info.ExceptionMsg = message;
    info.RanToEnd = ranToEnd;
    const QPointer<FarmEncoder> self(this);
    Q_EMIT OnTerminate(info);
    // A receiver of the first signal may delete this encoder; in that case nothing further touches
    // its members.
    if (!self)
        return;
    // The task is cleared before the run-end signal (TaskIndex -1), so that signal is sent with no
    // task left.
    ClearTasks();
    TTerminateInfo end;
    end.TaskIndex = -1;
    end.Finished = true;
    Q_EMIT OnTerminate(end);
}
