#include "jobs/LoudnessStep.h"

#include "common/OptionText.h"

#include <QMetaObject>
#include <algorithm>

namespace {
const QString NoAudioLine = QStringLiteral("Loudness left as it is: the file has no audio");
} // namespace

LoudnessStep::LoudnessStep(std::unique_ptr<MediaEncoder> inner, double target, bool audioRun,
                           QObject* parent)
    : MediaEncoder(parent), m_inner(std::move(inner)), m_target(target),
      m_share(MeasuringShare(audioRun)) {
    connect(m_inner.get(), &MediaEncoder::OnProgress, this, &LoudnessStep::InnerProgress);
    connect(m_inner.get(), &MediaEncoder::OnTerminate, this, &LoudnessStep::InnerTerminate);
}

LoudnessStep::~LoudnessStep() = default;

LoudnessStep::Factory LoudnessStep::Around(Factory factory, double target, bool audioRun) {
    return [factory = std::move(factory), target, audioRun]() -> std::unique_ptr<MediaEncoder> {
        return std::make_unique<LoudnessStep>(factory(), target, audioRun);
    };
}

void LoudnessStep::ClearTasks() {
    m_inner->ClearTasks();
    m_task = -1;
    m_innerTask = -1;
    m_phase = Phase::Idle;
}

int LoudnessStep::AddTask(const QString& source, const TInputOptions& input) {
    const int task = m_inner->AddTask(source, input);
    if (task < 0)
        return task;
    m_task = task;
    m_innerTask = task;
    m_source = source;
    m_input = input;
    m_total = 0;
    m_stopped = false;
    m_known.reset();
    return task;
}

TOutputOptions LoudnessStep::MeasuringOptions() const {
    // The meter's summary is an information message: the measuring pass alone says more than
    // errors (but not the meter's ten lines a second).
    TOutputOptions options;
    options.Options = QStringLiteral(
        "-map 0:a:0 -vn -sn -dn -af ebur128=peak=true:framelog=verbose -loglevel info -f null");
    return options;
}

TOutputOptions LoudnessStep::Corrected(const TOutputOptions& options) const {
    TOutputOptions corrected = options;
    corrected.Options.clear();
    corrected.ExtraArguments =
        Loudness::WithCorrection(SplitOptionText(options.Options) + options.ExtraArguments,
                                 m_correction, m_input.SampleRate);
    return corrected;
}

int LoudnessStep::SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) {
    // The inner encoder judges the conversion's output and options now, as it would alone.
    const int accepted = m_inner->SetOutput(taskIndex, output, options);
    if (accepted < 0 || taskIndex != m_task)
        return accepted;
    m_output = output;
    m_options = options;
    if (!m_input.HasAudio) {
        m_known = NoAudioLine;
        return taskIndex;
    }
    if (m_source == m_correctedSource) {
        // A second try at the file (without its subtitles): its sound was measured already.
        m_known = m_correction.line;
        return m_inner->SetOutput(taskIndex, output, Corrected(options));
    }
    return m_inner->SetOutput(taskIndex, NoOutput, MeasuringOptions());
}

void LoudnessStep::RemoveTask(int taskIndex) {
    m_inner->RemoveTask(taskIndex);
    if (taskIndex == m_task)
        m_task = -1;
}

void LoudnessStep::Start(int threadCount) {
    if (m_task >= 0 && m_phase == Phase::Idle) {
        m_phase = m_known ? Phase::Converting : Phase::Measuring;
        m_measuredHere = !m_known;
    }
    m_inner->Start(threadCount);
}

void LoudnessStep::Pause() {
    m_paused = true;
    if (m_phase != Phase::Measured)
        m_inner->Pause();
}

void LoudnessStep::Resume() {
    m_paused = false;
    if (m_phase != Phase::Measured) {
        m_inner->Resume();
        return;
    }
    // Reports never come from inside Resume.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_phase == Phase::Measured && !m_paused)
                StartConversion();
        },
        Qt::QueuedConnection);
}

void LoudnessStep::Stop(bool wait) {
    m_stopped = true;
    if (m_phase != Phase::Measured) {
        m_inner->Stop(wait);
        return;
    }
    // Between the passes nothing runs: the file ends here, through the event loop.
    m_phase = Phase::Idle;
    QMetaObject::invokeMethod(
        this, [this] { EndWithoutConversion(false, QString(), true); }, Qt::QueuedConnection);
}

void LoudnessStep::InnerProgress(const TProgressInfo& info) {
    if (m_task < 0 || info.TaskIndex != m_innerTask) {
        Q_EMIT OnProgress(info);
        return;
    }
    TProgressInfo report = info;
    report.TaskIndex = m_task;
    if (info.TotalDuration > 0)
        m_total = info.TotalDuration;
    if (m_phase == Phase::Measuring) {
        // Nothing of the output is written yet; the position counts for its share.
        report = TProgressInfo();
        report.TaskIndex = m_task;
        report.FileIndex = info.FileIndex;
        report.TotalDuration = m_total;
        if (m_total > 0)
            report.CurrentDuration =
                static_cast<qint64>(std::clamp<qint64>(info.CurrentDuration, 0, m_total) * m_share);
    } else if (m_measuredHere && m_total > 0) {
        report.TotalDuration = m_total;
        report.CurrentDuration = static_cast<qint64>(m_share * static_cast<double>(m_total) +
                                                     (1 - m_share) * info.CurrentDuration);
    }
    Q_EMIT OnProgress(report);
}

void LoudnessStep::InnerTerminate(const TTerminateInfo& info) {
    if (info.TaskIndex < 0) {
        if (m_phase == Phase::Measured)
            return; // the conversion is still to come, after Resume
        m_phase = Phase::Idle;
        Q_EMIT OnTerminate(info);
        return;
    }
    if (m_task < 0 || info.TaskIndex != m_innerTask) {
        Q_EMIT OnTerminate(info);
        return;
    }
    if (m_phase == Phase::Measuring) {
        Measured(info);
        return;
    }
    TTerminateInfo report = info;
    report.TaskIndex = m_task;
    if (m_known)
        report.Notes.prepend(*m_known);
    m_phase = Phase::Idle;
    Q_EMIT OnTerminate(report);
}

void LoudnessStep::Measured(const TTerminateInfo& info) {
    m_phase = Phase::Idle;
    if (m_stopped)
        return EndWithoutConversion(false, QString(), false);
    if (info.Exception)
        return EndWithoutConversion(
            true, QStringLiteral("Measuring the loudness... Error! ") + info.ExceptionMsg, false);
    const std::optional<Loudness::Measurement> measured = Loudness::ReadMeasurement(info.Messages);
    if (!measured)
        return EndWithoutConversion(
            true, QStringLiteral("Measuring the loudness... Error! The converter gave no result"),
            false);
    m_correction = Loudness::Correct(*measured, m_target);
    m_correctedSource = m_source;
    m_known = m_correction.line;
    if (m_paused) {
        m_phase = Phase::Measured;
        return;
    }
    StartConversion();
}

void LoudnessStep::StartConversion() {
    // Called while the measuring task's end is reported (the inner job then takes the new
    // task in turn), or after Resume (it starts a job of its own).
    const bool jobOver = m_phase == Phase::Measured;
    m_phase = Phase::Converting;
    const int task = m_inner->AddTask(m_source, m_input);
    if (task < 0 || m_inner->SetOutput(task, m_output, Corrected(m_options)) < 0) {
        m_phase = Phase::Idle;
        EndWithoutConversion(true, m_inner->LastErrMsg(), jobOver);
        return;
    }
    m_innerTask = task;
    m_inner->Start(1);
}

void LoudnessStep::EndWithoutConversion(bool exception, const QString& message, bool jobOver) {
    TTerminateInfo report;
    report.TaskIndex = m_task;
    report.Finished = true;
    report.Exception = exception;
    report.ExceptionMsg = message;
    Q_EMIT OnTerminate(report);
    if (!jobOver)
        return; // the inner job's own end report follows
    TTerminateInfo end;
    end.TaskIndex = -1;
    end.Finished = true;
    Q_EMIT OnTerminate(end);
}

void DescribeSound(TInputOptions& input, const TFileStreamInfo& source) {
    const auto audio =
        std::find_if(source.Streams.begin(), source.Streams.end(),
                     [](const TStreamInfo& stream) { return stream.Kind == TStreamKind::Audio; });
    input.HasAudio = audio != source.Streams.end();
    input.SampleRate = input.HasAudio ? audio->SampleRate : 0;
}
