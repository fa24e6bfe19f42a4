#include "cli/CommandLineJob.h"

#include "cli/CommandLine.h"

#include <QFileInfo>

CommandLineJob ParseCommandLine(const QStringList& arguments) {
    CommandLineJob result;
    result.outputFolder = ParamStr(arguments, 2);
    result.process = !result.outputFolder.isEmpty();
    result.unattended = IsUnattended(arguments);
    if (!result.process)
        return result;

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
    const int last = 3 + MaxCommandLineFiles - 1;
    for (int i = 3; i <= last; ++i) {
        const QString parameter = ParamStr(arguments, i);
        if (parameter.isEmpty())
            break;
        if (QFileInfo(parameter).isFile())
            result.files.append(parameter);
    }
    return result;
}
