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

QStringList FarmParallelArguments(const FarmJobPlan& plan) {
    const QString staging = plan.stagingFolder + QStringLiteral("/./");
    // {/.} is the staged name without its extension: the job's own folder and output name.
    const QString returned = plan.stagingFolder + QStringLiteral("/{/.}/./") +
                             FarmRemoteOutputFolder() + QStringLiteral("{/.}") + plan.extension;
    return {QStringLiteral("--sshloginfile"), plan.hostsFile,
            // A working folder of its own for every job: two jobs on one host never meet.
            QStringLiteral("--workdir"), QStringLiteral("..."), QStringLiteral("--transferfile"),
            QStringLiteral("{}"), QStringLiteral("--transferfile"), staging + plan.settingsName,
            QStringLiteral("--return"), returned, QStringLiteral("--cleanup"),
            QStringLiteral("--retries"), QString::number(plan.retries), QStringLiteral("--joblog"),
            plan.jobLog,
            // Each job's words are quoted by parallel itself before a shell sees them.
            QStringLiteral("--quote"), plan.remoteProgram, QStringLiteral("--settings"),
            plan.settingsName, QStringLiteral("--log"), QStringLiteral("."),
            plan.extractAudio ? QStringLiteral("-a") : QStringLiteral("-v"),
            FarmRemoteOutputFolder(), QStringLiteral("{/}"), QStringLiteral("x")};
}

QString FarmStagedName(int job, const QString& sourcePath) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    const QString suffix = QFileInfo(sourcePath).suffix();
    QString name = QStringLiteral("job%1").arg(job);
    if (plain.match(suffix).hasMatch())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString FarmReturnedPath(const FarmJobPlan& plan, const QString& stagedName) {
    const QString base = QFileInfo(stagedName).completeBaseName();
    return plan.stagingFolder + QLatin1Char('/') + base + QLatin1Char('/') +
           FarmRemoteOutputFolder() + base + plan.extension;
}

QStringList FarmVersionArguments(const FarmHost& host, const QString& remoteProgram) {
    // -S splits its value at commas; a doubled comma is one.
    QString login = host.line;
    login.replace(QLatin1Char(','), QStringLiteral(",,"));
    return {QStringLiteral("--nonall"), QStringLiteral("-S"), login,
            QStringLiteral("--quote"),  remoteProgram,        QStringLiteral("--version")};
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
