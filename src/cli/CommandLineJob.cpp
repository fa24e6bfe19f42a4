#include "cli/CommandLineJob.h"

#include "cli/CommandLine.h"

#include <QFileInfo>

namespace {
// Existing files from position first on, up to the first empty parameter; the others go
// to dropped when it is given.
QStringList ExistingFiles(const QStringList& arguments, int first,
                          QList<DroppedFile>* dropped = nullptr) {
    QStringList files;
    const int last = first + MaxCommandLineFiles - 1;
    const int marker = IsUnattended(arguments) ? static_cast<int>(arguments.size()) - 1 : -1;
    for (int i = first; i <= last; ++i) {
        const QString parameter = ParamStr(arguments, i);
        if (parameter.isEmpty())
            break;
        const QFileInfo info(parameter);
        if (info.isFile())
            files.append(parameter);
        else if (dropped && i != marker)
            dropped->append(
                {parameter, info.exists() ? DropReason::NotAFile : DropReason::NotFound});
    }
    return files;
}
} // namespace

CommandLineJob ParseCommandLine(const QStringList& arguments) {
    CommandLineJob result;
    result.process = !ParamStr(arguments, 2).isEmpty();
    result.outputFolder = CommandLineOutputFolder(arguments);
    result.unattended = IsUnattended(arguments);
    if (!result.process)
        return result;
    if (IsAddOnly(arguments)) {
        result.files = ExistingFiles(arguments, 2);
        return result;
    }

    const QString job = ParamStr(arguments, 1).toLower();
    if (job == QStringLiteral("-a"))
        result.job = CommandLineJob::Job::Extract;
    else if (job == QStringLiteral("-v"))
        result.job = CommandLineJob::Job::Convert;

    const QString third = ParamStr(arguments, 3);
    if (third.isEmpty())
        return result;
    if (third.toLower().endsWith(QStringLiteral(".fls"))) {
        result.listDocument = third;
        return result;
    }
    result.files = ExistingFiles(arguments, 3, &result.dropped);
    return result;
}
