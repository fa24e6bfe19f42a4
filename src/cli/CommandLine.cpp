/*
 * Reads the program's command line: whether a start only adds files, which request it makes, the
 * watch mode's folders and the location options; it also supplies the usage text. TakeRunLocations
 * edits the argument list in place, so readers that run after it see the list without --settings,
 * --log and --options. WriteStandardOutputLogLine writes the unattended log to standard output. It
 * records in standardOutputLogFailed, which StandardOutputLogFailed reports, whether any write
 * failed for a reason other than a closed reader.
 */
#include "cli/CommandLine.h"

#include "common/LineBreaks.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>

namespace {
const QString AddOption = QStringLiteral("--add");
// Stays true once set; a reader that has gone (EPIPE) never sets it.
bool standardOutputLogFailed = false;

bool IsJobLetter(const QString& parameter) {
    const QString lower = parameter.toLower();
    // Lowercased first, so "-V" and "-A" count too.
    return lower == QStringLiteral("-v") || lower == QStringLiteral("-a");
}
} // namespace

bool IsAddOnly(const QStringList& arguments) {
    const QString first = ParamStr(arguments, 1);
    if (first == AddOption)
        return true;
    // An empty first parameter, a job letter or a path that does not exist means a job or an
    // option, not files to add; "-v" is never added, even if a file of that name exists.
    return !first.isEmpty() && !IsJobLetter(first) && QFileInfo::exists(first);
}

int FirstAddedParameter(const QStringList& arguments) {
    // Index 2 skips "--add" when it stands first.
    return ParamStr(arguments, 1) == AddOption ? 2 : 1;
}

CommandLineRequest ReadCommandLineRequest(const QStringList& arguments) {
    const QString first = ParamStr(arguments, 1);
    // The named options are tested before the general "--" test below, so none of them is taken
    // for unknown; "--add" falls through to Start.
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h"))
        return CommandLineRequest::Help;
    if (first == QStringLiteral("--version"))
        return CommandLineRequest::Version;
    if (first == QStringLiteral("--resume"))
        return IsResumeRequest(arguments) ? CommandLineRequest::Start
                                          : CommandLineRequest::ResumeMisused;
    if (first == QStringLiteral("--watch"))
        return IsWatchRequest(arguments) ? CommandLineRequest::Start
                                         : CommandLineRequest::WatchMisused;
    // A file that happens to start with "--" is still a file.
    if (first.startsWith(QStringLiteral("--")) && first != AddOption && !QFileInfo::exists(first))
        return CommandLineRequest::UnknownOption;
    return CommandLineRequest::Start;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: reelsmith [--add] [FILE|FOLDER|LIST.fls]...\n"
        "       reelsmith [--settings FILE] [--log FOLDER] [--options FILE] -v|-a OUTPUT-FOLDER\n"
        "                 LIST.fls|FILE... [x]\n"
        "       reelsmith [--settings FILE] [--log FOLDER] --resume [x]\n"
        "       reelsmith [--settings FILE] [--log FOLDER] --watch FOLDER -v|-a OUTPUT-FOLDER\n"
        "                 [--settings FILE] [--log FOLDER]\n"
        "       reelsmith -h|--help|--version\n"
        "\n"
        "Reelsmith converts video files, extracts their audio and burns them to a data disc.\n"
        "\n"
        "  --add        add the files and folders to the list and run nothing; a .fls list\n"
        "               document opens as File > Open does. Files and folders given without\n"
        "               --add are added the same way. When a Reelsmith window is already\n"
        "               open, they go to that window; a start that would open a window\n"
        "               of its own raises that one instead.\n"
        "  -v           convert every file with the saved settings into OUTPUT-FOLDER\n"
        "  -a           extract the audio of every file into OUTPUT-FOLDER\n"
        "  x            (last) run unattended: nothing waits for an answer, the run's log is\n"
        "               saved as log.txt and the program ends by itself\n"
        "  --settings FILE  read the settings from FILE instead of the user's settings file\n"
        "  --log FOLDER     save an unattended run's log.txt in FOLDER; - writes it to\n"
        "                   standard output, line by line as the run goes\n"
        "  --options FILE   with -v: run every file through the ffmpeg options in FILE, as\n"
        "                   FFMPEG Command does, instead of those the settings make\n"
        "  --resume     continue the latest run that did not end in order (a crash, a kill,\n"
        "               a power cut, a logout) with the files it had not converted; with x\n"
        "               unattended, ending with 2 when there is none\n"
        "  --watch      convert (-v) or extract the audio of (-a) every video that appears in\n"
        "               FOLDER or its sub-folders into OUTPUT-FOLDER, once it has kept still\n"
        "               for WatchQuietSeconds (30); each file once, across restarts. Runs\n"
        "               without a window and without end; SIGTERM or SIGINT stop the files\n"
        "               under way as Stop does and end it with 0\n"
        "  -h, --help   show this help and end\n"
        "  --version    show the version and end\n"
        "\n"
        "Without a display (DISPLAY and WAYLAND_DISPLAY unset) only an unattended run works;\n"
        "every other start says so and ends with 2.\n"
        "\n"
        "Exit status of an unattended run: 0 every file was converted, 1 some files were\n"
        "not converted, 2 nothing could run. --help and --version end with 0, an unknown\n"
        "option with 2.\n");
}

WatchRequest ReadWatchRequest(const QStringList& arguments) {
    WatchRequest request;
    // A relative folder is resolved against the current directory and cleaned, so "in/../videos"
    // becomes the absolute path of "videos".
    request.folder = QDir::cleanPath(QFileInfo(ParamStr(arguments, 2)).absoluteFilePath());
    // Only a lowercase "-a" selects audio; anything else in that place means converting.
    request.extractAudio = ParamStr(arguments, 3) == QStringLiteral("-a");
    request.outputFolder = QDir::cleanPath(QFileInfo(ParamStr(arguments, 4)).absoluteFilePath());
    return request;
}

RunLocations TakeRunLocations(QStringList& arguments) {
    RunLocations locations;
    // Points at the field an option fills, or is null for any other argument, which ends the
    // taking.
    auto slotOf = [&locations](const QString& option) -> QString* {
        return option == QStringLiteral("--settings")  ? &locations.settingsFile
               : option == QStringLiteral("--log")     ? &locations.logFolder
               : option == QStringLiteral("--options") ? &locations.optionsFile
                                                       : nullptr;
    };
    // Takes the options that stand at `at`, as long as they do.
    auto takeAt = [&](int at) {
        while (arguments.size() > at) {
            const QString option = arguments.at(at);
            QString* value = slotOf(option);
            if (!value)
                return;
            // An option in last place stays in the list, and its problem replaces any earlier one.
            if (arguments.size() == at + 1) {
                locations.problem = QStringLiteral("\"%1\" needs a value").arg(option);
                return;
            }
            // The later value wins; the problem names only the first option given twice.
            if (!value->isEmpty() && locations.problem.isEmpty())
                locations.problem = QStringLiteral("\"%1\" is given twice").arg(option);
            *value = arguments.at(at + 1);
            // Removing the pair brings the next argument to `at`, so the loop looks at the same
            // index again. "prog --log - -v out a.mkv" becomes "prog -v out a.mkv" with logFolder
            // "-".
            arguments.remove(at, 2);
        }
    };
    takeAt(1);
    // "--watch FOLDER -v|-a OUTPUT-FOLDER" may be followed by them too, as a service file is
    // often written.
    constexpr int AfterWatch = 5;
    // Once the options in front are taken, "--watch" stands at 1, its folder, job letter and
    // output folder at 2 to 4, and more options can start at 5.
    if (ParamStr(arguments, 1) == QStringLiteral("--watch"))
        takeAt(AfterWatch);
    return locations;
}

bool StandardOutputLogFailed() {
    return standardOutputLogFailed;
}

void WriteStandardOutputLogLine(const QString& line) {
    // A reader that has gone (`| head`, a closed terminal) must not end the run: the signal a
    // closed pipe raises is held back while writing and then dropped, and the line is lost.
    // Only here: the converters the program starts keep the usual behaviour.
    sigset_t brokenPipe;
    sigset_t previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    // Blocks on this thread only; the previous mask is restored at the end.
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending did not come from this write and is left alone.
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    // Cleared so that the code read after the write belongs to the write.
    errno = 0;
    // A line of several (ffmpeg's reasons) is written as the lines it holds.
    const bool written =
        std::fprintf(stdout, "%s\n", CrToLineBreaks(line).toUtf8().constData()) >= 0 &&
        std::fflush(stdout) == 0;
    const int code = errno;
    if (!written) {
        // Cleared so the next line is judged on its own.
        std::clearerr(stdout);
        // A log that cannot be kept (a full disk) is not; whoever started the run learns of it
        // once, and from the exit status.
        if (code != EPIPE && !standardOutputLogFailed)
            std::fprintf(stderr, "Cannot write the log to standard output: %s\n",
                         std::strerror(code));
        // A write lost to EPIPE leaves the flag false, while a full disk sets it for the rest of
        // the run.
        standardOutputLogFailed = standardOutputLogFailed || code != EPIPE;
    }
    sigpending(&pending);
    if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
        // A zero timeout takes the pending SIGPIPE without waiting, so it does not fire when the
        // mask is restored.
        const timespec now{};
        sigtimedwait(&brokenPipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
