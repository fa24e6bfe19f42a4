#pragma once

#include <QString>
#include <QStringList>

// Parameter `index` of the program's argument vector (0 is the program itself); an empty
// text when there is no such parameter.
inline QString ParamStr(const QStringList& arguments, int index) {
    return index >= 0 && index < arguments.size() ? arguments.at(index) : QString();
}

// "reelsmith --add <files...>" (how the desktop's "Open with" starts the program), or files
// and folders given alone ("reelsmith clip.mp4"): they are added to the list and nothing else
// happens; there is no output folder and no job. A job letter first keeps the positional form.
bool IsAddOnly(const QStringList& arguments);

// Position of the first file of an add-only command line (1 or 2).
int FirstAddedParameter(const QStringList& arguments);

// Started with "x" as the last parameter: the run saves its log and ends the program,
// and nobody is there to answer a question.
inline bool IsUnattended(const QStringList& arguments) {
    return arguments.size() > 1 && !IsAddOnly(arguments) &&
           arguments.last().toLower() == QStringLiteral("x");
}

// The output folder the command line names; empty when it names none.
inline QString CommandLineOutputFolder(const QStringList& arguments) {
    return IsAddOnly(arguments) ? QString() : ParamStr(arguments, 2);
}

// "--resume" or "--resume x": the latest interrupted run goes on (unattended with x).
inline bool IsResumeRequest(const QStringList& arguments) {
    return ParamStr(arguments, 1) == QStringLiteral("--resume") &&
           (arguments.size() == 2 || (arguments.size() == 3 && IsUnattended(arguments)));
}

// "--watch FOLDER -v|-a OUTPUT-FOLDER": files that appear in FOLDER are converted (or their
// audio extracted) into OUTPUT-FOLDER, without end and without anyone to answer.
struct WatchRequest {
    QString folder;
    QString outputFolder;
    bool extractAudio = false;
};
inline bool IsWatchRequest(const QStringList& arguments) {
    return arguments.size() == 5 && ParamStr(arguments, 1) == QStringLiteral("--watch") &&
           (ParamStr(arguments, 3) == QStringLiteral("-v") ||
            ParamStr(arguments, 3) == QStringLiteral("-a")) &&
           !ParamStr(arguments, 2).isEmpty() && !ParamStr(arguments, 4).isEmpty();
}
// The request of a command line for which IsWatchRequest holds, its folders made absolute.
WatchRequest ReadWatchRequest(const QStringList& arguments);

// What the first parameter asks for before any window exists.
enum class CommandLineRequest {
    Start,         // the window (with or without command-line work)
    Help,          // "--help" or "-h": the usage on standard output
    Version,       // "--version"
    ResumeMisused, // "--resume" followed by anything but "x"
    WatchMisused,  // "--watch" not followed by FOLDER -v|-a OUTPUT-FOLDER
    UnknownOption  // any other "--" option: an error and the usage on standard error
};
CommandLineRequest ReadCommandLineRequest(const QStringList& arguments);

// The text of "--help": the forms of the command line and the exit statuses.
QString UsageText();

// How the program was started: its parameters as the system passed them, and where "--log"
// and "--options" point (made absolute).
struct CommandLineStart {
    QStringList arguments{QStringLiteral("reelsmith")};
    QString logFolder;   // where an unattended run saves log.txt; empty: beside the program
    QString optionsFile; // "--options": a -v run goes through the text in it as typed
};

// Where a run started by another program (another computer's run) keeps its things.
struct RunLocations {
    QString settingsFile; // read instead of the user's settings file
    QString logFolder;    // where an unattended run's log.txt goes
    QString optionsFile;  // a -v run's ffmpeg options, taken as if typed
    // An option given twice, or one without its value: the start ends with this and the usage.
    QString problem;
};
// "--log -": an unattended run's log goes to standard output instead of a file.
inline const QString StandardOutputLog = QStringLiteral("-");
// One line of such a log, passed on at once: whoever reads it sees the run as it goes.
// A line that cannot be written is lost; a reader that went away is no failure, anything
// else (a full disk) is said on standard error the first time.
void WriteStandardOutputLogLine(const QString& line);
// Whether such a log lost a line for any other reason than a reader that went away.
bool StandardOutputLogFailed();

// Takes "--settings FILE", "--log FOLDER" and "--options FILE" from the front of the parameters, in
// any order, and for the watch form also after "--watch FOLDER -v|-a OUTPUT-FOLDER"; the rest
// reads as if they had never been there. An option given twice or without its value is the
// problem named.
RunLocations TakeRunLocations(QStringList& arguments);
