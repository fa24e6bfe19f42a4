#include <QProcess>
#include <gtest/gtest.h>

// --help, --version and unknown options are answered on a machine without a display: the
// program never tries to open a window for them.
TEST(CommandLineOptions, AnsweredWithoutADisplay) {
    const struct {
        const char* option;
        int status;
        const char* out; // expected at the start of standard output
        const char* err; // expected within standard error
    } cases[] = {
        {"--help", 0, "Usage: reelsmith", ""},
        {"-h", 0, "Usage: reelsmith", ""},
        {"--version", 0, "Reelsmith 6.1\n", ""},
        {"--no-such-option", 2, "", "unknown option \"--no-such-option\""},
    };
    for (const auto& c : cases) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(REELSMITH_EXECUTABLE), {QLatin1String(c.option)});
        ASSERT_TRUE(program.waitForFinished(20000)) << c.option;
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(program.exitCode(), c.status) << c.option;
        EXPECT_TRUE(out.startsWith(c.out)) << c.option << ": " << out.constData();
        EXPECT_TRUE(err.contains(c.err)) << c.option << ": " << err.constData();
        if (c.status == 2) {
            // The usage goes with the error, to standard error.
            EXPECT_TRUE(out.isEmpty()) << c.option;
            EXPECT_TRUE(err.contains("Usage: reelsmith")) << c.option;
        } else {
            EXPECT_TRUE(err.isEmpty()) << c.option << ": " << err.constData();
        }
        if (out.startsWith("Usage")) {
            // The exit statuses are part of the usage.
            EXPECT_TRUE(out.contains("0 every file was converted, 1 some files were"));
            EXPECT_TRUE(out.contains("2 nothing could run"));
        }
    }
}
