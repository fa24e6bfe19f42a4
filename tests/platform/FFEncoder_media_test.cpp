/*
 * Tests FFEncoder, which converts a job of tasks by running a converter program and reports
 * through the OnProgress and OnTerminate signals. Reports records both signals in order. A job's
 * end shows as one OnTerminate per task, followed by one with a negative TaskIndex, which JobEnded
 * looks for. FFEncoderTest runs the real converter on a 2 s clip made once per suite, checking
 * progress, pause, stop, option errors and odd names. FFEncoderChild loads a shell script named
 * ffmpeg instead, to check version checks, priority, crashes and stall handling. Each job goes
 * through LoadAVLib, AddTask, SetOutput and Start, and waiting pumps the event loop.
 */
#include "platform/FFEncoder.h"
#include "platform/MediaFile.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int JobTimeoutMs = 30000;
constexpr qint64 FrameUs = 40000; // one frame of the 25 fps fixture

// Everything an encoder reports, in order.
struct Reports {
    explicit Reports(FFEncoder& encoder) {
        QObject::connect(&encoder, &MediaEncoder::OnProgress,
                         [this](const TProgressInfo& info) { progress << info; });
        QObject::connect(&encoder, &MediaEncoder::OnTerminate,
                         [this](const TTerminateInfo& info) { ends << info; });
    }
    // The job-level report is the last one and has a negative TaskIndex, so a task's own end does
    // not count.
    bool JobEnded() const { return !ends.isEmpty() && ends.last().TaskIndex < 0; }

    QVector<TProgressInfo> progress;
    QVector<TTerminateInfo> ends;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs = JobTimeoutMs) {
    return Fixtures::WaitFor(done, timeoutMs);
}

void Idle(int ms) {
    // The condition never holds, so this only pumps events for ms milliseconds.
    WaitFor([] { return false; }, ms);
}

// Duration in libavformat's microsecond time base, or -1 when the file cannot be opened as media.
qint64 PlayableDuration(const QString& path) {
    QString error;
    AVFormatContext* context = OpenMediaFile(path, QString(), error);
    if (!context)
        return -1;
    const qint64 duration = context->duration;
    avformat_close_input(&context);
    return duration;
}

class FFEncoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held in a static pointer so the clip outlives each test's own folder; TearDownTestSuite
        // deletes it along with the clip.
        clipDir = new QTemporaryDir;
        clip = clipDir->filePath(QStringLiteral("source.mp4"));
        // An empty clip makes each test stop in SetUp with a message, instead of running on a
        // missing file.
        if (!Fixtures::MakeClip(clip, 2.0))
            clip.clear();
    }
    static void TearDownTestSuite() {
        delete clipDir;
        clipDir = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(clip.isEmpty()) << "no fixture clip";
        // Reset for each test, since a test may point source elsewhere.
        source = clip;
        ASSERT_TRUE(encoder.LoadAVLib(QString())) << encoder.LastErrMsg().toStdString();
    }

    // One task of the fixture; inputOptions "-re" makes it take the clip's own 2 s.
    void StartJob(const QString& options, const QString& output,
                  const QString& inputOptions = QString()) {
        // Clearing first makes the new task index 0, as checked below.
        encoder.ClearTasks();
        TInputOptions input;
        input.FileName = source;
        input.Options = inputOptions;
        const int task = encoder.AddTask(source, input);
        ASSERT_EQ(task, 0) << encoder.LastErrMsg().toStdString();
        TOutputOptions outputOptions;
        outputOptions.Options = options;
        // SetOutput returns 0 on success and a negative value on refusal.
        ASSERT_EQ(encoder.SetOutput(task, output, outputOptions), 0);
        encoder.Start(1);
    }

    // The 2 s clip at 25 fps with a tone, made once: the tests only read it.
    static inline QTemporaryDir* clipDir = nullptr;
    static inline QString clip;

    QTemporaryDir dir;
    QString source;
    FFEncoder encoder;
    Reports reports{encoder};
};

TEST_F(FFEncoderTest, ConvertsWithProgressUpToTheWholeDuration) {
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    StartJob(QStringLiteral("-c:v mpeg4 -c:a aac"), output);
    // None has come yet on return from Start; they follow while WaitFor pumps events.
    EXPECT_TRUE(reports.ends.isEmpty()) << "no report from inside Start";
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }));

    // One end for task 0 and one for the whole job.
    ASSERT_EQ(reports.ends.size(), 2);
    EXPECT_EQ(reports.ends[0].TaskIndex, 0);
    EXPECT_TRUE(reports.ends[0].Finished);
    EXPECT_FALSE(reports.ends[0].Exception) << reports.ends[0].ExceptionMsg.toStdString();
    EXPECT_TRUE(reports.ends[1].Finished);
    EXPECT_FALSE(reports.ends[1].Exception);

    ASSERT_FALSE(reports.progress.isEmpty());
    const TProgressInfo& last = reports.progress.last();
    EXPECT_EQ(last.TaskIndex, 0);
    // 2e6 microseconds is the clip's 2 s, with one frame of slack on each comparison.
    EXPECT_NEAR(double(last.TotalDuration), 2e6, double(FrameUs));
    EXPECT_NEAR(double(last.CurrentDuration), double(last.TotalDuration), double(FrameUs));
    // The last report's size is the finished file's size.
    EXPECT_EQ(last.CurrentSize, QFileInfo(output).size());
    EXPECT_GT(PlayableDuration(output), 0);
}

TEST_F(FFEncoderTest, PauseFreezesProgressAndResumeFinishes) {
    // With -re the conversion runs at the clip's own speed, leaving time to pause it midway.
    StartJob(QStringLiteral("-c:v mpeg4 -c:a aac"), dir.filePath(QStringLiteral("out.mp4")),
             QStringLiteral("-re"));
    ASSERT_TRUE(WaitFor([&] { return !reports.progress.isEmpty(); }));
    encoder.Pause();
    Idle(200); // a block already in the pipe may still arrive
    const qsizetype frozen = reports.progress.size();
    Idle(1500);
    // While paused, no further progress arrives over 1.5 s and the job does not end.
    EXPECT_EQ(reports.progress.size(), frozen);
    EXPECT_TRUE(reports.ends.isEmpty());

    encoder.Resume();
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }));
    EXPECT_GT(reports.progress.size(), frozen);
    EXPECT_FALSE(reports.ends[0].Exception);
    // After resuming, the job still reaches the full 2 s.
    EXPECT_NEAR(double(reports.progress.last().CurrentDuration), 2e6, double(FrameUs));
}

TEST_F(FFEncoderTest, StopEndsGentlyWithAPlayableFile) {
    // The most fragile case: MP4 is unplayable without the index written at its end, and a
    // paused job must be stopped too.
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    StartJob(QStringLiteral("-c:v mpeg4 -c:a aac"), output, QStringLiteral("-re"));
    ASSERT_TRUE(WaitFor([&] { return !reports.progress.isEmpty(); }));
    encoder.Pause();
    QElapsedTimer stopping;
    stopping.start();
    // Stop is called on the paused job; it must return before any report, and the job must end
    // within 5 s.
    encoder.Stop(true);
    EXPECT_TRUE(reports.ends.isEmpty()) << "the reports follow, they do not come from Stop";
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }));
    EXPECT_LT(stopping.elapsed(), 5000);

    ASSERT_EQ(reports.ends.size(), 2);
    EXPECT_EQ(reports.ends[0].TaskIndex, 0);
    EXPECT_FALSE(reports.ends[0].Exception) << reports.ends[0].ExceptionMsg.toStdString();
    EXPECT_EQ(reports.ends[1].TaskIndex, -1);
    const qint64 duration = PlayableDuration(output);
    EXPECT_GT(duration, 0);
    // Stopped partway through a 2 s clip played at real time, the file is playable but shorter
    // than 1.9 s.
    EXPECT_LT(duration, 1900000);
}

TEST_F(FFEncoderTest, StopBeforeTheJobRunsStartsNothing) {
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    encoder.ClearTasks();
    const int task = encoder.AddTask(source, TInputOptions());
    ASSERT_EQ(encoder.SetOutput(task, output, TOutputOptions()), 0);
    // Stop comes before Start: the job still reports its two ends, without error, and writes no
    // output file.
    encoder.Stop(true);
    encoder.Start(1);
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }));
    ASSERT_EQ(reports.ends.size(), 2);
    EXPECT_FALSE(reports.ends[0].Exception);
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(FFEncoderTest, RejectedOptionsEndWithFfmpegsMessage) {
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"-foo bar", "Unrecognized option 'foo'"},
        {"-c:v nosuchcodec", "Unknown encoder 'nosuchcodec'"},
        // An encoder error: the addresses in ffmpeg's prefixes are left out.
        {"-c:v libx264 -s 161x121", "[libx264] width not divisible by 2"},
    };
    for (const Case& c : cases) {
        // Only the ends are cleared between cases; progress is not checked here.
        reports.ends.clear();
        StartJob(QString::fromUtf8(c.options), dir.filePath(QStringLiteral("bad.mp4")));
        ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); })) << c.options;
        ASSERT_EQ(reports.ends.size(), 2) << c.options;
        EXPECT_TRUE(reports.ends[0].Exception) << c.options;
        // The converter's own message must reach ExceptionMsg.
        EXPECT_TRUE(reports.ends[0].ExceptionMsg.contains(QString::fromUtf8(c.message)))
            << reports.ends[0].ExceptionMsg.toStdString();
        EXPECT_LE(reports.ends[0].ExceptionMsg.count(QLatin1Char('\r')), 2);
        EXPECT_FALSE(reports.ends[1].Exception);
    }
}

TEST_F(FFEncoderTest, NamesAreFilesWhateverTheyHoldIn) {
    const QString folder = dir.filePath(QStringLiteral("a \"b\" c:d"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The source name starts like an option and holds quotes, an apostrophe, non-ASCII letters and
    // a colon, inside a folder with quotes and a colon; the output name starts like a URL.
    source = folder + QStringLiteral("/-i it's \"Grüße\" a:b.mp4");
    ASSERT_TRUE(QFile::copy(clip, source));
    const QString output = folder + QStringLiteral("/http:Ünïcode \"out\" 'x'.mkv");
    StartJob(QStringLiteral("-c:v mpeg4 -c:a aac"), output);
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }));
    EXPECT_FALSE(reports.ends[0].Exception) << reports.ends[0].ExceptionMsg.toStdString();
    EXPECT_GT(PlayableDuration(output), 0);
}

TEST_F(FFEncoderTest, RefusesWhatCannotRun) {
    // A missing input is refused at once, with its name in the message.
    EXPECT_LT(encoder.AddTask(dir.filePath(QStringLiteral("gone.mp4")), TInputOptions()), 0);
    EXPECT_TRUE(encoder.LastErrMsg().contains(QStringLiteral("gone.mp4")));
    // Task 3 does not exist.
    EXPECT_LT(encoder.SetOutput(3, dir.filePath(QStringLiteral("x.mp4")), TOutputOptions()), 0);

    const int task = encoder.AddTask(source, TInputOptions());
    ASSERT_EQ(task, 0);
    TOutputOptions options;
    // The title's quote is never closed, so the options cannot be split into arguments.
    options.Options = QStringLiteral("-metadata title=\"a b -c:v mpeg4");
    EXPECT_LT(encoder.SetOutput(task, dir.filePath(QStringLiteral("x.mp4")), options), 0);
    EXPECT_EQ(encoder.LastErrMsg(), QStringLiteral("Unclosed quote in the options"));
    encoder.RemoveTask(task);
    // After RemoveTask, index 0 no longer names a task.
    EXPECT_LT(encoder.SetOutput(task, dir.filePath(QStringLiteral("x.mp4")), TOutputOptions()), 0);
}

// A stand-in converter: says the version it is given, then for a job writes its nice value
// next to itself, or crashes when the options ask for it.
QString WriteFakeConverter(const QString& folder, int codecMajor) {
    const QString path = folder + QStringLiteral("/ffmpeg");
    // Called with -version as its second argument, the script prints library versions, with
    // libavcodec's major set to codecMajor. Otherwise it acts on words found anywhere in its
    // arguments: crash sends itself SIGSEGV, hang sleeps, repeat prints the same progress block
    // every 0.2 s, spawn starts a background sleep and writes its pid to child.pid, and any other
    // job writes its nice value to nice.txt.
    const QByteArray script = "#!/bin/sh\n"
                              "if [ \"$2\" = -version ]; then\n"
                              "  echo 'libavutil      57. 28.100 / 57. 28.100'\n"
                              "  echo 'libavcodec     59. 37.100 / " +
                              QByteArray::number(codecMajor) +
                              ". 37.100'\n"
                              "  echo 'libavformat    59. 27.100 / 59. 27.100'\n"
                              "  exit 0\n"
                              "fi\n"
                              "case \"$*\" in *crash*) kill -SEGV $$ ;; esac\n"
                              "case \"$*\" in *hang*) exec sleep 600 ;; esac\n"
                              // The same position again and again: busy, but stuck.
                              "case \"$*\" in *repeat*) while :; do\n"
                              "  printf 'out_time_us=1000\\ntotal_size=48\\nprogress=continue\\n'\n"
                              "  sleep 0.2; done ;; esac\n"
                              // A converter with a helper process of its own.
                              "case \"$*\" in *spawn*) sleep 600 & echo $! > "
                              "\"$(dirname \"$0\")/child.pid\"; exec sleep 600 ;; esac\n"
                              "nice > \"$(dirname \"$0\")/nice.txt\"\n";
    Fixtures::WriteBytes(path, script);
    // Owner-only read, write and execute, so it can be run.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(FFEncoderLoader, ReportsAMissingOrUnfitConverter) {
    QTemporaryDir dir;
    FFEncoder missing(nullptr, QStringLiteral("reelsmith-no-such-ffmpeg"));
    // The name is not found, so the message carries errno 2, No such file or directory.
    EXPECT_FALSE(missing.LoadAVLib(dir.path()));
    EXPECT_EQ(missing.LastErrMsg(),
              QStringLiteral(
                  "Load library reelsmith-no-such-ffmpeg error(#2): No such file or directory"));

    // A folder name holding "%2" shows as it is.
    const QString folder = dir.filePath(QStringLiteral("odd %2 folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A libavcodec major of 60 where 59 is expected is refused, with 60 as the error number.
    const QString fake = WriteFakeConverter(folder, 60);
    FFEncoder encoder;
    EXPECT_FALSE(encoder.LoadAVLib(folder));
    EXPECT_EQ(encoder.LastErrMsg(),
              QStringLiteral("Load library ") + fake +
                  QStringLiteral(" error(#60): libavcodec version 60 found, 59 expected"));

    // Without execute permission, loading fails with errno 13, permission denied.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(encoder.LoadAVLib(folder));
    EXPECT_TRUE(encoder.LastErrMsg().contains(QStringLiteral("error(#13)")));
}

// An encoder running the stand-in converter on a short clip.
class FFEncoderChild : public ::testing::Test {
protected:
    void SetUp() override {
        // The process-wide converter is the first one loaded: let it be the real one,
        // whatever order the tests run in.
        ASSERT_TRUE(FFEncoder().LoadAVLib(QString()));
        // This script reports 59, the expected major, so loading it succeeds.
        WriteFakeConverter(dir.path(), 59);
        ASSERT_TRUE(Fixtures::MakeClip(source, 0.2));
        ASSERT_TRUE(encoder.LoadAVLib(dir.path())) << encoder.LastErrMsg().toStdString();
    }

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    FFEncoder encoder;
    Reports reports{encoder};
};

TEST_F(FFEncoderChild, PriorityAndCrash) {
    // Runs one task at the given priority with the given options; returns true if the job ended
    // within 10 s.
    const auto run = [&](TThreadPriority priority, const QString& options) {
        reports.ends.clear();
        encoder.ClearTasks();
        const int task = encoder.AddTask(source, TInputOptions());
        TOutputOptions output;
        output.Options = options;
        encoder.SetOutput(task, dir.filePath(QStringLiteral("out.mp4")), output);
        encoder.SetThreadPriority(priority);
        encoder.Start(1);
        return WaitFor([&] { return reports.JobEnded(); }, 10000);
    };
    const auto niceValue = [&] {
        QFile file(dir.filePath(QStringLiteral("nice.txt")));
        // A missing nice.txt gives -100, outside the range of nice values, so the checks below
        // fail.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -100;
    };

    ASSERT_TRUE(run(TThreadPriority::Idle, QString()));
    EXPECT_FALSE(reports.ends[0].Exception);
    // Idle runs the converter at nice 19, Lowest at 10.
    EXPECT_EQ(niceValue(), 19);
    ASSERT_TRUE(run(TThreadPriority::Lowest, QString()));
    EXPECT_EQ(niceValue(), 10);
    // Raised where allowed, else left as it was; never a failure.
    ASSERT_TRUE(run(TThreadPriority::Highest, QString()));
    EXPECT_FALSE(reports.ends[0].Exception);
    EXPECT_LE(niceValue(), 0);

    // crash makes the script kill itself with SIGSEGV; the task fails with the signal's name, and
    // the job itself still ends without error.
    ASSERT_TRUE(run(TThreadPriority::Normal, QStringLiteral("crash")));
    ASSERT_EQ(reports.ends.size(), 2);
    EXPECT_TRUE(reports.ends[0].Exception);
    EXPECT_TRUE(reports.ends[0].ExceptionMsg.contains(QStringLiteral("Segmentation fault")))
        << reports.ends[0].ExceptionMsg.toStdString();
    EXPECT_FALSE(reports.ends[1].Exception);
}

// A converter that stops making progress is stopped gently after the stall limit, whether it
// falls silent or repeats the same position; what it started itself ends with it. Its task
// fails with the reason and the job goes on with the next task.
TEST_F(FFEncoderChild, AStalledConverterIsStoppedAndTheJobGoesOn) {
    // A 1000 ms limit, reported as 1 second in the message.
    encoder.SetStallLimit(1000);
    // Tasks 0 to 2 each stall in their own way; task 3 is an ordinary run that must still succeed.
    for (const char* options : {"hang", "repeat", "spawn", ""}) {
        const int task = encoder.AddTask(source, TInputOptions());
        TOutputOptions output;
        output.Options = QLatin1String(options);
        encoder.SetOutput(task, dir.filePath(QStringLiteral("out%1.mp4").arg(task)), output);
    }
    QElapsedTimer timer;
    timer.start();
    encoder.Start(1);
    ASSERT_TRUE(WaitFor([&] { return reports.JobEnded(); }, 10000));
    // Three stalls of 1 s each, plus their stops, must together stay under StopGraceMs.
    EXPECT_LT(timer.elapsed(), FFEncoder::StopGraceMs) << "stopped gently, not killed late";
    // Four task ends and one for the job.
    ASSERT_EQ(reports.ends.size(), 5);
    for (int stalled = 0; stalled < 3; ++stalled) {
        EXPECT_TRUE(reports.ends[stalled].Exception) << stalled;
        EXPECT_EQ(reports.ends[stalled].ExceptionMsg,
                  QStringLiteral("No progress for 1 second: the converter was stopped"));
    }
    EXPECT_FALSE(reports.ends[3].Exception);

    QFile pidFile(dir.filePath(QStringLiteral("child.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    // Signal 0 only checks that the process exists; kill failing means the background sleep
    // started by spawn is gone.
    EXPECT_TRUE(WaitFor([&] { return ::kill(child, 0) != 0; }, 5000))
        << "the converter's own helper outlived it";
}
} // namespace
