#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A line of a hosts file in GNU Parallel's sshlogin format.
struct FarmHost {
    QString line;  // as written; given to parallel unchanged
    QString login; // without the host groups and the number of files at once
    int slots = 1; // "N/" in front: that many files at once on the host
};

// The hosts of a hosts file: every line but empty ones and "#" comments.
QList<FarmHost> ReadFarmHosts(const QString& text);

// The hosts file parallel is given: the lines of these hosts.
QString FarmHostsText(const QList<FarmHost>& hosts);

int FarmSlots(const QList<FarmHost>& hosts);

// What a farm run is made of. Every path given to parallel is one the program made itself
// (a staging folder of plain names), so no name of the user's reaches a remote shell.
struct FarmJobPlan {
    QString hostsFile;     // the hosts that passed the version check
    QString jobLog;        // parallel's --joblog
    QString stagingFolder; // absolute, without a trailing '/'
    QString settingsName;  // the settings snapshot, a plain name inside stagingFolder
    QString optionsName;   // a typed option text, a plain name there; empty: none
    QString remoteFolder;  // the run's folder on every host, relative to the login's home
    QString remoteProgram; // started on every host
    bool extractAudio = false;
    QString extension; // of the run's outputs, ".mp3"; empty: none
    int retries = 3;
};

// A run's folder on the hosts: under parallel's own, named after this computer and the
// run's staging folder, so that runs of several computers on one host never meet.
QString FarmRemoteFolder(const QString& localHostName, const QString& stagingFolder);

// The arguments of the parallel run: one job per input line (FarmInputLine). The settings (and
// options) go to each host once, into the run's folder there; every job converts into a
// folder of its own named after the staged source, and its output comes back as
// "<staging>/<base>/<base><ext>".
QStringList FarmParallelArguments(const FarmJobPlan& plan);

// The arguments that remove the run's folder from every host: what a stopped parallel
// leaves there (parallel removes the rest as jobs end).
QStringList FarmCleanupArguments(const FarmJobPlan& plan);

// Set (to "1") in the environment of every job of a run on the hosts: the job's standard
// output goes back to this computer over the job's ssh session, and once nobody reads it any
// more the run there has been stopped. Parallel's own watch on a host misses that when the
// session shared its connection with others (ControlMaster), and sshd sends no signal then.
inline const char* const FarmJobVariable = "REELSMITH_FARM_JOB";

// What a run says to its guard when it ends in order: the guard then does nothing.
inline QString FarmGuardAllClear() {
    return QStringLiteral("done");
}

// The arguments of "sh" for a run's guard: a process of its own that outlives a program
// killed during the run. It reads one line; unless that is FarmGuardAllClear() (the input
// ends without it when the program is gone), it removes the run's folder from every host
// and then the staging folder here.
QStringList FarmGuardArguments(const FarmJobPlan& plan);

// The staged name of the job's source: a plain name that keeps the source's extension when
// that is plain too (the remote side accepts files by their extension).
QString FarmStagedName(int job, const QString& sourcePath);

// The extension a host gives a job's output: the one of the output it becomes here. That is
// the run's, or, for a stream copied into the file type made for its codec, the file's own,
// which the host works out from the same file the same way.
QString FarmJobExtension(const FarmJobPlan& plan, const QString& outputPath);

// A job's line of parallel's input: the staged source ("<staging>/./<name>") and the
// extension of its output, separated by a tab (neither holds one: the program made both).
QString FarmInputLine(const FarmJobPlan& plan, const QString& stagedName, const QString& extension);

// Where the output of a staged source lands when it comes back.
QString FarmReturnedPath(const FarmJobPlan& plan, const QString& stagedName,
                         const QString& extension);

// The arguments that ask one host for the remote program's version.
QStringList FarmVersionArguments(const FarmHost& host, const QString& remoteProgram);

// Whether a host's answer to "--version" names this program's version.
bool FarmVersionMatches(const QString& answer, const QString& expected);

// A finished job in parallel's --joblog.
struct FarmJobEnd {
    int sequence = 0; // 1 for the first input line
    QString host;
    int exitStatus = 0;
    int signal = 0;
};

// The finished jobs in a job log's complete lines (a last line without its line break is
// still being written and left out). Lines that do not parse are left out too.
QList<FarmJobEnd> ReadFarmJobLog(const QString& text);
