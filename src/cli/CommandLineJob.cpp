#include "cli/CommandLineJob.h"

#include "cli/CommandLine.h"
#include "common/LocalNames.h"
#include "filelist/ListDocument.h"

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
            dropped->append({parameter, IsUndecodableName(parameter) ? DropReason::NameNotUtf8
                                        : info.exists()              ? DropReason::NotAFile
                                                                     : DropReason::NotFound});
    }
    return files;
}

// Existing files and folders, as absolute paths: they may be handed to a program started
// elsewhere, in another working folder.
QStringList ExistingPaths(const QStringList& arguments, int first) {
    QStringList paths;
    for (int i = first; i < arguments.size() && paths.size() < MaxCommandLineFiles; ++i) {
        const QFileInfo path(arguments.at(i));
        // A name that is not valid UTF-8 goes too: the adding window says why it is not added.
        if (!arguments.at(i).isEmpty() && (path.exists() || IsUndecodableName(arguments.at(i))))
            paths.append(path.absoluteFilePath());
    }
    return paths;
}
} // namespace

CommandLineJob ParseCommandLine(const QStringList& arguments) {
    CommandLineJob result;
    if (IsAddOnly(arguments)) {
        result.addOnly = true;
        result.files = ExistingPaths(arguments, FirstAddedParameter(arguments));
        result.process = !result.files.isEmpty();
        return result;
    }
    result.process = !ParamStr(arguments, 2).isEmpty();
    result.outputFolder = CommandLineOutputFolder(arguments);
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
    if (IsListDocumentName(third)) {
        result.listDocument = third;
        return result;
    }
    result.files = ExistingFiles(arguments, 3, &result.dropped);
    return result;
}
