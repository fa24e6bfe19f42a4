/*
 * Spreads a run's files over remote hosts through GNU Parallel processes and reports when each
 * file's job ends. Prepare asks every host for its remote program's version in parallel. It then
 * writes the hosts, options and settings files of the usable hosts into a staging folder and
 * starts a guard shell. Submit links each source into the staging folder and writes one input line
 * to the open batch's parallel, starting a new batch when none is open. A timer reads each running
 * batch's job log and emits JobEnded once per job. Stop and the destructor signal the parallels,
 * then have the hosts' run folders cleaned.
 */
#include "platform/ParallelFarm.h"

#include "common/FileErrorTexts.h"
#include "common/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QString ParallelProgram = QStringLiteral("parallel");
// Parallel's errors are kept for the message of a job it could not run; only the last part.
constexpr int KeptErrorChars = 2000;
// How long the end of the program waits for the hosts' folders to go after a stop.
constexpr int CleanupWaitMs = 10000;

// Trims before splitting so a trailing newline does not give an empty last line: "warning\nerror:
// x\n" gives "error: x", and empty text gives an empty string.
QString LastLine(const QString& text) {
    const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// A child that outlives the program would go on spreading files nobody waits for.
void EndWithParent() {
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
}
} // namespace

ParallelFarm::ParallelFarm(FarmSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_poll.setInterval(PollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &ParallelFarm::ReadJobLogs);
    // m_staging is declared before m_plan, so the temporary folder already exists here; if
    // creating it failed, Available reports that.
    m_plan.stagingFolder = QDir(m_staging.path()).absolutePath();
    m_plan.hostsFile = m_plan.stagingFolder + QStringLiteral("/hosts");
    m_plan.settingsName = QStringLiteral("settings.ini");
    // The options file gets a name only when there are typed options, and CheckAnswered writes the
    // file only when the name is set.
    if (!m_settings.typedOptions.isEmpty())
        m_plan.optionsName = QStringLiteral("options.txt");
    m_plan.remoteFolder = FarmRemoteFolder(QSysInfo::machineHostName(), m_plan.stagingFolder);
    m_plan.remoteProgram = m_settings.remoteProgram;
    m_plan.extractAudio = m_settings.extractAudio;
    m_plan.extension = m_settings.extension;
    m_plan.retries = m_settings.retries;
}

// Ends the parallels in steps. Closing their input lets idle ones end; one still running after 3 s
// gets signals and then a kill. If any was cut short, the remote cleanup gets up to 10 s, and the
// guard is then sent the all-clear line.
ParallelFarm::~ParallelFarm() {
    m_poll.stop();
    for (const auto& batch : m_batches) {
        if (!batch->process)
            continue;
        // Disconnecting keeps a parallel that finishes now from reaching BatchFinished and
        // emitting JobEnded while the object is being torn down.
        batch->process->disconnect(this);
        // With no more input and no job left, parallel ends at once.
        batch->process->closeWriteChannel();
    }
    for (const auto& batch : m_batches) {
        QProcess* process = batch->process;
        if (!process || process->waitForFinished(3000))
            continue;
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(1000);
        }
        m_stopping = true; // its jobs were cut short
    }
    if (m_stopping)
        StartRemoteCleanup();
    if (m_cleanup && !m_cleanup->waitForFinished(CleanupWaitMs))
        m_cleanup->kill();
    if (m_guard && m_guard->state() == QProcess::Running) {
        m_guard->write((FarmGuardAllClear() + QLatin1Char('\n')).toUtf8());
        m_guard->closeWriteChannel();
        m_guard->waitForFinished(2000);
    }
}

// Checks the staging folder first, then whether parallel is on PATH; each failure leaves its
// reason in m_error.
bool ParallelFarm::Available() {
    if (!m_staging.isValid()) {
        m_error = QStringLiteral("Cannot create a staging folder: ") + m_staging.errorString();
        return false;
    }
    if (QStandardPaths::findExecutable(ParallelProgram).isEmpty()) {
        m_error = QStringLiteral("GNU Parallel (the program \"parallel\") is not installed; "
                                 "converting on other computers needs it.");
        return false;
    }
    return true;
}

void ParallelFarm::Prepare(Log log, std::function<void(bool ok)> done) {
    m_log = std::move(log);
    m_done = std::move(done);
    m_log(QStringLiteral("Asking %1 computer(s) for their version of %2...")
              .arg(m_settings.hosts.size())
              .arg(m_settings.remoteProgram),
          LogColor::Black);
    // Every host starts as unusable; each answer, failed start or timeout counts m_unanswered down
    // once.
    m_unanswered = static_cast<int>(m_settings.hosts.size());
    m_usable = QList<bool>(m_settings.hosts.size(), false);
    for (int host = 0; host < m_settings.hosts.size(); ++host) {
        auto* process = new QProcess(this);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setChildProcessModifier(&EndWithParent);
        connect(process, &QProcess::finished, this,
                [this, host, process] { CheckAnswered(host, process); });
        connect(process, &QProcess::errorOccurred, this,
                [this, host, process](QProcess::ProcessError error) {
                    // Only a failed start reports here; a process that did start always ends in
                    // finished, which counts the host.
                    if (error == QProcess::FailedToStart)
                        CheckAnswered(host, process);
                });
        // The process is the timer's context, so the timer goes with the process; a host that
        // hangs is killed after 60 s and counts as no answer.
        QTimer::singleShot(VersionTimeoutMs, process, [process] { process->kill(); });
        process->start(ParallelProgram,
                       FarmVersionArguments(m_settings.hosts.at(host), m_settings.remoteProgram));
    }
    // With no hosts no answer ever comes, so the final check runs directly and fails because no
    // host is usable.
    if (m_unanswered == 0)
        CheckAnswered(-1, nullptr);
}

void ParallelFarm::CheckAnswered(int host, QProcess* process) {
    if (process) {
        process->disconnect(this);
        process->deleteLater();
        const FarmHost& farmHost = m_settings.hosts.at(host);
        const QString answer = QString::fromLocal8Bit(process->readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
        // A host counts only if its program started, exited normally with status 0 and printed the
        // expected version.
        if (process->error() != QProcess::FailedToStart &&
            process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
            FarmVersionMatches(answer, m_settings.expectedVersion)) {
            m_usable[host] = true;
            m_log(QStringLiteral("%1: %2").arg(farmHost.login, answer.trimmed()), LogColor::Green);
        } else {
            QString reason;
            // Exit 0 with some output means a wrong version, e.g. "its prog answers \"1.2\", not
            // \"1.3\""; otherwise the last line of its errors is given, if there is one.
            if (!answer.trimmed().isEmpty() && process->exitCode() == 0)
                reason = QStringLiteral("its %1 answers \"%2\", not \"%3\"")
                             .arg(m_settings.remoteProgram, LastLine(answer),
                                  m_settings.expectedVersion);
            else
                reason = LastLine(errors).isEmpty()
                             ? QStringLiteral("no answer")
                             : QStringLiteral("no answer (%1)").arg(LastLine(errors));
            m_log(QStringLiteral("Left out %1: %2").arg(farmHost.login, reason), LogColor::Red);
        }
        --m_unanswered;
    }
    // m_done is cleared below, so the steps after this run only once even if more calls arrive.
    if (m_unanswered > 0 || !m_done)
        return;
    auto done = std::exchange(m_done, {});
    // Parallel reads the hosts in file order; the usable ones keep theirs.
    QList<FarmHost> usable;
    for (int index = 0; index < m_settings.hosts.size(); ++index)
        if (m_usable.at(index))
            usable.append(m_settings.hosts.at(index));
    auto fail = [&](const QString& text) {
        m_log(text, LogColor::Red);
        done(false);
    };
    if (usable.isEmpty())
        return fail(QStringLiteral("No computer of the hosts file can take files."));
    QString error;
    // The hosts file lists only the usable hosts, in their original order.
    if (!SaveFileSafely(m_plan.hostsFile, FarmHostsText(usable).toLocal8Bit(), &error))
        return fail(CannotCreateFileText(m_plan.hostsFile, error));
    if (!m_plan.optionsName.isEmpty()) {
        const QString path = m_plan.stagingFolder + QLatin1Char('/') + m_plan.optionsName;
        if (!SaveFileSafely(path, (m_settings.typedOptions + QLatin1Char('\n')).toUtf8(), &error))
            return fail(CannotCreateFileText(path, error));
    }
    const QString settingsPath = m_plan.stagingFolder + QLatin1Char('/') + m_plan.settingsName;
    // A missing saveSettings callback fails the same way as a failed write.
    if (!m_settings.saveSettings || !m_settings.saveSettings(settingsPath, &error))
        return fail(CannotCreateFileText(settingsPath, error));
    // From here Slots counts only the usable hosts.
    m_settings.hosts = usable;
    StartGuard();
    done(true);
}

ParallelFarm::Batch* ParallelFarm::StartBatch() {
    auto batch = std::make_unique<Batch>();
    // Each batch gets its own job log, numbered by the batches so far: joblog1, joblog2 and so on.
    batch->jobLog = m_plan.stagingFolder + QStringLiteral("/joblog%1").arg(m_batches.size() + 1);
    FarmJobPlan plan = m_plan;
    plan.jobLog = batch->jobLog;
    auto* process = new QProcess(this);
    // Errors and normal output go into one stream, collected into the batch's output text.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier(&EndWithParent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Staged sources are links to the user's files: rsync copies what they lead to. Without
    // compression: sources and outputs are compressed media, squeezing them again only
    // costs both computers time.
    environment.insert(QStringLiteral("PARALLEL_RSYNC_OPTS"), QStringLiteral("-rLDR"));
    environment.insert(QLatin1String(FarmJobVariable), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    Batch* raw = batch.get();
    connect(process, &QProcess::readyRead, this, [raw] {
        raw->output += QString::fromLocal8Bit(raw->process->readAll());
        // Keeps only the last 2000 characters, which is the part LastLine takes the reason from.
        raw->output = raw->output.right(KeptErrorChars);
    });
    connect(process, &QProcess::finished, this, [this, raw] { BatchFinished(raw); });
    process->start(ParallelProgram, FarmParallelArguments(plan));
    // Waiting makes a failed start known here, so Submit can remove its staged link and return -1
    // at once.
    if (!process->waitForStarted()) {
        m_error = QStringLiteral("Cannot start GNU Parallel: ") + process->errorString();
        delete process;
        return nullptr;
    }
    batch->process = process;
    m_batches.push_back(std::move(batch));
    // Starting an already running timer only restarts it.
    m_poll.start();
    return raw;
}

int ParallelFarm::Submit(const QString& source, const QString& output) {
    if (m_stopping) {
        m_error = QStringLiteral("The run is stopping.");
        return -1;
    }
    // The number is used up only after the link and the batch both succeed, so a failed Submit
    // leaves m_nextJob unchanged.
    const int job = m_nextJob;
    const QString staged = FarmStagedName(job, source);
    const QString stagedPath = m_plan.stagingFolder + QLatin1Char('/') + staged;
    QFile original(QFileInfo(source).absoluteFilePath());
    // The staged file is a link to the absolute source path; the rsync options passed to parallel
    // copy what it leads to.
    if (!original.link(stagedPath)) {
        m_error = CannotCreateFileText(stagedPath, original.errorString());
        return -1;
    }
    if (!m_open)
        m_open = StartBatch();
    if (!m_open) {
        QFile::remove(stagedPath);
        return -1;
    }
    ++m_nextJob;
    const QString extension = FarmJobExtension(m_plan, output);
    m_staged.insert(job, StagedJob{staged, extension});
    // Sequence numbers start at 1 in each batch and count input lines in the order they are
    // written, which is how the job log names the jobs.
    m_open->jobs.insert(m_open->nextSequence++, job);
    m_open->process->write(FarmInputLine(m_plan, staged, extension).toLocal8Bit());
    // A line of a few dozen bytes into an empty pipe: sent now, not when the loop gets to it.
    m_open->process->waitForBytesWritten(1000);
    return job;
}

void ParallelFarm::FilesHandedOut() {
    if (!m_open)
        return;
    m_open->process->closeWriteChannel();
    m_open = nullptr;
}

QString ParallelFarm::ReturnedPath(int job) const {
    // An unknown job yields empty name and extension.
    const StagedJob staged = m_staged.value(job);
    return FarmReturnedPath(m_plan, staged.name, staged.extension);
}

void ParallelFarm::ReadJobLogs() {
    for (const auto& batch : m_batches)
        if (batch->process)
            ReadJobLog(*batch);
}

// The whole log is read again on each poll; a job already ended is skipped because EndJob took its
// sequence out of jobs.
void ParallelFarm::ReadJobLog(Batch& batch) {
    QFile log(batch.jobLog);
    if (!log.open(QIODevice::ReadOnly))
        return;
    const QList<FarmJobEnd> ends = ReadFarmJobLog(QString::fromLocal8Bit(log.readAll()));
    for (const FarmJobEnd& end : ends) {
        if (!batch.jobs.contains(end.sequence))
            continue;
        QString problem;
        if (end.signal != 0)
            problem = QStringLiteral("Ended by signal %1 on %2.")
                          .arg(QString::number(end.signal), end.host);
        else if (end.exitStatus != 0)
            problem = QStringLiteral("Failed on %1 (exit status %2).")
                          .arg(end.host, QString::number(end.exitStatus));
        // A signal reports exitStatus -1; e.g. signal 15 on hostA gives "Ended by signal 15 on
        // hostA.".
        EndJob(batch, end.sequence, end.host, end.signal != 0 ? -1 : end.exitStatus, problem);
    }
}

void ParallelFarm::EndJob(Batch& batch, int sequence, const QString& host, int exitStatus,
                          const QString& problem) {
    // take removes the sequence, so no later read of the log reports this job again.
    const int job = batch.jobs.take(sequence);
    // The staged name still finds the output while the job's end is reported.
    Q_EMIT JobEnded(job, host, exitStatus, problem);
    // The staged link is removed only after the signal, and m_staged.take forgets the job's name.
    QFile::remove(m_plan.stagingFolder + QLatin1Char('/') + m_staged.take(job).name);
}

void ParallelFarm::BatchFinished(Batch* batch) {
    // A last read of the log first, so jobs that ended before parallel exited get their real
    // status; only the rest are reported as failed below.
    ReadJobLog(*batch);
    if (m_open == batch)
        m_open = nullptr;
    batch->process->deleteLater();
    batch->process = nullptr;
    const QString reason = m_stopping ? QStringLiteral("Stopped before it ended.")
                                      : QStringLiteral("GNU Parallel ended before the file: ") +
                                            LastLine(batch->output);
    const QList<int> sequences = batch->jobs.keys();
    for (int sequence : sequences)
        EndJob(*batch, sequence, QString(), -1, reason);
    // The poll timer and the remote cleanup wait until no batch has a process left.
    bool running = false;
    for (const auto& other : m_batches)
        running = running || other->process;
    if (running)
        return;
    m_poll.stop();
    if (m_stopping)
        StartRemoteCleanup();
}

void ParallelFarm::StartGuard() {
    m_guard = new QProcess(this);
    m_guard->setProcessChannelMode(QProcess::ForwardedChannels);
    // A session of its own: a signal to the program's process group leaves it alone.
    m_guard->setChildProcessModifier([] { (void)::setsid(); });
    m_guard->start(QStringLiteral("/bin/sh"), FarmGuardArguments(m_plan));
}

// Runs at most once, and only after at least one batch was started.
void ParallelFarm::StartRemoteCleanup() {
    if (m_cleanupStarted || m_batches.empty())
        return;
    m_cleanupStarted = true;
    m_cleanup = new QProcess(this);
    m_cleanup->setStandardInputFile(QProcess::nullDevice());
    m_cleanup->setProcessChannelMode(QProcess::MergedChannels);
    m_cleanup->setChildProcessModifier(&EndWithParent);
    m_cleanup->start(ParallelProgram, FarmCleanupArguments(m_plan));
}

void ParallelFarm::SignalAll(int signalNumber) {
    for (const auto& batch : m_batches)
        if (batch->process && batch->process->state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(batch->process->processId()), signalNumber);
}

void ParallelFarm::Stop() {
    // FilesHandedOut closes the open input, and m_stopping makes Submit refuse new files.
    if (m_stopping)
        return;
    m_stopping = true;
    FilesHandedOut();
    // The first signal stops the starting of new jobs, the second ends the running ones.
    SignalAll(SIGTERM);
    QTimer::singleShot(SecondSignalDelayMs, this, [this] { SignalAll(SIGTERM); });
    // Signals go out at 0 s, at 2 s and, as a kill, at 12 s; SignalAll skips parallels that have
    // already ended.
    QTimer::singleShot(KillDelayMs, this, [this] { SignalAll(SIGKILL); });
}
