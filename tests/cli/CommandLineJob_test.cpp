#include "cli/CommandLine.h"
#include "cli/CommandLineJob.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class CommandLineParsing : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.mp4", "b.avi", "c.mkv"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
    }
    QString P(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(CommandLineParsing, PositionalParameters) {
    using Job = CommandLineJob::Job;
    const QString out = dir.path() + QStringLiteral("/out");
    const struct {
        const char* name;
        QStringList arguments;
        bool process;
        Job job;
        QStringList files;
        QString document;
        bool unattended;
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
         {"reelsmith", "-a", out, P("jobs.FLS"), P("a.mp4")},
         true,
         Job::Extract,
         {},
         P("jobs.FLS"),
         false},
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
         false},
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
        // The desktop's "Open with": every file from position 2 on, never a job or a log.
        {"--add files",
         {"reelsmith", "--add", P("a.mp4"), P("folder"), P("jobs.fls"), P("b.avi"), "x"},
         true,
         Job::None,
         {P("a.mp4"), P("b.avi")},
         {},
         false},
        {"--add without files", {"reelsmith", "--add"}, false, Job::None, {}, {}, false},
    };
    for (const auto& c : cases) {
        const CommandLineJob job = ParseCommandLine(c.arguments);
        EXPECT_EQ(job.process, c.process) << c.name;
        EXPECT_EQ(job.job, c.job) << c.name;
        EXPECT_EQ(job.files, c.files) << c.name;
        EXPECT_EQ(job.listDocument, c.document) << c.name;
        EXPECT_EQ(job.unattended, c.unattended) << c.name;
        QStringList dropped;
        for (const DroppedFile& file : job.dropped)
            dropped << file.path + QStringLiteral(": ") + file.reason;
        EXPECT_EQ(dropped, c.dropped) << c.name;
        if (c.process) {
            EXPECT_EQ(job.outputFolder, IsAddOnly(c.arguments) ? QString() : out) << c.name;
        }
    }
}

TEST_F(CommandLineParsing, AtMost997Files) {
    QStringList arguments{QStringLiteral("reelsmith"), QStringLiteral("-v"), dir.path()};
    for (int i = 0; i < 1005; ++i)
        arguments << P("a.mp4");
    EXPECT_EQ(ParseCommandLine(arguments).files.size(), MaxCommandLineFiles);
}
} // namespace
