/*
 * Tests the free functions that plan a run spread over ssh hosts by parallel: reading the user's
 * host lines and the job log, naming staged copies of sources, and building the argument lists for
 * the run, its cleanup, its guard and the version check. ReadFarmHosts turns text into FarmHost
 * entries, whose trimmed line FarmHostsText writes back and whose slots FarmSlots adds up. A
 * FarmJobPlan of staging paths is the one input that FarmParallelArguments, FarmInputLine,
 * FarmReturnedPath, FarmCleanupArguments and FarmGuardArguments share. They must agree with each
 * other on the remote folder from FarmRemoteFolder and the staged names from FarmStagedName.
 */
#include "platform/FarmPlan.h"

#include <gtest/gtest.h>

namespace {
// Each case is one host line. The login is what remains after an optional "@group/" prefix and an
// optional "N/" slot count, with the line trimmed. For example, "16/:" gives ":" with 16 slots. "
// 0/spaced  " is trimmed, and its count of 0 still gives one slot. In "//usr/..." the first slash
// is an empty count, so the login keeps the second slash and has one slot.
TEST(FarmPlan, ReadsHostsAsParallelDoes) {
    const struct {
        const char* line;
        const char* login; // empty: not a host
        // Expected slot count; ignored when login is empty.
        int slots;
    } cases[] = {
        {"server.example.com", "server.example.com", 1},
        {"8/my-8-cpu-server.example.com", "my-8-cpu-server.example.com", 8},
        {"2/me@dualcore.example.net", "me@dualcore.example.net", 2},
        {"4/ssh -p 2222 -i /keys/farm quad.example.net",
         "ssh -p 2222 -i /keys/farm quad.example.net", 4},
        {"ssh -i /keys/farm host", "ssh -i /keys/farm host", 1},
        {"//usr/local/bin/myssh -p 2222 hexacpu", "/usr/local/bin/myssh -p 2222 hexacpu", 1},
        {"16/:", ":", 16},
        {"@group1+group2/4/ssh -p 2222 server3", "ssh -p 2222 server3", 4},
        {"  0/spaced  ", "spaced", 1},
        {"# a comment", "", 0},
        {"   ", "", 0},
    };
    for (const auto& c : cases) {
        const QList<FarmHost> hosts = ReadFarmHosts(QString::fromUtf8(c.line));
        // Comment lines and blank lines must give no host at all, not a host with an empty login.
        if (*c.login == '\0') {
            EXPECT_TRUE(hosts.isEmpty()) << c.line;
            continue;
        }
        ASSERT_EQ(hosts.size(), 1) << c.line;
        EXPECT_EQ(hosts[0].login, QString::fromUtf8(c.login)) << c.line;
        EXPECT_EQ(hosts[0].slots, c.slots) << c.line;
        // The trimmed line is kept whole, group and count included, so that FarmHostsText can
        // write it back and FarmVersionArguments can pass it on.
        EXPECT_EQ(hosts[0].line, QString::fromUtf8(c.line).trimmed());
    }
    // Blank lines and the comment line are dropped, and "\r\n" counts as a line end. The ":" line
    // has no count, so it has one slot, and the slots add up to 2 + 3 + 1 = 6.
    const QList<FarmHost> several = ReadFarmHosts(QStringLiteral("2/a\n\n# off\n3/b\r\n:\n"));
    EXPECT_EQ(FarmSlots(several), 6);
    // Only kept hosts come back, each on its own line ending in "\n", with the "\r" gone.
    EXPECT_EQ(FarmHostsText(several), QStringLiteral("2/a\n3/b\n:\n"));
}

// Rows are tab-separated after a header row. A row whose sequence is not a number ("x\tbroken") is
// skipped. The last row has no line end yet, so it is not counted as finished.
TEST(FarmPlan, ReadsFinishedJobsFromTheJobLog) {
    const QString log = QStringLiteral(
        "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
        "2\tssh -p 22 a\t1797191781.732\t   27.301\t54138\t67166\t0\t0\tprog job2.mp4 x\n"
        "1\tb\t1797191781.791\t   28.242\t54138\t0\t255\t0\tprog job1.mp4 x\n"
        "x\tbroken\n"
        "3\tc\t1797191781.791\t   1.2\t0\t0\t0\t15\tprog job3.mp4 x\n"
        "4\tc\t1797191781.791\t   1.2\t0\t0\t0\t0\tprog job4.mp4"); // still being written
    const QList<FarmJobEnd> ends = ReadFarmJobLog(log);
    // Five data lines give three ends: the broken row and the unterminated last row are left out.
    ASSERT_EQ(ends.size(), 3);
    EXPECT_EQ(ends[0].sequence, 2);
    EXPECT_EQ(ends[0].host, QStringLiteral("ssh -p 22 a"));
    EXPECT_EQ(ends[0].exitStatus, 0);
    // Ends keep the log's row order; they are not sorted by sequence, since 2 comes before 1.
    EXPECT_EQ(ends[1].sequence, 1);
    EXPECT_EQ(ends[1].exitStatus, 255);
    // Signal is read into its own column, apart from exit status, so a job stopped by signal 15
    // still has exitStatus 0.
    EXPECT_EQ(ends[2].signal, 15);
    // An empty log, without even a header, gives no ends and no failure.
    EXPECT_TRUE(ReadFarmJobLog(QString()).isEmpty());
}

// A staged name is "job" plus the number plus the source's extension, with the extension's case
// kept ("MKV"). An extension with a space ("e x t") or a non-ASCII letter is dropped entirely.
// ".hidden" counts as an extension, so it gives "job1.hidden".
TEST(FarmPlan, StagedNamesArePlainWhateverTheSourceIsCalled) {
    const struct {
        const char* source;
        const char* staged;
    } cases[] = {
        {"/home/me/clip.mp4", "job1.mp4"}, {"/home/me/it's $x;y.MKV", "job1.MKV"},
        {"/home/me/no extension", "job1"}, {"/home/me/odd.e x t", "job1"},
        {"/home/me/odd.ü", "job1"},        {"/home/me/.hidden", "job1.hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FarmStagedName(1, QString::fromUtf8(c.source)), QString::fromUtf8(c.staged))
            << c.source;
    // The number is written plainly with no padding, so 12 becomes "job12.avi".
    EXPECT_EQ(FarmStagedName(12, QStringLiteral("a.avi")), QStringLiteral("job12.avi"));
}

// One plan drives several builders. Their outputs must line up: the input line's columns match
// --colsep, and FarmReturnedPath matches what --return brings back.
TEST(FarmPlan, ParallelGetsOnlyTheProgramsOwnNamesAndQuotesTheCommand) {
    FarmJobPlan plan;
    plan.hostsFile = QStringLiteral("/tmp/stage/hosts");
    plan.jobLog = QStringLiteral("/tmp/stage/joblog1");
    plan.stagingFolder = QStringLiteral("/tmp/stage");
    plan.settingsName = QStringLiteral("settings.ini");
    // Characters such as the space, ";", "$" and the parentheses are removed from the computer
    // name, so "my pc;$(x)" becomes "mypcx". The staging folder adds its last part, "stage".
    plan.remoteFolder = FarmRemoteFolder(QStringLiteral("my pc;$(x)"), plan.stagingFolder);
    plan.remoteProgram = QStringLiteral("/opt/my programs/reelsmith");
    plan.extractAudio = true;
    plan.extension = QStringLiteral(".mp3");
    const QStringList arguments = FarmParallelArguments(plan);
    // Gives the argument right after an option, or an empty string when the option is missing or
    // comes last.
    auto valueOf = [&](const QString& option) {
        const int at = static_cast<int>(arguments.indexOf(option));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    EXPECT_EQ(valueOf(QStringLiteral("--sshloginfile")), plan.hostsFile);
    EXPECT_EQ(valueOf(QStringLiteral("--joblog")), plan.jobLog);
    // The run's folder on a host: this computer's name, plain, and the staging folder's.
    EXPECT_EQ(valueOf(QStringLiteral("--workdir")),
              QStringLiteral(".parallel/tmp/reelsmith-mypcx-stage"));
    // A job's line is its staged source and its output's extension, which may differ by file.
    EXPECT_EQ(valueOf(QStringLiteral("--colsep")), QStringLiteral("\t"));
    // "{1/.}" is the first column's base name without extension, and "{2}" is the second column,
    // the extension. The "/./" separates the local folder from the part recreated on the host.
    EXPECT_EQ(valueOf(QStringLiteral("--return")), QStringLiteral("/tmp/stage/./{1/.}/{1/.}{2}"));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--cleanup")));
    EXPECT_EQ(valueOf(QStringLiteral("--transferfile")), QStringLiteral("{1}"));
    // The settings file goes to each host once as a base file, and the remote command then names
    // it relative to the work folder.
    EXPECT_EQ(valueOf(QStringLiteral("--basefile")), QStringLiteral("/tmp/stage/./settings.ini"));
    EXPECT_EQ(valueOf(QStringLiteral("--retries")), QStringLiteral("3"));
    // Every job is told that the end of its ssh session is its stop.
    EXPECT_EQ(valueOf(QStringLiteral("--env")), QLatin1String(FarmJobVariable));
    // The remote command follows --quote, one word per argument, and ends unattended.
    const int command = static_cast<int>(arguments.indexOf(QStringLiteral("--quote"))) + 1;
    // indexOf gives -1 when --quote is missing, making command 0, so this check stops the test
    // before mid() is given a bad start.
    ASSERT_GT(command, 0);
    EXPECT_EQ(arguments.mid(command),
              (QStringList{plan.remoteProgram, QStringLiteral("--settings"),
                           QStringLiteral("settings.ini"), QStringLiteral("--log"),
                           QStringLiteral("-"), QStringLiteral("-a"), QStringLiteral("{1/.}/"),
                           QStringLiteral("{1/}"), QStringLiteral("x")}));
    // The job's extension is the one of the output it becomes here: the run's, or a copied
    // stream's own; none when the run's outputs have none.
    const QString extension = FarmJobExtension(plan, QStringLiteral("/music/a.b c.m4a"));
    // The source's last dot decides, so "a.b c.m4a" gives ".m4a" and not the plan's ".mp3".
    EXPECT_EQ(extension, QStringLiteral(".m4a"));
    // Input line: the staged path after "/./", a tab, then the extension, then a newline. This
    // matches --colsep "\t" and the "{1}"/"{2}" columns.
    EXPECT_EQ(FarmInputLine(plan, QStringLiteral("job7.avi"), extension),
              QStringLiteral("/tmp/stage/./job7.avi\t.m4a\n"));
    // Output comes back under the staging folder, in a folder named after the staged base, without
    // the "/./" marker. For example, "job7.avi" with ".m4a" gives ".../job7/job7.m4a".
    EXPECT_EQ(FarmReturnedPath(plan, QStringLiteral("job7.avi"), extension),
              QStringLiteral("/tmp/stage/job7/job7.m4a"));
    FarmJobPlan bare = plan;
    bare.extension.clear();
    // The run has no extension, and the source's only dot is followed by "b c", which has a space,
    // so the job gets no extension at all.
    EXPECT_EQ(FarmJobExtension(bare, QStringLiteral("/music/a.b c")), QString());

    // A typed option text goes to every host once, and every job runs through it.
    plan.extractAudio = false;
    plan.optionsName = QStringLiteral("options.txt");
    const QStringList typed = FarmParallelArguments(plan);
    // A typed option text adds a second --basefile next to the settings file.
    EXPECT_EQ(typed.count(QStringLiteral("--basefile")), 2);
    EXPECT_TRUE(typed.contains(QStringLiteral("/tmp/stage/./options.txt")));
    const int options = static_cast<int>(typed.indexOf(QStringLiteral("--options")));
    // --options must come after --quote, so it is a word of the remote program's command and not
    // an option to parallel.
    ASSERT_GT(options, typed.indexOf(QStringLiteral("--quote")));
    EXPECT_EQ(typed.at(options + 1), QStringLiteral("options.txt"));
    EXPECT_TRUE(typed.contains(QStringLiteral("-v")));

    // After a stop, the run's folder goes from every host; nothing else is named.
    EXPECT_EQ(
        FarmCleanupArguments(plan),
        (QStringList{QStringLiteral("--nonall"), QStringLiteral("--sshloginfile"), plan.hostsFile,
                     QStringLiteral("--quote"), QStringLiteral("rm"), QStringLiteral("-rf"),
                     QStringLiteral("--"), QStringLiteral(".parallel/tmp/reelsmith-mypcx-stage")}));
    // The guard of a killed program does the same and removes the staging folder; the paths
    // are its arguments, not part of its script.
    const QStringList guard = FarmGuardArguments(plan);
    ASSERT_GE(guard.size(), 4);
    EXPECT_EQ(guard.at(0), QStringLiteral("-c"));
    // The script at position 1 must not contain the staging path; paths reach it only as later
    // arguments.
    EXPECT_FALSE(guard.at(1).contains(plan.stagingFolder));
    // From position 3 on come the staging folder and then exactly the cleanup arguments, so the
    // guard runs the same removal as a normal stop.
    EXPECT_EQ(guard.mid(3), QStringList{plan.stagingFolder} + FarmCleanupArguments(plan));
}

TEST(FarmPlan, AsksEachHostForTheVersion) {
    FarmHost host;
    // The line contains a comma inside an ssh option.
    host.line = QStringLiteral("2/ssh -o A=b,c server");
    // The host line goes to -S with each comma doubled ("A=b,,c"), so the one line is not split
    // into two logins. ":::" "1" gives exactly one job.
    EXPECT_EQ(FarmVersionArguments(host, QStringLiteral("reelsmith")),
              (QStringList{QStringLiteral("-N0"), QStringLiteral("-S"),
                           QStringLiteral("2/ssh -o A=b,,c server"), QStringLiteral("--quote"),
                           QStringLiteral("reelsmith"), QStringLiteral("--version"),
                           QStringLiteral(":::"), QStringLiteral("1")}));
    // Output matches when it equals the expected text once its trailing newline is dropped. Any
    // other version, or empty output, does not match.
    EXPECT_TRUE(
        FarmVersionMatches(QStringLiteral("Reelsmith 6.1\n"), QStringLiteral("Reelsmith 6.1")));
    EXPECT_FALSE(
        FarmVersionMatches(QStringLiteral("Reelsmith 6.0\n"), QStringLiteral("Reelsmith 6.1")));
    EXPECT_FALSE(FarmVersionMatches(QString(), QStringLiteral("Reelsmith 6.1")));
}
} // namespace
