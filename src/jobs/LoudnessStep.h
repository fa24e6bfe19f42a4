#pragma once

#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"
#include "profiles/Loudness.h"

#include <functional>
#include <memory>
#include <optional>

// Even loudness for every file of a run. Before a file's conversion a measuring pass reads
// the loudness of its first audio stream (ffmpeg's EBU R 128 meter, the video not
// decoded); the
// conversion then gets the correction Loudness::Correct decides. Both passes are tasks of
// the encoder it wraps, one after the other, so Pause, Stop, the stall limit and several
// files at once work as for any file, and the progress it reports counts the measuring pass
// as the first part of the file. The file's line about its loudness comes in the notes of
// its end report.
//
// A run gives an encoder one task per job; so does this one.
class LoudnessStep : public MediaEncoder {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<MediaEncoder>()>;

    // audioRun: an extraction, where the measuring pass is a larger part of the file's work.
    LoudnessStep(std::unique_ptr<MediaEncoder> inner, double target, bool audioRun,
                 QObject* parent = nullptr);
    ~LoudnessStep() override;

    // Encoders that measure and correct around each one that factory makes.
    static Factory Around(Factory factory, double target, bool audioRun);

    // The part of a file's progress the measuring pass takes.
    static double MeasuringShare(bool audioRun) { return audioRun ? 0.3 : 0.1; }
    // Where the measuring pass writes: nothing is kept of it.
    static inline const QString NoOutput = QStringLiteral("/dev/null");

    bool AVLibLoaded() const override { return m_inner->AVLibLoaded(); }
    bool LoadAVLib(const QString& folder) override { return m_inner->LoadAVLib(folder); }
    QString LastErrMsg() const override { return m_inner->LastErrMsg(); }
    void ClearTasks() override;
    int AddTask(const QString& source, const TInputOptions& input) override;
    int SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) override;
    void RemoveTask(int taskIndex) override;
    void SetThreadPriority(TThreadPriority priority) override {
        m_inner->SetThreadPriority(priority);
    }
    void SetStallLimit(int milliseconds) override { m_inner->SetStallLimit(milliseconds); }
    void Start(int threadCount) override;
    void Pause() override;
    void Resume() override;
    void Stop(bool wait) override;

private:
    enum class Phase {
        Idle,
        Measuring,
        Measured, // the conversion waits for Resume
        Converting,
    };
    // The measuring pass's output arguments for this run's target.
    TOutputOptions MeasuringOptions() const;
    // The conversion's options with the file's correction.
    TOutputOptions Corrected(const TOutputOptions& options) const;
    void InnerProgress(const TProgressInfo& info);
    void InnerTerminate(const TTerminateInfo& info);
    void Measured(const TTerminateInfo& info);
    void StartConversion();
    // The file's end without a conversion (stopped, or the measuring pass failed); jobOver:
    // the inner encoder has no job whose end would be reported.
    void EndWithoutConversion(bool exception, const QString& message, bool jobOver);

    std::unique_ptr<MediaEncoder> m_inner;
    double m_target;
    double m_share; // of the file's progress that measuring takes
    Phase m_phase = Phase::Idle;
    bool m_paused = false;
    bool m_stopped = false;

    // The job's one task: the index handed out, and the inner encoder's task at work.
    int m_task = -1;
    int m_innerTask = -1;
    QString m_source;
    TInputOptions m_input;
    QString m_output;
    TOutputOptions m_options;
    qint64 m_total = 0;          // the source's length as the inner encoder reports it
    bool m_measuredHere = false; // this job measured: its progress is shared out
    // The file's loudness line, once it is known.
    std::optional<QString> m_known;

    // The last file's correction: a second try at the same file is not measured again.
    QString m_correctedSource;
    Loudness::Correction m_correction;
};

// What the run knows of a source's sound, for an encoder's task.
void DescribeSound(TInputOptions& input, const TFileStreamInfo& source);
