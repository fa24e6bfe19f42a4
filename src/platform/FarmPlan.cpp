#include "platform/FarmPlan.h"

#include <QFileInfo>
#include <QRegularExpression>

QList<FarmHost> ReadFarmHosts(const QString& text) {
    // [@group+group/][N/]login, as parallel reads it.
    static const QRegularExpression shape(QStringLiteral("^(?:@[^/]*/)?(?:(\\d*)/)?(.*)$"));
    QList<FarmHost> hosts;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = shape.match(line);
        FarmHost host;
        host.line = line;
        host.login = match.captured(2).trimmed();
        const int slots = match.captured(1).toInt();
        host.slots = slots > 0 ? slots : 1;
        if (!host.login.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

QString FarmHostsText(const QList<FarmHost>& hosts) {
    QString text;
    for (const FarmHost& host : hosts)
        text += host.line + QLatin1Char('\n');
    return text;
}

int FarmSlots(const QList<FarmHost>& hosts) {
    int slots = 0;
    for (const FarmHost& host : hosts)
        slots += host.slots;
    return slots;
}

QString FarmRemoteFolder(const QString& localHostName, const QString& stagingFolder) {
    QString host = localHostName;
    host.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")));
    return QStringLiteral(".parallel/tmp/reelsmith-%1-%2")
        .arg(host.isEmpty() ? QStringLiteral("here") : host, QFileInfo(stagingFolder).fileName());
}

QStringList FarmParallelArguments(const FarmJobPlan& plan) {
    const QString staging = plan.stagingFolder + QStringLiteral("/./");
    // An input line is the staged source and its output's extension, which differs by file
    // when a stream is copied into the file type made for its codec. {1/.} is the staged name
    // without its extension: the job's own output folder and name.
    const QString returned = staging + QStringLiteral("{1/.}/{1/.}{2}");
    QStringList arguments{QStringLiteral("--colsep"), QStringLiteral("\t"),
                          QStringLiteral("--sshloginfile"), plan.hostsFile,
                          // Every job of the run works in the run's folder, where the base
                          // files are; they differ in the names of their files.
                          QStringLiteral("--workdir"), plan.remoteFolder,
                          QStringLiteral("--basefile"), staging + plan.settingsName,
                          // The job then ends its converter when its session ends. A terminal
                          // (ssh -tt), whose end would be a hang-up, would mix the log with
                          // the errors and reaches only the job's shell.
                          QStringLiteral("--env"), QLatin1String(FarmJobVariable)};
    QStringList options;
    if (!plan.optionsName.isEmpty()) {
        arguments << QStringLiteral("--basefile") << staging + plan.optionsName;
        options << QStringLiteral("--options") << plan.optionsName;
    }
    arguments << QStringLiteral("--transferfile") << QStringLiteral("{1}")
              << QStringLiteral("--return") << returned << QStringLiteral("--cleanup")
              << QStringLiteral("--retries") << QString::number(plan.retries)
              << QStringLiteral("--joblog")
              << plan.jobLog
              // Each job's words are quoted by parallel itself before a shell sees them.
              << QStringLiteral("--quote") << plan.remoteProgram << QStringLiteral("--settings")
              << plan.settingsName
              << options
              // The log goes to parallel's output, not into the run's folder on the host.
              << QStringLiteral("--log") << QStringLiteral("-")
              << (plan.extractAudio ? QStringLiteral("-a") : QStringLiteral("-v"))
              << QStringLiteral("{1/.}/") << QStringLiteral("{1/}") << QStringLiteral("x");
    return arguments;
}

QStringList FarmCleanupArguments(const FarmJobPlan& plan) {
    return {QStringLiteral("--nonall"),
            QStringLiteral("--sshloginfile"),
            plan.hostsFile,
            QStringLiteral("--quote"),
            QStringLiteral("rm"),
            QStringLiteral("-rf"),
            QStringLiteral("--"),
            plan.remoteFolder};
}

QStringList FarmGuardArguments(const FarmJobPlan& plan) {
    // The paths are arguments of the script, never part of its text.
    const QString script =
        QStringLiteral("IFS= read -r said; [ \"$said\" = %1 ] && exit 0; staging=$1; shift; "
                       "parallel \"$@\" >/dev/null 2>&1; rm -rf -- \"$staging\"")
            .arg(FarmGuardAllClear());
    return QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"), plan.stagingFolder} +
           FarmCleanupArguments(plan);
}

QString FarmStagedName(int job, const QString& sourcePath) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    const QString suffix = QFileInfo(sourcePath).suffix();
    QString name = QStringLiteral("job%1").arg(job);
    if (plain.match(suffix).hasMatch())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString FarmJobExtension(const FarmJobPlan& plan, const QString& outputPath) {
    if (plan.extension.isEmpty())
        return {};
    return QLatin1Char('.') + QFileInfo(outputPath).suffix();
}

QString FarmInputLine(const FarmJobPlan& plan, const QString& stagedName,
                      const QString& extension) {
    return plan.stagingFolder + QStringLiteral("/./") + stagedName + QLatin1Char('\t') + extension +
           QLatin1Char('\n');
}

QString FarmReturnedPath(const FarmJobPlan& plan, const QString& stagedName,
                         const QString& extension) {
    const QString base = QFileInfo(stagedName).completeBaseName();
    return plan.stagingFolder + QLatin1Char('/') + base + QLatin1Char('/') + base + extension;
}

QStringList FarmVersionArguments(const FarmHost& host, const QString& remoteProgram) {
    // -S splits its value at commas; a doubled comma is one.
    QString login = host.line;
    login.replace(QLatin1Char(','), QStringLiteral(",,"));
    // One job with no argument in it: --nonall would start two more parallels for it, a
    // second or so before the run may begin.
    return {QStringLiteral("-N0"),     QStringLiteral("-S"), login,
            QStringLiteral("--quote"), remoteProgram,        QStringLiteral("--version"),
            QStringLiteral(":::"),     QStringLiteral("1")};
}

bool FarmVersionMatches(const QString& answer, const QString& expected) {
    return answer.trimmed() == expected.trimmed();
}

QList<FarmJobEnd> ReadFarmJobLog(const QString& text) {
    QList<FarmJobEnd> ends;
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast(); // unfinished, or empty after the last line break
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 9)
            continue;
        bool sequenceOk = false, exitOk = false, signalOk = false;
        FarmJobEnd end;
        end.sequence = fields.at(0).trimmed().toInt(&sequenceOk);
        end.host = fields.at(1);
        end.exitStatus = fields.at(6).trimmed().toInt(&exitOk);
        end.signal = fields.at(7).trimmed().toInt(&signalOk);
        if (sequenceOk && exitOk && signalOk && end.sequence > 0)
            ends.append(end);
    }
    return ends;
}
