#pragma once

// What the benchmarks share: printing, goals, the event loop's stalls and processor time.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <utility>

namespace bench {

constexpr int SampleIntervalMs = 10;

// Runs ffmpeg without questions, its errors passed on; true when it ended well within
// timeoutMs. output, when given, takes what it wrote on its standard output, trimmed.
inline bool RunFfmpeg(const QStringList& arguments, int timeoutMs, QByteArray* output = nullptr) {
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                     QStringLiteral("-loglevel"), QStringLiteral("error"),
                                     QStringLiteral("-y")} +
                         arguments);
    process.setProcessChannelMode(output ? QProcess::SeparateChannels
                                         : QProcess::ForwardedErrorChannel);
    process.start();
    const bool ended = process.waitForFinished(timeoutMs);
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A test picture with a tone, as H.264 and AAC in MP4: `video` and `audio` are the lavfi
// sources, `preset` x264's. Waits at most timeoutMs.
inline bool MakeTestClip(const QString& path, const QString& video, const QString& audio,
                         const QStringList& audioOptions, const QString& preset, int timeoutMs) {
    return RunFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"), video, QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"), audio} +
                         audioOptions +
                         QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                     QStringLiteral("-preset"), preset, QStringLiteral("-pix_fmt"),
                                     QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                                     QStringLiteral("aac"), QStringLiteral("file:") + path},
                     timeoutMs);
}

inline void Say(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// Where a benchmark makes its files: the folder given (kept for later runs), else the
// temporary one. Empty, after saying so, when it cannot be made.
inline QString WorkFolder(const QString& given, const QTemporaryDir& temporary) {
    const QString folder = given.isEmpty() ? temporary.path() : given;
    if (QDir().mkpath(folder))
        return folder;
    Say(QStringLiteral("cannot create %1").arg(folder));
    return {};
}

inline QString GoalText(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// Times every event the loop hands out: the longest one is the most our own code held the
// loop, whatever share of the processors the machine left this process.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        const bool result = QCoreApplication::notify(receiver, event);
        m_longestNs = std::max(m_longestNs, timer.nsecsElapsed());
        return result;
    }
    // The longest event since the last call.
    qint64 TakeLongestNs() { return std::exchange(m_longestNs, 0); }

private:
    qint64 m_longestNs = 0;
};

inline TimedApplication* App() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// The event loop's latency: the longest time a 10 ms timer fired late.
class StallSampler {
public:
    StallSampler() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(SampleIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceTick.elapsed() - qint64(SampleIntervalMs));
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 LongestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};

// Processor time of this process and of its ended children, in seconds. Unlike the
// wall clock it does not grow when other programs load the machine.
inline double CpuSeconds() {
    const auto seconds = [](const rusage& usage) {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self) + seconds(children);
}

// What one piece of work cost, start to end.
struct Measured {
    double wallSeconds = 0;
    double cpuSeconds = 0;     // this process and its ended children
    qint64 longestStallMs = 0; // the most a 10 ms timer fired late
    qint64 longestEventNs = 0; // the longest single event
};

// Calls start, then runs loop until the work quits it (start returns false when the work
// could not begin, and the loop is not run).
inline Measured MeasureLoop(QEventLoop& loop, const std::function<bool()>& start) {
    Measured measured;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = CpuSeconds();
    const StallSampler sampler;
    App()->TakeLongestNs();
    if (start())
        loop.exec();
    measured.wallSeconds = double(timer.nsecsElapsed()) / 1e9;
    measured.cpuSeconds = CpuSeconds() - cpuBefore;
    measured.longestStallMs = sampler.LongestMs();
    measured.longestEventNs = App()->TakeLongestNs();
    return measured;
}

} // namespace bench
