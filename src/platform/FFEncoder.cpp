#include "platform/FFEncoder.h"

#include "common/OptionText.h"
#include "common/SafeFile.h"
#include "platform/MediaFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace {
// The converter found by the first successful LoadAVLib of any encoder in this process;
// encoders that did not load one themselves run it.
QString& LoadedProgram() {
    static QString program;
    return program;
}

// The FFmpeg series the option texts are written for.
struct ExpectedLibrary {
    const char* name;
    int major;
};
const ExpectedLibrary ExpectedLibraries[] = {
    {"libavutil", 57},
    {"libavcodec", 59},
    {"libavformat", 59},
};

constexpr int VersionTimeoutMs = 10000;
constexpr qsizetype ErrorTailBytes = 16384;

QString LoaderError(const QString& library, int code, const QString& reason) {
    // One pass over the pattern: a "%2" in a folder name stays as it is.
    return QStringLiteral("Load library %1 error(#%2): %3")
        .arg(library, QString::number(code), reason);
}

QString SystemErrorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

int NiceValue(TThreadPriority priority) {
    switch (priority) {
    case TThreadPriority::Idle:
        return 19;
    case TThreadPriority::Lowest:
        return 10;
    case TThreadPriority::Normal:
        return 0;
    case TThreadPriority::Highest:
        return -5;
    }
    return 0;
}

// The source's length as the container gives it, else its longest stream; 0 when unknown.
qint64 DurationOf(const AVFormatContext* context) {
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return context->duration;
    qint64 longest = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = qMax<qint64>(
                longest, av_rescale_q(stream->duration, stream->time_base, MicrosecondTimeBase));
    }
    return longest;
}

// Runs beside the window (see AddTask).
qint64 ProbeDuration(const QString& source) {
    QString error;
    AVFormatContext* context = OpenMediaFile(source, QString(), error);
    if (!context)
        return 0; // ffmpeg itself will say what is wrong with the file
    const qint64 duration = DurationOf(context);
    avformat_close_input(&context);
    return duration;
}

// "1 second", "90 seconds", "10 minutes".
QString StallText(int seconds) {
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("1 minute")
                             : QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// ffmpeg can end with 0 after its output could not be written (a full disk during the
// trailer of a Matroska file, for one): these lines in its messages mean the file is not
// whole, whatever the exit code says.
bool SaysWriteFailed(const QByteArray& errors) {
    static const QRegularExpression writeError(
        QStringLiteral("Error writing trailer|Error closing file|av_interleaved_write_frame\\(\\)|"
                       "No space left on device|File too large|Disk quota exceeded"));
    return writeError.match(QString::fromUtf8(errors)).hasMatch();
}
} // namespace

FFEncoder::FFEncoder(QObject* parent, const QString& programName)
    : MediaEncoder(parent), m_programName(programName) {}

FFEncoder::~FFEncoder() {
    // The sync thread reports to this object: it must be done before the object goes.
    if (m_sync.valid())
        m_sync.wait();
    if (!m_process)
        return;
    // Nobody is left to hear the reports; still let ffmpeg finish its file rather than
    // leave it broken.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        SendSignal(SIGCONT);
        SendSignal(SIGINT);
        if (!m_process->waitForFinished(StopGraceMs)) {
            SendSignal(SIGKILL);
            m_process->waitForFinished();
        }
    }
}

std::unique_ptr<MediaEncoder> FFEncoder::Create() {
    return std::make_unique<FFEncoder>();
}

bool FFEncoder::AVLibLoaded() const {
    return !LoadedProgram().isEmpty();
}

bool FFEncoder::LoadAVLib(const QString& folder) {
    QString program;
    if (!folder.isEmpty()) {
        const QString candidate = QDir(folder).filePath(m_programName);
        if (QFileInfo(candidate).isFile())
            program = candidate;
    }
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(m_programName);
    if (program.isEmpty()) {
        m_lastError = LoaderError(m_programName, ENOENT, SystemErrorText(ENOENT));
        return false;
    }
    if (!QFileInfo(program).isExecutable()) {
        m_lastError = LoaderError(program, EACCES, SystemErrorText(EACCES));
        return false;
    }

    QProcess probe;
    probe.setProgram(program);
    probe.setArguments({QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start();
    const bool answered = probe.waitForFinished(VersionTimeoutMs);
    if (!answered && probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished();
        m_lastError = LoaderError(
            program, ETIMEDOUT,
            QStringLiteral("no answer to -version within %1 seconds").arg(VersionTimeoutMs / 1000));
        return false;
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        m_lastError = LoaderError(program, ENOEXEC, SystemErrorText(ENOEXEC));
        return false;
    }
    const QString versions = QString::fromUtf8(probe.readAllStandardOutput());
    for (const auto& library : ExpectedLibraries) {
        // "libavcodec     59. 37.100 / 59. 37.100": the build's version, then the
        // version of the library actually loaded, which is the one that counts.
        const QRegularExpression line(
            QStringLiteral("^%1\\s+\\d+\\.\\s*\\d+\\.\\s*\\d+\\s*/\\s*(\\d+)\\.")
                .arg(QLatin1String(library.name)),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(versions);
        if (!match.hasMatch()) {
            m_lastError = LoaderError(
                program, ENOEXEC,
                QStringLiteral("%1 version not reported").arg(QLatin1String(library.name)));
            return false;
        }
        const int found = match.captured(1).toInt();
        if (found != library.major) {
            m_lastError = LoaderError(program, found,
                                      QStringLiteral("%1 version %2 found, %3 expected")
                                          .arg(QLatin1String(library.name))
                                          .arg(found)
                                          .arg(library.major));
            return false;
        }
    }
    m_program = program;
    if (LoadedProgram().isEmpty())
        LoadedProgram() = program;
    return true;
}

QString FFEncoder::ProgramForRun() const {
    return m_program.isEmpty() ? LoadedProgram() : m_program;
}

bool FFEncoder::ValidIndex(int taskIndex) const {
    return taskIndex >= 0 && taskIndex < m_tasks.size() && !m_tasks[taskIndex].removed;
}

void FFEncoder::ClearTasks() {
    // A task already running goes on to its end reports; only what has not started goes.
    m_tasks.clear();
    m_queue.clear();
}

int FFEncoder::AddTask(const QString& source, const TInputOptions& input) {
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        m_lastError = QStringLiteral("File not found: %1").arg(source);
        return -1;
    }
    if (HasUnclosedQuote(input.Options)) {
        m_lastError = QStringLiteral("Unclosed quote in the input options");
        return -1;
    }
    Task task;
    task.source = source;
    task.inputArguments = SplitOptionText(input.Options);
    // Probing reads and decodes the start of the file: on a large file that is a stall of
    // the window long enough to see, so it runs beside it. It is done long before ffmpeg's
    // first progress report.
    try {
        task.totalDuration = std::async(std::launch::async, ProbeDuration, source).share();
    } catch (const std::system_error&) {
        // No thread to be had: probe here, a stall rather than no total at all.
        task.totalDuration = std::async(std::launch::deferred, ProbeDuration, source).share();
    }
    m_tasks << task;
    return int(m_tasks.size() - 1);
}

int FFEncoder::SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) {
    if (!ValidIndex(taskIndex)) {
        m_lastError = QStringLiteral("No task with index %1").arg(taskIndex);
        return -1;
    }
    const QString path = options.FileName.isEmpty() ? output : options.FileName;
    if (path.isEmpty()) {
        m_lastError = QStringLiteral("No output file name");
        return -1;
    }
    if (HasUnclosedQuote(options.Options)) {
        m_lastError = QStringLiteral("Unclosed quote in the options");
        return -1;
    }
    Task& task = m_tasks[taskIndex];
    task.output = path;
    task.outputArguments = SplitOptionText(options.Options) + options.ExtraArguments;
    return taskIndex;
}

void FFEncoder::RemoveTask(int taskIndex) {
    // Indexes stay as they were handed out; a removed task is only marked.
    if (ValidIndex(taskIndex) && taskIndex != m_current)
        m_tasks[taskIndex].removed = true;
}

QStringList FFEncoder::TaskArguments(int taskIndex) const {
    if (taskIndex < 0 || taskIndex >= m_tasks.size())
        return {};
    const Task& task = m_tasks[taskIndex];
    // Names go with the file: protocol, so a name never reads as an option, a protocol or a
    // device, and the source may only open plain files (a playlist cannot reach elsewhere).
    // Only errors go to the error output: its last lines are the end report's text.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                          QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y")};
    arguments += task.inputArguments;
    arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file")
              << QStringLiteral("-i") << QStringLiteral("file:") + task.source;
    arguments += task.outputArguments;
    arguments << QStringLiteral("-progress") << QStringLiteral("pipe:1")
              << QStringLiteral("-nostats") << QStringLiteral("file:") + task.output;
    return arguments;
}

void FFEncoder::Start(int threadCount) {
    Q_UNUSED(threadCount) // one task at a time is within any cap
    for (int i = 0; i < m_tasks.size(); ++i) {
        Task& task = m_tasks[i];
        if (!task.removed && !task.queued) {
            task.queued = true;
            m_queue << i;
        }
    }
    if (m_jobRunning)
        return; // the running job takes the new tasks in turn
    m_jobRunning = true;
    // Reports never come from inside Start: the caller is still setting up.
    QMetaObject::invokeMethod(this, &FFEncoder::StartNext, Qt::QueuedConnection);
}

void FFEncoder::StartNext() {
    if (m_process || m_syncing)
        return;
    while (!m_queue.isEmpty()) {
        const int index = m_queue.takeFirst();
        if (!ValidIndex(index))
            continue;
        const Task& task = m_tasks[index];
        m_current = index;
        m_currentOutput = task.output;
        m_progress = TProgressInfo();
        m_progress.TaskIndex = index;
        m_duration = task.totalDuration;
        m_progressReader = FfmpegProgressReader();
        m_furthestTime = -1;
        m_furthestSize = -1;
        m_errors.clear();
        if (task.stopped) {
            EndTask(false, QString());
            return;
        }
        if (task.output.isEmpty()) {
            EndTask(true, QStringLiteral("No output file name"));
            return;
        }
        if (ProgramForRun().isEmpty() && !LoadAVLib(QCoreApplication::applicationDirPath())) {
            EndTask(true, m_lastError);
            return;
        }

        auto* process = new QProcess(this);
        m_process = process;
        process->setProgram(ProgramForRun());
        process->setArguments(TaskArguments(index));
        process->setStandardInputFile(QProcess::nullDevice());
        const int nice = NiceValue(m_priority);
        const pid_t parent = getpid();
        process->setChildProcessModifier([nice, parent] {
            // Raising the priority needs a privilege most users lack; then the child simply
            // keeps the priority it inherited.
            (void)setpriority(PRIO_PROCESS, 0, nice);
            // A session of its own: Ctrl+C in the terminal, or the terminal closing, reaches
            // the whole foreground process group; ffmpeg must hear only the converter's one
            // stop, since a second SIGINT makes it abandon the file unfinished.
            (void)setsid();
            // A converter killed or crashed mid-job cannot stop ffmpeg; the kernel then
            // sends the gentle stop instead. (The signal follows the thread that starts the
            // child: the encoder lives on the UI thread, which lasts as long as the program.)
            (void)prctl(PR_SET_PDEATHSIG, SIGINT);
            if (getppid() != parent)
                _exit(1); // the converter was gone before the request took hold
        });
        connect(process, &QProcess::readyReadStandardOutput, this, &FFEncoder::ReadProgress);
        connect(process, &QProcess::readyReadStandardError, this, &FFEncoder::ReadErrors);
        connect(process, &QProcess::finished, this, &FFEncoder::ProcessFinished);
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ProcessFailedToStart();
        });
        m_pid = 0;
        connect(process, &QProcess::started, this,
                [this, process] { m_pid = pid_t(process->processId()); });
        process->start();
        if (!m_stallTimer) {
            m_stallTimer = new QTimer(this);
            m_stallTimer->setSingleShot(true);
            connect(m_stallTimer, &QTimer::timeout, this, &FFEncoder::Stalled);
        }
        m_stallTimer->start(m_stallLimitMs);
        return;
    }
    EndJob();
}

void FFEncoder::ReadProgress() {
    if (!m_process)
        return;
    const QVector<FfmpegProgressBlock> blocks =
        m_progressReader.Feed(m_process->readAllStandardOutput());
    bool advanced = false;
    for (const FfmpegProgressBlock& block : blocks) {
        // A converter that repeats the same position is stuck, however often it says so.
        if (block.outTimeUs > m_furthestTime || block.totalSize > m_furthestSize) {
            m_furthestTime = std::max(m_furthestTime, block.outTimeUs);
            m_furthestSize = std::max(m_furthestSize, block.totalSize);
            advanced = true;
        }
    }
    if (advanced && m_stallTimer && !m_paused && !m_stopping)
        m_stallTimer->start(m_stallLimitMs);
    const QPointer<FFEncoder> self(this);
    for (const FfmpegProgressBlock& block : blocks) {
        // The probe has had the time it needs by now; the last block waits for it.
        if (m_duration.valid() && (block.end || m_duration.wait_for(std::chrono::seconds(0)) !=
                                                    std::future_status::timeout)) {
            m_progress.TotalDuration = m_duration.get();
            m_duration = std::shared_future<qint64>();
        }
        if (block.frame >= 0)
            m_progress.FrameNumber = int(block.frame);
        if (block.fps >= 0)
            m_progress.FPS = qRound(block.fps);
        if (block.quality >= 0)
            m_progress.Quality = float(block.quality);
        if (block.bitRateKbps >= 0)
            m_progress.BitRate = float(block.bitRateKbps);
        if (block.totalSize >= 0)
            m_progress.CurrentSize = block.totalSize;
        if (block.outTimeUs >= 0)
            m_progress.CurrentDuration = block.outTimeUs;
        Q_EMIT OnProgress(m_progress);
        if (!self)
            return;
    }
}

void FFEncoder::ReadErrors() {
    if (!m_process)
        return;
    m_errors += m_process->readAllStandardError();
    if (m_errors.size() > ErrorTailBytes)
        m_errors.remove(0, m_errors.size() - ErrorTailBytes);
}

void FFEncoder::ProcessFinished(int exitCode, QProcess::ExitStatus status) {
    if (!m_process || sender() != m_process)
        return;
    const QPointer<FFEncoder> self(this);
    ReadProgress();
    if (!self || !m_process)
        return;
    ReadErrors();
    if (m_stopping && m_pid > 0)
        ::kill(-m_pid, SIGKILL); // what the stopped converter started and left behind
    const QString errors = LastErrorLines(m_errors);
    if (m_stalled) {
        EndTask(true, QStringLiteral("No progress for ") + StallText(m_stallLimitMs / 1000) +
                          QStringLiteral(": the converter was stopped"));
    } else if (m_stopping) {
        EndTask(false, QString());
    } else if (status == QProcess::CrashExit) {
        // For a crash QProcess gives the signal that ended the child as the exit code.
        QString text = QStringLiteral("The converter ended abnormally (%1)")
                           .arg(QString::fromLocal8Bit(strsignal(exitCode)));
        if (!errors.isEmpty())
            text += QLatin1Char('\r') + errors;
        EndTask(true, text);
    } else if (exitCode != 0) {
        EndTask(true, errors.isEmpty()
                          ? QStringLiteral("The converter ended with exit code %1").arg(exitCode)
                          : errors);
    } else if (SaysWriteFailed(m_errors)) {
        EndTask(true, errors);
    } else {
        SyncThenEnd(m_currentOutput);
    }
}

void FFEncoder::SyncThenEnd(const QString& output) {
    // A finished output goes on the disk before it is reported whole (a file that only sits
    // in the page cache is lost with a power cut, and it may be about to replace an old one).
    // The window goes on meanwhile; the end report follows on this thread. A sync that fails
    // is left to the run, which looks at the output itself.
    m_syncing = true;
    if (m_stallTimer)
        m_stallTimer->stop();
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    try {
        m_sync = std::async(std::launch::async, [this, output] {
            (void)SyncToDisk(output);
            QMetaObject::invokeMethod(this, &FFEncoder::SyncDone, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        (void)SyncToDisk(output);
        SyncDone();
    }
}

void FFEncoder::SyncDone() {
    if (!m_syncing)
        return;
    m_syncing = false;
    EndTask(false, QString());
}

void FFEncoder::ProcessFailedToStart() {
    if (!m_process)
        return;
    EndTask(
        true,
        QStringLiteral("Cannot start %1: %2").arg(m_process->program(), m_process->errorString()));
}

void FFEncoder::EndTask(bool exception, const QString& message) {
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_killTimer)
        m_killTimer->stop();
    if (m_stallTimer)
        m_stallTimer->stop();
    m_paused = false;
    m_stopping = false;
    m_stalled = false;
    TTerminateInfo info;
    info.TaskIndex = m_current;
    info.Finished = true;
    info.Exception = exception;
    info.ExceptionMsg = message;
    info.Messages = QString::fromLocal8Bit(m_errors);
    m_current = -1;
    const QPointer<FFEncoder> self(this);
    Q_EMIT OnTerminate(info);
    if (!self)
        return;
    // The next task, or the report that the job has ended, comes after this report has
    // been handled.
    QMetaObject::invokeMethod(this, &FFEncoder::StartNext, Qt::QueuedConnection);
}

void FFEncoder::EndJob() {
    m_jobRunning = false;
    TTerminateInfo info;
    info.TaskIndex = -1;
    info.Finished = true;
    Q_EMIT OnTerminate(info);
}

void FFEncoder::SendSignal(int signalNumber) {
    if (!m_process)
        return;
    const qint64 pid = m_process->processId();
    // The converter leads a session and process group of its own (see StartNext): whatever
    // it started itself stops, goes on and ends with it.
    if (pid > 0 && ::kill(-pid_t(pid), signalNumber) != 0)
        ::kill(pid_t(pid), signalNumber); // not yet its own group leader
}

void FFEncoder::Pause() {
    if (!m_process || m_paused || m_stopping)
        return;
    SendSignal(SIGSTOP);
    m_paused = true;
    if (m_stallTimer)
        m_stallTimer->stop(); // a paused task makes no progress on purpose
}

void FFEncoder::Resume() {
    if (!m_process || !m_paused)
        return;
    SendSignal(SIGCONT);
    m_paused = false;
    if (m_stallTimer)
        m_stallTimer->start(m_stallLimitMs);
}

void FFEncoder::Stop(bool wait) {
    // Waiting here would freeze the window while ffmpeg finishes the file; the end reports
    // come through the event loop either way.
    Q_UNUSED(wait)
    for (Task& task : m_tasks)
        task.stopped = true;
    StopProcess();
}

void FFEncoder::Stalled() {
    // Only the task in hand: the job goes on with the next one.
    if (!m_process || m_stopping || m_paused)
        return;
    m_stalled = true;
    StopProcess();
}

void FFEncoder::StopProcess() {
    if (!m_process || m_stopping)
        return;
    m_stopping = true;
    if (m_stallTimer)
        m_stallTimer->stop();
    // A stopped process would not act on SIGINT until continued. One SIGINT lets ffmpeg
    // finish the file (its index, its moov atom); a second one, or SIGKILL, would cut it
    // off and leave it unplayable, so the kill waits for a long grace period.
    if (m_paused) {
        SendSignal(SIGCONT);
        m_paused = false;
    }
    SendSignal(SIGINT);
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] {
            if (m_process && m_process->state() != QProcess::NotRunning)
                SendSignal(SIGKILL);
        });
    }
    m_killTimer->start(StopGraceMs);
}
