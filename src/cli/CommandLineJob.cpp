#include "cli/CommandLineJob.h"

#include "cli/CommandLine.h"
#include "common/LocalNames.h"
#include "filelist/ListDocument.h"

#include <QFileInfo>

namespace {
// The final "x" of an unattended run is no file; -1 when there is none.
int MarkerPosition(const QStringList& arguments) {
    return IsUnattended(arguments) ? static_cast<int>(arguments.size()) - 1 : -1;
}

// Every name from position first on that the rules leave out, with the reason: a script
// learns of each one and the run counts it as skipped. Empty parameters name nothing.
void LeaveOut(const QStringList& arguments, int first, const QString& reason,
              QList<DroppedFile>& dropped) {
    const int marker = MarkerPosition(arguments);
    for (int i = first; i < arguments.size(); ++i)
        if (i != marker && !arguments.at(i).isEmpty())
            dropped.append({arguments.at(i), reason});
}

// Existing files from position first on, up to the first empty parameter and at most
// MaxCommandLineFiles of them, as absolute paths: the list and the log then name them the same
// wherever the program was started. Every other name goes to dropped, as it was given.
QStringList ExistingFiles(const QStringList& arguments, int first, QList<DroppedFile>& dropped) {
    QStringList files;
    const int last = first + MaxCommandLineFiles - 1;
    const int marker = MarkerPosition(arguments);
    for (int i = first; i <= last && i < arguments.size(); ++i) {
        const QString parameter = ParamStr(arguments, i);
        if (parameter.isEmpty()) {
            LeaveOut(arguments, i + 1, DropReason::AfterEmptyParameter, dropped);
            return files;
        }
        const QFileInfo info(parameter);
        if (info.isFile())
            files.append(info.absoluteFilePath());
        else if (i != marker)
            dropped.append({parameter, IsUndecodableName(parameter) ? DropReason::NameNotUtf8
                                       : info.exists()              ? DropReason::NotAFile
                                                                    : DropReason::NotFound});
    }
    LeaveOut(arguments, last + 1, DropReason::PastFileLimit, dropped);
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
    if (IsListDocumentName(third)) {
        result.listDocument = third;
        LeaveOut(arguments, 4, DropReason::AfterListDocument, result.dropped);
        return result;
    }
    result.files = ExistingFiles(arguments, 3, result.dropped);
    return result;
}
