#pragma once

#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"
#include "profiles/Loudness.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

// Even loudness for every file of a run. Before a file's conversion a measuring pass reads
// the loudness of its first audio stream (ffmpeg's EBU R 128 meter, the video not decoded);
// the conversion then gets the correction Loudness::Correct decides. Every pass is a job of
// the encoder it wraps, one after the other, so Pause, Stop, the stall limit and several
// files at once work as for any file, and the progress it reports counts the measuring pass
// as the first part of the file. The file's line about its loudness comes in the notes of
// its end report, which waits until the file's last pass has ended.
//
// Lossy encoders change the loudness a little (MP3 at 128 kbit/s makes it about 0.4 LU
// quieter) and may raise the true peaks. Every output is measured again, and its line says
// what it measures. The first output of each kind of conversion (its options and file type)
// whose correction was a plain gain teaches the run what that kind's encoder does to the
// loudness (Loudness::EncoderShift), which every later file of that kind has made up. An
// output further from the target than the tolerance, or over the peak ceiling, is converted
// once more with what the encoder did to it made up, and measured again; one that still
// misses says so.
//
// A run gives an encoder one task per job; so does this one.
class LoudnessStep : public MediaEncoder {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<MediaEncoder>()>;
    // What the encoders of a run have learned of each kind of conversion: the loudness its
    // encoder adds to the sound it is given (negative: takes away), in LU.
    using EncoderShifts = QHash<QString, double>;

    // audioRun: an extraction, where the measuring pass is a larger part of the file's work.
    LoudnessStep(std::unique_ptr<MediaEncoder> inner, double target, bool audioRun,
                 std::shared_ptr<EncoderShifts> shifts = nullptr, QObject* parent = nullptr);
    ~LoudnessStep() override;

    // Encoders that measure and correct around each one that factory makes; they share what
    // they learn of the encoders.
    static Factory Around(Factory factory, double target, bool audioRun);

    // The part of a file's progress the measuring pass takes.
    static double MeasuringShare(bool audioRun) { return audioRun ? 0.3 : 0.1; }
    // Where the measuring passes write: nothing is kept of them.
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
        Idle,         // no file of ours under way
        Measuring,    // the source
        Converting,   // the first conversion, whose progress is the file's
        Checking,     // the output, measured again
        Reconverting, // the conversion again, with what the encoder did made up
        Rechecking    // that output, measured again
    };
    // The measuring pass's output arguments; given a conversion's, the sound is measured as
    // that conversion's channels will carry it (a downmix changes the loudness).
    static TOutputOptions MeasuringOptions(const TOutputOptions& conversion = {});
    // The conversion's options with the file's correction.
    TOutputOptions Corrected(const TOutputOptions& options) const;
    // The kind of conversion, for what its encoder does to the loudness.
    QString ConversionKind() const;

    void InnerProgress(const TProgressInfo& info);
    void InnerTerminate(const TTerminateInfo& info);
    void Measured(const TTerminateInfo& info);
    void Converted(const TTerminateInfo& info);
    void Checked(const TTerminateInfo& info);
    // A pass of the file as a job of the inner encoder; false (the file's end report set)
    // when the inner encoder refuses it.
    bool StartPass(Phase phase, const QString& source, const QString& output,
                   const TOutputOptions& options);
    // The inner job is over: the file's next pass, or its end.
    void InnerJobEnded();
    // The file's end report, then the job's.
    void EndFile();
    void SetEnd(bool exception, const QString& message);

    std::unique_ptr<MediaEncoder> m_inner;
    std::shared_ptr<EncoderShifts> m_shifts;
    double m_target;
    double m_share; // of the file's progress that measuring takes
    Phase m_phase = Phase::Idle;
    bool m_paused = false;
    bool m_stopped = false;
    bool m_waiting = false;       // between two passes, for Resume
    std::function<void()> m_next; // the file's next pass, once the inner job has ended

    // The job's one task: the index handed out, and the inner encoder's task at work.
    int m_task = -1;
    int m_innerTask = -1;
    QString m_source;
    TInputOptions m_input;
    QString m_output;
    TOutputOptions m_options;
    qint64 m_total = 0;          // the source's length as the inner encoder reports it
    bool m_measuredHere = false; // this job measured: its progress is shared out
    TTerminateInfo m_end;        // the file's end report, once it is known
    QStringList m_notes;

    // The last file's measurement and correction: a second try at the same file is not
    // measured again.
    QString m_correctedSource;
    Loudness::Measurement m_measured;
    Loudness::Correction m_correction;
    std::optional<QString> m_known; // the loudness line of a file not measured in this job
    QString m_line;                 // the file's loudness line, as its output measures
    bool m_checks = false;          // the file's output is measured after its conversion
    double m_shift = 0;             // LU of the encoder's the correction makes up
    double m_rise = 0;              // dB the correction keeps the peaks lower for the encoder
};

// What the run knows of a source's sound, for an encoder's task.
void DescribeSound(TInputOptions& input, const TFileStreamInfo& source);
