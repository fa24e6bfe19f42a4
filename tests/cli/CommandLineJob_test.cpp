/*
 * Checks how command-line arguments become a CommandLineJob, how the first arguments choose a
 * request answered without a window, and how run locations are taken off the front. The fixture
 * gives each test a fresh temporary folder holding three empty files and a subfolder, and P turns
 * a name into its absolute path there, so expected lists can hold the absolute paths the parser
 * produces. Most tests are tables of cases run through one loop, each failure labelled with its
 * case. Tests that parse relative names switch the current folder to the temporary one and switch
 * it back before checking.
 */
#include "cli/CommandLine.h"
#include "cli/CommandLineJob.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Names starting with "gone" are never created, so they stand for missing files in every case.
class CommandLineParsing : public ::testing::Test {
protected:
    // The files are left empty: only whether a path exists and is a file or a folder matters to
    // the parser. Each QFile closes when it goes out of scope at the end of its loop pass.
    void SetUp() override {
        for (const char* name : {"a.mp4", "b.avi", "c.mkv"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
    }
    // Expected paths are built with P, so a case passes only if the parser hands back the same
    // absolute path.
    QString P(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(CommandLineParsing, PositionalParameters) {
    using Job = CommandLineJob::Job;
    const QString out = dir.path() + QStringLiteral("/out");
    // One row per command line: process says whether the parse leaves anything to run, and job,
    // files, document and unattended are the fields that row must produce.
    const struct {
        const char* name;
        QStringList arguments;
        bool process;
        Job job;
        QStringList files;
        QString document;
        bool unattended;
        // Defaults to empty, so rows that drop nothing can leave it out; the order of entries is
        // the order the parser reports them in.
        QStringList dropped = {}; // "path: reason"
    } cases[] = {
        {"-V, folder, file",
         {"reelsmith", "-V", out, P("a.mp4")},
         true,
         Job::Convert,
         {P("a.mp4")},
         {},
         false},
        {"-a with a list document",
         {"reelsmith", "-a", out, P("jobs.FLS"), P("a.mp4"), "", "x"},
         true,
         Job::Extract,
         {},
         P("jobs.FLS"),
         true,
         {P("a.mp4") + ": comes after a list document"}},
        {"-x starts no job",
         {"reelsmith", "-x", out, P("a.mp4")},
         true,
         Job::None,
         {P("a.mp4")},
         {},
         false},
        {"a single -v", {"reelsmith", "-v"}, false, Job::None, {}, {}, false},
        {"empty output folder",
         {"reelsmith", "-v", "", P("a.mp4")},
         false,
         Job::None,
         {},
         {},
         false},
        {"empty parameter at 4",
         {"reelsmith", "-v", out, P("a.mp4"), "", P("b.avi")},
         true,
         Job::Convert,
         {P("a.mp4")},
         {},
         false,
         {P("b.avi") + ": comes after an empty argument"}},
        // Whatever comes after the first empty parameter is named, missing or not; further
        // empty ones name nothing, and the final "x" is no file.
        {"names after an empty parameter",
         {"reelsmith", "-v", out, P("gone.mp4"), P("a.mp4"), "", P("gone.avi"), "", P("c.mkv"),
          "x"},
         true,
         Job::Convert,
         {P("a.mp4")},
         {},
         true,
         {P("gone.mp4") + ": not found", P("gone.avi") + ": comes after an empty argument",
          P("c.mkv") + ": comes after an empty argument"}},
        {"nothing taken before an empty parameter at 3",
         {"reelsmith", "-v", out, "", P("a.mp4"), "x"},
         true,
         Job::Convert,
         {},
         {},
         true,
         {P("a.mp4") + ": comes after an empty argument"}},
        {"folder at 3 is no file",
         {"reelsmith", "-v", out, P("folder"), P("b.avi")},
         true,
         Job::Convert,
         {P("b.avi")},
         {},
         false,
         {P("folder") + ": not a file"}},
        {"x last",
         {"reelsmith", "-v", out, P("a.mp4"), P("c.mkv"), "X"},
         true,
         Job::Convert,
         {P("a.mp4"), P("c.mkv")},
         {},
         true},
        {"missing files skipped",
         {"reelsmith", "-v", out, P("gone.mp4"), P("b.avi")},
         true,
         Job::Convert,
         {P("b.avi")},
         {},
         false,
         {P("gone.mp4") + ": not found"}},
        {"x is not a file only when it is not last",
         {"reelsmith", "-v", out, "x", P("a.mp4"), "x"},
         true,
         Job::Convert,
         {P("a.mp4")},
         {},
         true,
         {"x: not found"}},
        // The desktop's "Open with": every existing file, folder or list document from
        // position 2 on, never a job or a log.
        {"--add files",
         {"reelsmith", "--add", P("a.mp4"), P("folder"), P("gone.fls"), "", P("b.avi"), "x"},
         true,
         Job::None,
         {P("a.mp4"), P("folder"), P("b.avi")},
         {},
         false},
        {"--add without files", {"reelsmith", "--add"}, false, Job::None, {}, {}, false},
        {"--add of missing files only",
         {"reelsmith", "--add", P("gone")},
         false,
         Job::None,
         {},
         {},
         false},
        // Files and folders alone are added as --add adds them.
        {"a file alone", {"reelsmith", P("a.mp4")}, true, Job::None, {P("a.mp4")}, {}, false},
        {"a folder and files",
         {"reelsmith", P("folder"), P("b.avi"), P("c.mkv"), "x"},
         true,
         Job::None,
         {P("folder"), P("b.avi"), P("c.mkv")},
         {},
         false},
        // A missing first file is no file: the positional form, with its output folder.
        {"missing first file",
         {"reelsmith", P("gone.mp4"), out, P("a.mp4")},
         true,
         Job::None,
         {P("a.mp4")},
         {},
         false},
    };
    // Every field is checked for every row, so a row also pins down the fields it does not mention
    // in its name.
    for (const auto& c : cases) {
        const CommandLineJob job = ParseCommandLine(c.arguments);
        EXPECT_EQ(job.process, c.process) << c.name;
        EXPECT_EQ(job.job, c.job) << c.name;
        EXPECT_EQ(job.files, c.files) << c.name;
        EXPECT_EQ(job.listDocument, c.document) << c.name;
        EXPECT_EQ(job.unattended, c.unattended) << c.name;
        // Flattening each dropped file to "path: reason" lets a whole list, order included, be
        // compared in one expectation.
        QStringList dropped;
        for (const DroppedFile& file : job.dropped)
            dropped << file.path + QStringLiteral(": ") + file.reason;
        EXPECT_EQ(dropped, c.dropped) << c.name;
        // Only a command line that runs has a meaningful form: addOnly must agree with IsAddOnly
        // on the same arguments, and the output folder is empty in the add-only form and `out`
        // otherwise, as with "a file alone" against "-V, folder, file".
        if (c.process) {
            EXPECT_EQ(job.addOnly, IsAddOnly(c.arguments)) << c.name;
            EXPECT_EQ(job.outputFolder, job.addOnly ? QString() : out) << c.name;
        }
    }
}

// Relative names are made absolute: they may be handed to a program running in another folder.
TEST_F(CommandLineParsing, AddedPathsAreAbsolute) {
    // The current folder is process-wide, so it is restored right after parsing, before any
    // expectation can report.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // No job letter comes first, so this is the add-only form; "a.mp4" and "folder" resolve
    // against the temporary folder.
    const CommandLineJob job = ParseCommandLine({"reelsmith", "a.mp4", "folder"});
    QDir::setCurrent(before);
    EXPECT_TRUE(job.addOnly);
    EXPECT_EQ(job.files, QStringList({P("a.mp4"), P("folder")}));
}

// The files of a run too: the list, the log and a list saved afterwards name them the same
// wherever the program was started. A name not taken is reported as it was given.
TEST_F(CommandLineParsing, RunFilesAreAbsolute) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // "./folder/../b.avi" is expected back as P("b.avi"), so taken names are normalised as well as
    // made absolute, while "gone.mp4" stays relative in the dropped list.
    const CommandLineJob convert =
        ParseCommandLine({"reelsmith", "-v", "out", "a.mp4", "./folder/../b.avi", "gone.mp4"});
    const CommandLineJob extract = ParseCommandLine({"reelsmith", "-a", "out", "c.mkv", "x"});
    QDir::setCurrent(before);
    EXPECT_EQ(convert.files, QStringList({P("a.mp4"), P("b.avi")}));
    // Asserting the size first keeps first() from being called on an empty list.
    ASSERT_EQ(convert.dropped.size(), 1);
    EXPECT_EQ(convert.dropped.first().path, QStringLiteral("gone.mp4"));
    EXPECT_EQ(extract.files, QStringList({P("c.mkv")}));
}

TEST_F(CommandLineParsing, RequestsAnsweredWithoutAWindow) {
    // With this file present and the current folder set to the temporary one, "--dashed.mp4" names
    // an existing file, which is why its row expects Start rather than UnknownOption.
    QFile dashed(P("--dashed.mp4"));
    ASSERT_TRUE(dashed.open(QIODevice::WriteOnly));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const struct {
        QStringList arguments;
        CommandLineRequest request;
    } cases[] = {
        {{"reelsmith"}, CommandLineRequest::Start},
        {{"reelsmith", "--help"}, CommandLineRequest::Help},
        {{"reelsmith", "-h"}, CommandLineRequest::Help},
        {{"reelsmith", "--version"}, CommandLineRequest::Version},
        {{"reelsmith", "--no-such-option"}, CommandLineRequest::UnknownOption},
        {{"reelsmith", "--HELP"}, CommandLineRequest::UnknownOption},
        {{"reelsmith", "--add", "a.mp4"}, CommandLineRequest::Start},
        {{"reelsmith", "--dashed.mp4"}, CommandLineRequest::Start},
        // The positional form stays as it is: a single dash is a job letter or no job.
        {{"reelsmith", "-x", "out", "a.mp4"}, CommandLineRequest::Start},
        {{"reelsmith", "-v", "out", "--help"}, CommandLineRequest::Start},
        {{"reelsmith", "--resume"}, CommandLineRequest::Start},
        {{"reelsmith", "--resume", "X"}, CommandLineRequest::Start},
        {{"reelsmith", "--resume", "a.mp4"}, CommandLineRequest::ResumeMisused},
        {{"reelsmith", "--resume", "a.mp4", "x"}, CommandLineRequest::ResumeMisused},
    };
    // Each row is labelled with its joined arguments so a failing line names the command line it
    // came from.
    for (const auto& c : cases)
        EXPECT_EQ(ReadCommandLineRequest(c.arguments), c.request)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    // Only "--resume x" runs unattended.
    EXPECT_FALSE(IsUnattended({QStringLiteral("reelsmith"), QStringLiteral("--resume")}));
    // Without the trailing "x", "--resume" alone is not unattended, matching the Start rows above
    // that differ only in that word.
    EXPECT_TRUE(IsUnattended(
        {QStringLiteral("reelsmith"), QStringLiteral("--resume"), QStringLiteral("x")}));
    // The folder is restored last here because ReadCommandLineRequest and IsUnattended are checked
    // while relative names must still resolve.
    QDir::setCurrent(before);
}

// 997 copies of one path fill the limit, so each copy counts as a file of its own and nothing
// after them is taken.
TEST_F(CommandLineParsing, AtMost997FilesAndTheOthersNamed) {
    // The temporary folder itself serves as the output folder; it exists, unlike the "out" path of
    // the other tests.
    QStringList arguments{QStringLiteral("reelsmith"), QStringLiteral("-v"), dir.path()};
    for (int i = 0; i < 997; ++i)
        arguments << P("a.mp4");
    arguments << P("b.avi") << P("gone.mp4") << QStringLiteral("x");
    const CommandLineJob job = ParseCommandLine(arguments);
    // Comparing with MaxCommandLineFiles, after giving exactly 997 files, ties that constant to
    // the "997th" in the reasons below.
    EXPECT_EQ(job.files.size(), MaxCommandLineFiles);
    EXPECT_FALSE(job.files.contains(P("b.avi")));
    QStringList dropped;
    for (const DroppedFile& file : job.dropped)
        dropped << file.path + QStringLiteral(": ") + file.reason;
    // "gone.mp4" is reported as past the limit, not as not found, so the limit is applied before
    // the existence check for files beyond it.
    EXPECT_EQ(dropped, QStringList({P("b.avi") + ": past the 997th file",
                                    P("gone.mp4") + ": past the 997th file"}));
}
} // namespace

// TakeRunLocations removes --settings, --log and --options with their values from the arguments it
// is given and returns the values and a problem text. They are taken from just after the program
// name, or after a complete watch form, in any order. Anywhere else they stay in place and nothing
// is taken. An option without a value is left where it is and sets a problem; a repeated one is
// still removed, the last value is kept and a problem is set.
TEST_F(CommandLineParsing, SettingsFileLogFolderAndOptionsTakenFromTheFront) {
    const struct {
        // given is the command line before, left what must remain in it afterwards; problem
        // defaults to empty, meaning no complaint.
        QStringList given;
        QStringList left;
        const char* settings;
        const char* log;
        const char* options;
        const char* problem = "";
    } cases[] = {
        {{"p", "--settings", "s.ini", "--log", ".", "-a", "out/", "a.mp4", "x"},
         {"p", "-a", "out/", "a.mp4", "x"},
         "s.ini",
         ".",
         ""},
        {{"p", "--log", "/l", "--settings", "s.ini", "--version"},
         {"p", "--version"},
         "s.ini",
         "/l",
         ""},
        {{"p", "--options", "o.txt", "--settings", "s.ini", "--log", "-", "-v", "o/", "a", "x"},
         {"p", "-v", "o/", "a", "x"},
         "s.ini",
         "-",
         "o.txt"},
        {{"p", "-a", "out/", "--settings", "s.ini"},
         {"p", "-a", "out/", "--settings", "s.ini"},
         "",
         "",
         ""},
        {{"p", "--settings"}, {"p", "--settings"}, "", "", "", "\"--settings\" needs a value"},
        {{"p"}, {"p"}, "", "", ""},
        // The watch form takes them after its folders as well, in any order.
        {{"p", "--watch", "in", "-v", "out", "--log", "-", "--settings", "s.ini"},
         {"p", "--watch", "in", "-v", "out"},
         "s.ini",
         "-",
         ""},
        {{"p", "--log", "-", "--watch", "in", "-a", "out", "--settings", "s.ini"},
         {"p", "--watch", "in", "-a", "out"},
         "s.ini",
         "-",
         ""},
        {{"p", "--log", "-", "--watch", "in", "-a", "out", "--log", "l"},
         {"p", "--watch", "in", "-a", "out"},
         "",
         "l",
         "",
         "\"--log\" is given twice"},
        {{"p", "--watch", "in", "-a", "out", "--log"},
         {"p", "--watch", "in", "-a", "out", "--log"},
         "",
         "",
         "",
         "\"--log\" needs a value"},
        // Between the watch's words it is no option of the form: the watch form is misused.
        {{"p", "--watch", "in", "--log", "-", "-a", "out"},
         {"p", "--watch", "in", "--log", "-", "-a", "out"},
         "",
         "",
         ""},
    };
    for (const auto& c : cases) {
        // A copy is passed because TakeRunLocations edits the list it receives, and the original
        // is still needed for the labels.
        QStringList arguments = c.given;
        const RunLocations locations = TakeRunLocations(arguments);
        EXPECT_EQ(arguments, c.left) << c.given.join(' ').toStdString();
        EXPECT_EQ(locations.settingsFile, QString::fromUtf8(c.settings));
        EXPECT_EQ(locations.logFolder, QString::fromUtf8(c.log));
        EXPECT_EQ(locations.optionsFile, QString::fromUtf8(c.options));
        // The problem text is checked on every row, so rows without one also prove that no problem
        // was reported.
        EXPECT_EQ(locations.problem, QString::fromUtf8(c.problem))
            << c.given.join(' ').toStdString();
    }
}
