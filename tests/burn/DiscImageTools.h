#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

// Independent readers of burned images (udfinfo, isoinfo, 7z) and a check that no
// genisoimage child outlives a burn.
namespace DiscImageTools {

struct ToolResult {
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors;
};

inline ToolResult Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// udfinfo's key=value lines.
inline QMap<QString, QString> UdfInfo(const QString& image) {
    QMap<QString, QString> values;
    const ToolResult result = Run(QStringLiteral("udfinfo"), {image});
    for (const QString& line : QString::fromUtf8(result.output).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// isoinfo's description of the primary volume and its extensions.
inline QString IsoDescription(const QString& image) {
    return QString::fromUtf8(
        Run(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), image}).output);
}

// The names of the root folder as Rock Ridge records them.
inline QStringList RockRidgeNames(const QString& image) {
    QStringList names;
    const ToolResult result =
        Run(QStringLiteral("isoinfo"),
            {QStringLiteral("-R"), QStringLiteral("-f"), QStringLiteral("-i"), image});
    for (const QString& line : QString::fromUtf8(result.output).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('/')))
            names.append(line.mid(1));
    }
    names.sort();
    return names;
}

// A file's bytes read through its Rock Ridge name.
inline QByteArray RockRidgeFile(const QString& image, const QString& name) {
    return Run(QStringLiteral("isoinfo"), {QStringLiteral("-R"), QStringLiteral("-x"),
                                           QLatin1Char('/') + name, QStringLiteral("-i"), image})
        .output;
}

// Extracts the UDF tree into folder; true when 7z succeeds.
inline bool ExtractUdf(const QString& image, const QString& folder) {
    return Run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-tUdf"),
                                      QStringLiteral("-y"), QStringLiteral("-o") + folder, image})
               .exitCode == 0;
}

// File sizes of the UDF tree as 7z lists them, by name.
inline QMap<QString, qint64> UdfSizes(const QString& image) {
    QMap<QString, qint64> sizes;
    const ToolResult result =
        Run(QStringLiteral("7z"),
            {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-tUdf"), image});
    QString path;
    for (const QString& line : QString::fromUtf8(result.output).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Path = ")))
            path = line.mid(7).trimmed();
        else if (line.startsWith(QStringLiteral("Size = ")) && !path.isEmpty())
            sizes.insert(path, line.mid(7).trimmed().toLongLong());
    }
    return sizes;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Child processes of this process with the given command name, from /proc.
inline int ChildCount(const QString& command) {
    int count = 0;
    const QString self = QString::number(getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // pid (comm) state ppid ...
        const int open = line.indexOf(QLatin1Char('('));
        const int close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (line.mid(open + 1, close - open - 1) == command && rest.size() > 1 &&
            rest.at(1) == self)
            ++count;
    }
    return count;
}

} // namespace DiscImageTools
