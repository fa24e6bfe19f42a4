#pragma once

#include "filelist/DroppedFile.h"

#include <QString>
#include <QStringList>

// What a command line asks for: reelsmith -v|-a <output folder> <list.fls | files...> [x],
// or reelsmith [--add] <files, folders, list documents...> (add them, run nothing).
struct CommandLineJob {
    enum class Job { None, Convert, Extract };

    bool process = false; // parameter 2 was given, or there is something to add
    bool addOnly = false; // files holds existing files, folders and list documents to add
    Job job = Job::None;
    QString outputFolder;
    QString listDocument; // parameter 3 when it names a ".fls" document
    QStringList files;    // existing files (absolute) from parameter 3 on, up to the
                          // first empty one
    // Every other name from parameter 3 on (not the final "x"), with the reason it is not
    // taken: missing, no file, after an empty parameter or a list document, past the limit.
    QList<DroppedFile> dropped;
    bool unattended = false; // the last parameter is "x"
};

// At most this many source files are taken from the command line (positions 3 to 999).
constexpr int MaxCommandLineFiles = 997;

// Why a name the command line gives is not taken, besides the reasons of the adding.
namespace DropReason {
inline const QString AfterEmptyParameter = QStringLiteral("comes after an empty argument");
inline const QString AfterListDocument = QStringLiteral("comes after a list document");
inline const QString PastFileLimit = QStringLiteral("past the %1th file").arg(MaxCommandLineFiles);
} // namespace DropReason

// arguments[0] is the program itself.
CommandLineJob ParseCommandLine(const QStringList& arguments);
