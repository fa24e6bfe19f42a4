// How fast the frame preview reaches a frame in long-GOP full HD video, through the real
// window (offscreen): a slider jump to the middle of the file against a bare libavformat seek
// plus decoding loop to the same frame, ten "Previous frame" steps after the jump, and the
// moves of a dragged slider, each of which shows the key frame before it.

#include "BenchSupport.h"
#include "common/MessageBoxes.h"
#include "inspect/PreviewMath.h"
#include "inspect/PreviewWindow.h"
#include "platform/FFFrameDecoder.h"
#include "platform/MediaFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace bench;

namespace {
// With 30 s at 25 fps the file has 750 frames, and with key frames every Group frames they fall on
// frames 0, 250 and 500.
constexpr int Seconds = 30;
constexpr int FrameRate = 25;
constexpr int Group = 250; // frames from one key frame to the next: 10 s
constexpr int DefaultRuns = 5;
constexpr int PreviousSteps = 10;
constexpr double JumpGoal = 1.2;          // ours / bare
constexpr double PreviousStepGoalMs = 30; // average per step
// One limit for every wait: WaitShown's timer, the wait for the first frame after opening, and the
// wait for the exact frame after the drag ends.
constexpr int WaitLimitMs = 60000;
constexpr int DragMoves = 20;
constexpr double DragGoalMs = 50; // median, move to picture

// Takes a copy and sorts it. For an even count it returns the upper of the two middle values: {1,
// 2, 3, 4} gives index 2, so 3. An empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Blocks until ffmpeg ends. It succeeds only on a normal exit with code 0. Setting -g and
// -keyint_min to Group with -sc_threshold 0 keeps x264 from adding key frames at scene changes, so
// a key frame falls exactly every Group frames.
bool MakeVideo(const QString& path) {
    Say(QStringLiteral("making %1 (1920x1080, %2 s, %3 fps, a key frame every %4 frames)...")
            .arg(path)
            .arg(Seconds)
            .arg(FrameRate)
            .arg(Group));
    QProcess ffmpeg;
    ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    ffmpeg.setArguments(
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=1920x1080:rate=%1:duration=%2").arg(FrameRate).arg(Seconds),
         // Grain makes the pictures cost what camera pictures cost to decode.
         "-vf", "noise=alls=12:allf=t", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
         "veryfast", "-b:v", "8M", "-g", QString::number(Group), "-keyint_min",
         QString::number(Group), "-sc_threshold", "0", "file:" + path});
    // ffmpeg's standard error goes straight to this program's, so its "error" level messages are
    // seen; standard output is not read.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start();
    // A wait of -1 has no time limit, so a hung ffmpeg hangs the bench.
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// The yardstick: seek to the key frame before the target, decode up to the target.
class BareSeek {
public:
    // Open can stop at any step, so members may still be null here; m_format is tested before
    // closing because the open may have failed.
    ~BareSeek() {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        if (m_format)
            avformat_close_input(&m_format);
    }

    // Returns false at the first failing step. Whatever was already allocated stays in the members
    // for the destructor to release.
    bool Open(const QString& path) {
        const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
        if (avformat_open_input(&m_format, url.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        // Picks the file's main video stream; its index is used later to keep only that stream's
        // packets.
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return false;
        const AVStream* stream = m_format->streams[m_stream];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        m_codec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_codec, stream->codecpar);
        // A thread count of 0 lets libavcodec choose the number of threads itself.
        m_codec->thread_count = 0; // as the preview does
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        return avcodec_open2(m_codec, codec, nullptr) >= 0;
    }

    // The presentation time (microseconds) of the frame reached, or -1.
    qint64 SeekAndDecode(qint64 targetUs) {
        // Needs a successful Open; m_format and m_stream are used unchecked.
        const AVStream* stream = m_format->streams[m_stream];
        // The target is turned into the stream's time base, so the seek and the comparison with
        // frame timestamps below use the same units.
        const int64_t target = av_rescale_q(targetUs, MicrosecondTimeBase, stream->time_base);
        // The backward flag lands on the key frame at or before the target. For frame 375 that is
        // frame 250, so 126 frames are decoded to reach it.
        if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
            return -1;
        // Frames still inside the decoder from before the seek would otherwise come out first and
        // be compared against the target.
        avcodec_flush_buffers(m_codec);
        bool flushed = false;
        // The loop first drains any decoded frame and feeds a packet only when none is ready. This
        // keeps to libavcodec's send and receive rule.
        for (;;) {
            const int rc = avcodec_receive_frame(m_codec, m_frame);
            if (rc == 0) {
                const int64_t pts = m_frame->best_effort_timestamp;
                av_frame_unref(m_frame);
                // Every earlier frame is decoded and thrown away; that decoding work is the cost
                // being measured. The first frame at or past the target ends the search.
                if (pts >= target)
                    return av_rescale_q(pts, stream->time_base, MicrosecondTimeBase);
                continue;
            }
            // Once the decoder has been drained after the null packet, any further failure to give
            // a frame means the target was never reached.
            if (rc == AVERROR_EOF || flushed)
                return -1;
            // At the end of the file a null packet tells the decoder to give out the frames it
            // still holds for reordering. The loop then receives them.
            if (av_read_frame(m_format, m_packet) < 0) {
                avcodec_send_packet(m_codec, nullptr);
                flushed = true;
                continue;
            }
            // Packets of other streams, such as sound, are dropped; every packet is unreferenced
            // so it can be reused by the next read.
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

private:
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
};

// Waits until the preview has shown what it was asked for; milliseconds, or -1.
double WaitShown(PreviewWindow& window, const QElapsedTimer& since) {
    // The loop ends with 0 as soon as the window says it is not Busy, whether FrameShown or the
    // poll noticed it. It ends with 1 when WaitLimitMs passes. The time is read from `since`,
    // which the caller started before making the request, so it covers the whole request.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    const auto check = [&window, &loop] {
        if (!window.Busy())
            loop.exit(0);
    };
    QObject::connect(&window, &PreviewWindow::FrameShown, &loop, check);
    QTimer poll; // a request that shows nothing (a refused step) ends without the signal
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    // A 1 ms poll limits how late a request that ends without the signal is noticed.
    poll.start(1);
    limit.start(WaitLimitMs);
    if (loop.exec() != 0)
        return -1;
    // nsecsElapsed divided by 1e6 gives milliseconds with fractions.
    return since.nsecsElapsed() / 1e6;
}

// Boxes the preview would show are printed instead.
class PrintedBoxes : public MessageBoxes {
public:
    // Every box becomes a printed line, and every question is answered no, so an offscreen run
    // never stops to wait for a click.
    void Show(QWidget*, const QString& text, const QString& caption, Icon) override {
        Say(caption + QStringLiteral(": ") + text);
    }
    bool AskYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    Answer Ask(QWidget*, const Question&) override { return Answer::No; }
    void Beep() override {}
    void ErrorBeep() override {}
};

// Lets the window finish what it is doing; the time is thrown away and only a timeout, reported as
// false, matters.
bool WaitIdle(PreviewWindow& window) {
    QElapsedTimer timer;
    timer.start();
    return WaitShown(window, timer) >= 0;
}
} // namespace

int main(int argc, char** argv) {
    // The platform has to be set before QApplication is built. A platform the caller set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Silences libav's messages below fatal during decoding.
    av_log_set_level(AV_LOG_FATAL);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Frame preview benchmark"));
    parser.addHelpOption();
    const QCommandLineOption keepOption(
        QStringLiteral("keep"),
        QStringLiteral("Make the video in <dir> and keep it for later runs."),
        QStringLiteral("dir"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Jumps timed each way (default 5)."),
                                        QStringLiteral("n"));
    parser.addOptions({keepOption, runsOption});
    parser.process(app);
    // toInt gives 0 for text that is not a number, so the check below rejects "--runs abc" as well
    // as 0 and negative counts.
    const int runs = parser.isSet(runsOption) ? parser.value(runsOption).toInt() : DefaultRuns;
    if (runs < 1) {
        Say(QStringLiteral("--runs wants a whole number of at least 1"));
        return 2;
    }

    QTemporaryDir temporary;
    // An empty folder ends the run with 2.
    const QString folder = WorkFolder(parser.value(keepOption), temporary);
    if (folder.isEmpty())
        return 2;
    // The group length is part of the name, so a kept video made with another Group is not reused.
    // A file with a matching name is taken as it is, without checking its contents.
    const QString video =
        QDir(folder).filePath(QStringLiteral("preview_1080p_gop%1.mp4").arg(Group));
    if (!QFileInfo::exists(video) && !MakeVideo(video)) {
        Say(QStringLiteral("ffmpeg could not make the video"));
        return 1;
    }
    // Integer division, so the size is rounded down to whole MB.
    Say(QStringLiteral("video: %1 (%2 MB)").arg(video).arg(QFileInfo(video).size() / 1048576));
    Say(QStringLiteral("processor threads: %1").arg(QThread::idealThreadCount()));

    // The middle of the file, as the slider stands for it; 125 frames into its group.
    const int frames = Seconds * FrameRate;
    // middle is 750 / 2 = 375, which is 125 frames after key frame 250. target is 375 * 1000000 /
    // 25 = 15,000,000 us.
    const int middle = frames / 2;
    const qint64 target = qint64(middle) * 1000000 / FrameRate;
    // 750 / 8 = 93, a frame in the first group, far from the target.
    const int elsewhere = frames / 8; // where each timed jump starts from

    BareSeek bare;
    if (!bare.Open(video)) {
        Say(QStringLiteral("cannot open the video"));
        return 1;
    }
    PrintedBoxes boxes;
    PreviewWindow::Context context;
    context.messageBoxes = &boxes;
    context.decoderFactory = &FFFrameDecoder::Create;
    // The window is shown, offscreen, so that it lays out and runs its slider and label as it does
    // on screen.
    PreviewWindow window(context, nullptr);
    window.setWindowTitle(video);
    window.show();
    // The widgets are found by their object names, and the benchmark works them as a user would.
    auto* slider = window.findChild<QSlider*>(QStringLiteral("TrackBar1"));
    auto* timeLabel = window.findChild<QLabel*>(QStringLiteral("lblPTS"));
    auto* previousButton = window.findChild<QToolButton*>(QStringLiteral("btn_Previous"));
    QElapsedTimer opening;
    opening.start();
    // processEvents waits at most 10 ms at a time, so the elapsed check runs often enough.
    while (window.Frame().isNull() && opening.elapsed() < WaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // A slider maximum equal to the frame count (750) shows that the preview took in the file's
    // whole length.
    if (!WaitIdle(window) || slider->maximum() != frames) {
        Say(QStringLiteral("the preview did not open the video (slider maximum %1)")
                .arg(slider->maximum()));
        return 1;
    }

    // (a) the bare loop and the preview window take turns, so that both meet the same load
    // of the machine. The first turn warms the page cache up and is not counted.
    std::vector<double> bareMs;
    std::vector<double> oursMs;
    std::vector<double> ratios;
    // Only the last turn's reached time is kept and printed.
    qint64 bareReached = -1;
    QString shownAt;
    double firstBare = 0;
    double firstOurs = 0;
    // runs + 1 turns; turn 0 is timed but not counted, so the default gives 6 turns.
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer bareTimer;
        bareTimer.start();
        bareReached = bare.SeekAndDecode(target);
        // Covers the seek and every decode up to the target.
        const double bareRun = bareTimer.nsecsElapsed() / 1e6;

        // Each timed jump starts from the same settled state, a frame in another group. The wait
        // for that is not timed.
        slider->setValue(elsewhere);
        if (!WaitIdle(window))
            return 1;
        QElapsedTimer timer;
        timer.start();
        // Setting the value drives the window through the slider. The timer is already running, so
        // the signal handling is timed as well.
        slider->setValue(middle);
        const double oursRun = WaitShown(window, timer);
        if (oursRun < 0)
            return 1;
        // Only the last turn's label is kept; it is later compared with FormatPTS(target).
        shownAt = timeLabel->text();
        if (run == 0) {
            firstBare = bareRun;
            firstOurs = oursRun;
            continue;
        }
        bareMs.push_back(bareRun);
        oursMs.push_back(oursRun);
        // A ratio is taken per turn, from a bare run and a preview run made back to back. The
        // median of these ratios pairs each run with one made under the same load.
        ratios.push_back(oursRun / bareRun);
    }

    // (c) "Previous frame" ten times after the jump
    std::vector<double> stepMs;
    QStringList stepTimes;
    // The steps start from frame 375, where the last jump left the window. They are expected to
    // show frames 374 down to 365, each 40,000 us before the one before.
    for (int step = 0; step < PreviousSteps; ++step) {
        QElapsedTimer timer;
        timer.start();
        previousButton->click();
        const double ms = WaitShown(window, timer);
        if (ms < 0)
            return 1;
        stepMs.push_back(ms);
        stepTimes << timeLabel->text();
    }
    // (d) a drag across the file: every move shows the key frame before it; where the drag
    // ends, the exact frame.
    std::vector<double> dragMs;
    bool dragExact = true;
    // Holds the slider as pressed, so that each setValue below is seen as a move of a drag.
    slider->setSliderDown(true);
    // position is (350 * move + 83) % 749 + 1, since 7 * 250 / 5 = 350 and 250 / 3 = 83. Move 0
    // gives 84, move 1 gives 434 and move 2 gives 35.
    for (int move = 0; move < DragMoves; ++move) {
        // Positions all over the file, never on a key frame.
        const int position = (move * 7 * Group / 5 + Group / 3) % (frames - 1) + 1;
        QElapsedTimer timer;
        timer.start();
        slider->setValue(position);
        const double ms = WaitShown(window, timer);
        if (ms < 0)
            return 1;
        dragMs.push_back(ms);
        // The position is rounded down to its group's key frame, then turned into microseconds.
        // For 434 that is frame 250, so 10,000,000 us. A single wrong move keeps dragExact false.
        const qint64 key = qint64(position / Group * Group) * 1000000 / FrameRate;
        dragExact = dragExact && timeLabel->text() == FormatPTS(key);
    }
    // The last position of the drag. After the release the window should show this exact frame,
    // not its key frame.
    const int dropped = slider->value();
    slider->setSliderDown(false);
    QElapsedTimer settle;
    settle.start();
    // The wait polls the label, not FrameShown, and stops at the expected text or at the limit.
    while (timeLabel->text() != FormatPTS(qint64(dropped) * 1000000 / FrameRate) &&
           settle.elapsed() < WaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    dragExact = dragExact && timeLabel->text() == FormatPTS(qint64(dropped) * 1000000 / FrameRate);
    window.close();

    const double bareMedian = Median(bareMs);
    const double oursMedian = Median(oursMs);
    double stepSum = 0;
    for (double ms : stepMs)
        stepSum += ms;
    // stepMs always holds PreviousSteps entries here, because a failed wait returns before the
    // loop ends.
    const double stepAverage = stepSum / PreviousSteps;
    const double stepMax = *std::max_element(stepMs.begin(), stepMs.end());

    Say(QString());
    Say(QStringLiteral("jump to %1 (frame %2 of %3, %4 frames after its key frame), median of %5:")
            .arg(shownAt)
            .arg(middle)
            .arg(frames)
            .arg(middle % Group)
            .arg(runs));
    Say(QStringLiteral("  (a) bare av_seek_frame + decode loop: %1 ms (reached %2 us)")
            .arg(bareMedian, 0, 'f', 1)
            .arg(bareReached));
    Say(QStringLiteral("  ours, slider jump in the preview window, frame on screen: %1 ms")
            .arg(oursMedian, 0, 'f', 1));
    Say(QStringLiteral("  first turn, not counted (fresh memory for the frames kept): (a) %1 ms, "
                       "ours %2 ms")
            .arg(firstBare, 0, 'f', 1)
            .arg(firstOurs, 0, 'f', 1));
    // The median of the per-turn ratios, not the ratio of the two medians printed above.
    const double ratio = Median(ratios);
    Say(QStringLiteral("  ours / (a), median of the turns: %1 (goal <= %2: %3)")
            .arg(ratio, 0, 'f', 2)
            .arg(JumpGoal, 0, 'f', 1)
            .arg(GoalText(ratio <= JumpGoal)));
    Say(QStringLiteral("%1 \"Previous frame\" steps after the jump: average %2 ms, longest %3 ms "
                       "(goal: average < %4 ms: %5)")
            .arg(PreviousSteps)
            .arg(stepAverage, 0, 'f', 1)
            .arg(stepMax, 0, 'f', 1)
            .arg(PreviousStepGoalMs, 0, 'f', 0)
            .arg(GoalText(stepAverage < PreviousStepGoalMs)));
    Say(QStringLiteral("  frames shown: %1").arg(stepTimes.join(QStringLiteral(", "))));

    const double dragMedian = Median(dragMs);
    Say(QStringLiteral("%1 moves of a dragged slider, move to key frame on screen: median %2 ms, "
                       "longest %3 ms (goal: median < %4 ms: %5)")
            .arg(DragMoves)
            .arg(dragMedian, 0, 'f', 1)
            .arg(*std::max_element(dragMs.begin(), dragMs.end()), 0, 'f', 1)
            .arg(DragGoalMs, 0, 'f', 0)
            .arg(GoalText(dragMedian < DragGoalMs)));
    if (!dragExact)
        Say(QStringLiteral("  WRONG: a drag showed another frame than the key frame before its "
                           "position, or its end not the exact frame"));

    // The jump lands on its target, and each step exactly one frame earlier.
    bool exact = dragExact && shownAt == FormatPTS(target);
    // Step n should show target - n * 40,000 us; value() gives an empty string for a missing
    // entry, which never matches.
    for (int step = 0; step < PreviousSteps; ++step)
        exact =
            exact && stepTimes.value(step) == FormatPTS(target - (step + 1) * 1000000 / FrameRate);
    if (!exact)
        Say(QStringLiteral("  WRONG: the frames shown are not the ones asked for"));
    // Only exactness decides the exit code. The timing goals are printed but do not change it.
    return exact ? 0 : 1;
}
