/*
 * Wraps another MediaEncoder and brings the sound of one file to a target loudness by running the
 * inner encoder several times. The first pass measures the source with ebur128 and writes no
 * output. The second converts with a correction filter. While loudness can be checked, the output
 * is measured again, and the file may be converted one more time with what the encoder did made
 * up. Each next pass is stored in m_next and started only when the inner encoder reports its job
 * ended (a report with task index −1). Outside, the wrapper reports one task under the outer task
 * index, then one job end. Encoders made by one Around factory share an EncoderShifts map, which
 * remembers, for each kind of conversion, how far it moved the loudness.
 */
#include "jobs/LoudnessStep.h"

#include "common/OptionText.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QString NoAudioLine = QStringLiteral("Loudness left as it is: the file has no audio");

// Formats to one decimal, so -23.04 becomes "-23.0".
QString Tenths(double value) {
    return QString::number(value, 'f', 1);
}
} // namespace

// Without a shared map, the step keeps its own shifts and learns only for itself. m_share is the
// part of the progress bar given to the measuring pass.
LoudnessStep::LoudnessStep(std::unique_ptr<MediaEncoder> inner, double target, bool audioRun,
                           std::shared_ptr<EncoderShifts> shifts, QObject* parent)
    : MediaEncoder(parent), m_inner(std::move(inner)),
      m_shifts(shifts ? std::move(shifts) : std::make_shared<EncoderShifts>()), m_target(target),
      m_share(MeasuringShare(audioRun)) {
    connect(m_inner.get(), &MediaEncoder::OnProgress, this, &LoudnessStep::InnerProgress);
    connect(m_inner.get(), &MediaEncoder::OnTerminate, this, &LoudnessStep::InnerTerminate);
}

LoudnessStep::~LoudnessStep() = default;

// The one shifts map is captured by value in the lambda, so every encoder this factory makes reads
// and fills the same map.
LoudnessStep::Factory LoudnessStep::Around(Factory factory, double target, bool audioRun) {
    auto shifts = std::make_shared<EncoderShifts>();
    return [factory = std::move(factory), target, audioRun,
            shifts]() -> std::unique_ptr<MediaEncoder> {
        return std::make_unique<LoudnessStep>(factory(), target, audioRun, shifts);
    };
}

void LoudnessStep::ClearTasks() {
    m_inner->ClearTasks();
    m_task = -1;
    m_innerTask = -1;
    m_phase = Phase::Idle;
}

// Only the last task added is tracked. Every per-file value is reset here except m_correctedSource
// and its measurement, which lets a retry of the same source skip measuring. m_end starts as a
// finished, error-free end.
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
    m_waiting = false;
    m_next = nullptr;
    m_end = TTerminateInfo();
    m_end.Finished = true;
    m_notes.clear();
    m_line.clear();
    m_known.reset();
    m_checks = false;
    return task;
}

// The last -ac wins: "-ac 2" adds "aformat=channel_layouts=stereo,". Any other count, or none,
// measures the channels as decoded. Only the first audio stream is read, and it is decoded into
// the null muxer.
TOutputOptions LoudnessStep::MeasuringOptions(const TOutputOptions& conversion) {
    // The channels the conversion asks for, made as ffmpeg's -ac makes them.
    const QStringList arguments = SplitOptionText(conversion.Options) + conversion.ExtraArguments;
    const qsizetype ac = arguments.lastIndexOf(QStringLiteral("-ac"));
    const QString channels = ac >= 0 ? arguments.value(ac + 1) : QString();
    const QString layout = channels == QLatin1String("1")   ? QStringLiteral("mono")
                           : channels == QLatin1String("2") ? QStringLiteral("stereo")
                                                            : QString();
    // The meter's summary is an information message: the measuring pass alone says more than
    // errors (but not the meter's ten lines a second).
    TOutputOptions options;
    options.Options =
        QStringLiteral("-map 0:a:0 -vn -sn -dn -af %1ebur128=peak=true:framelog=verbose "
                       "-loglevel info -f null")
            .arg(layout.isEmpty()
                     ? QString()
                     : QStringLiteral("aformat=channel_layouts=") + layout + QLatin1Char(','));
    return options;
}

// All the options move into ExtraArguments with the correction worked in. Options is cleared so
// the arguments are not given twice.
TOutputOptions LoudnessStep::Corrected(const TOutputOptions& options) const {
    TOutputOptions corrected = options;
    corrected.Options.clear();
    corrected.ExtraArguments =
        Loudness::WithCorrection(SplitOptionText(options.Options) + options.ExtraArguments,
                                 m_correction, m_input.SampleRate);
    return corrected;
}

// The key is the output suffix plus every option, so two files share a learned shift only when
// they are converted to the same suffix with the same options.
QString LoudnessStep::ConversionKind() const {
    return QFileInfo(m_output).suffix().toLower() + QLatin1Char(' ') + m_options.Options +
           QLatin1Char(' ') + m_options.ExtraArguments.join(QLatin1Char(' '));
}

// For the tracked task, the second SetOutput replaces the first. A file without audio keeps the
// real output and converts once. A source already measured converts with its correction straight
// away. Any other file first gets a measuring pass that writes nothing.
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
        m_checks = m_measured.integrated > Loudness::SilentBelow;
        return m_inner->SetOutput(taskIndex, output, Corrected(options));
    }
    return m_inner->SetOutput(taskIndex, NoOutput, MeasuringOptions(options));
}

void LoudnessStep::RemoveTask(int taskIndex) {
    m_inner->RemoveTask(taskIndex);
    if (taskIndex == m_task)
        m_task = -1;
}

// The phase is chosen once per file, while idle. A known outcome line means no measuring pass, so
// the whole bar belongs to the conversion.
void LoudnessStep::Start(int threadCount) {
    if (m_task >= 0 && m_phase == Phase::Idle) {
        m_phase = m_known ? Phase::Converting : Phase::Measuring;
        m_measuredHere = !m_known;
        if (m_known)
            m_line = *m_known;
    }
    m_inner->Start(threadCount);
}

// While waiting between passes the inner encoder runs nothing, so only the flag is set. The next
// pass then waits for Resume.
void LoudnessStep::Pause() {
    m_paused = true;
    if (!m_waiting)
        m_inner->Pause();
}

// Stop or Pause may arrive before the queued call runs, so the conditions are checked again inside
// it.
void LoudnessStep::Resume() {
    m_paused = false;
    if (!m_waiting) {
        m_inner->Resume();
        return;
    }
    // Reports never come from inside Resume.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_waiting && !m_paused && !m_stopped) {
                m_waiting = false;
                std::exchange(m_next, nullptr)();
            }
        },
        Qt::QueuedConnection);
}

void LoudnessStep::Stop(bool wait) {
    m_stopped = true;
    if (!m_waiting) {
        m_inner->Stop(wait);
        return;
    }
    // Between two passes nothing runs: the file ends here, through the event loop.
    m_waiting = false;
    m_next = nullptr;
    SetEnd(false, QString());
    QMetaObject::invokeMethod(this, &LoudnessStep::EndFile, Qt::QueuedConnection);
}

// Reports of other tasks, and any report while idle, pass through unchanged. As a worked case,
// take m_share 0.5 and a total of 100 s. At 40 s while measuring, the report reads 20 s. At 40 s
// while converting, it reads 50 + 0.5 × 40 = 70 s.
void LoudnessStep::InnerProgress(const TProgressInfo& info) {
    if (m_phase == Phase::Idle || info.TaskIndex != m_innerTask) {
        Q_EMIT OnProgress(info);
        return;
    }
    if (m_phase == Phase::Checking || m_phase == Phase::Reconverting ||
        m_phase == Phase::Rechecking)
        return; // the bar stays where the first conversion left it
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

// A task index of −1 is the inner job's end and drives the next pass. A task's own end only
// records a result or plans the next pass.
void LoudnessStep::InnerTerminate(const TTerminateInfo& info) {
    if (m_phase == Phase::Idle) {
        Q_EMIT OnTerminate(info);
        return;
    }
    if (info.TaskIndex < 0) {
        InnerJobEnded();
        return;
    }
    if (info.TaskIndex != m_innerTask)
        return; // a task of an earlier pass
    // After a stop, the file ends without an error and no further pass is planned. EndFile runs
    // when the job-end report arrives.
    if (m_stopped) {
        SetEnd(false, QString());
        m_next = nullptr;
        return;
    }
    switch (m_phase) {
    case Phase::Measuring:
        Measured(info);
        break;
    case Phase::Converting:
    case Phase::Reconverting:
        Converted(info);
        break;
    case Phase::Checking:
    case Phase::Rechecking:
        Checked(info);
        break;
    case Phase::Idle:
        m_end = info;
        break;
    }
}

// A failed pass, or a log with no readable measurement, still leads to a conversion, with no
// correction and no check pass afterwards.
void LoudnessStep::Measured(const TTerminateInfo& info) {
    const std::optional<Loudness::Measurement> measured =
        info.Exception ? std::nullopt : Loudness::ReadMeasurement(info.Messages);
    m_shift = 0;
    m_rise = 0;
    if (measured) {
        m_measured = *measured;
        const auto shift = m_shifts->constFind(ConversionKind());
        if (shift != m_shifts->constEnd())
            m_shift = shift.value();
        m_correction = Loudness::Correct(m_measured, m_target, m_shift);
    } else {
        // The file converts all the same: the converter may decode sound it cannot weigh (six
        // channels of no known layout, as ffmpeg writes 5.1(side) into MP4).
        m_measured = Loudness::Measurement();
        // Below any silence threshold, so m_checks becomes false and the output is not measured.
        m_measured.integrated = -HUGE_VAL; // nothing to learn from its output either
        m_correction = Loudness::Correction();
        m_correction.line = QStringLiteral("Loudness left as it is: it could not be measured");
    }
    m_line = m_correction.line;
    m_checks = m_measured.integrated > Loudness::SilentBelow;
    m_correctedSource = m_source;
    m_next = [this] { StartPass(Phase::Converting, m_source, m_output, Corrected(m_options)); };
}

// m_end keeps the conversion's own result, so the final report stays the conversion's even after
// check passes have run.
void LoudnessStep::Converted(const TTerminateInfo& info) {
    m_end = info;
    // What the log says of the output is what its sound measures, not what was meant.
    if (!info.Exception && m_checks) {
        const Phase check = m_phase == Phase::Converting ? Phase::Checking : Phase::Rechecking;
        m_next = [this, check] { StartPass(check, m_output, NoOutput, MeasuringOptions()); };
    }
}

// Rechecking always accepts its result, so a file is converted again at most once. A new shift is
// stored only for a kind the map does not know yet.
void LoudnessStep::Checked(const TTerminateInfo& info) {
    const std::optional<Loudness::Measurement> output =
        info.Exception ? std::nullopt : Loudness::ReadMeasurement(info.Messages);
    if (!output || !(output->integrated > Loudness::SilentBelow)) {
        m_notes << QStringLiteral("Loudness after encoding: not measured");
        if (m_correction.kind != Loudness::Correction::Kind::None)
            m_line = QStringLiteral("Loudness %1 LUFS, corrected for %2 LUFS")
                         .arg(Tenths(m_measured.integrated), Tenths(m_target));
        return;
    }
    // What this kind of conversion does to the loudness is learned once, and only from a
    // file whose own correction cannot account for the gap.
    const std::optional<double> shift = Loudness::EncoderShift(m_correction, output->integrated);
    if (shift && !m_shifts->contains(ConversionKind()))
        m_shifts->insert(ConversionKind(), *shift);
    if (Loudness::Reached(*output, m_target) || m_phase == Phase::Rechecking) {
        m_line = Loudness::OutcomeLine(m_measured, m_correction, *output, m_target);
        return;
    }
    // Once more, with what the encoder did to this file made up: its loudness where the gap
    // is the encoder's, its peaks kept lower by as much as it raised them (and the meter's
    // tenths).
    const bool peaksOver = output->truePeak > Loudness::PeakCeiling;
    const double shiftAgain = shift.value_or(m_shift);
    // With no earlier rise, a true peak of −0.5 dBTP against a planned −1.0 gives 0.5 + 0.1 = 0.6
    // dB.
    const double riseAgain =
        peaksOver ? std::max(m_rise, output->truePeak - m_correction.peak + 0.1) : m_rise;
    const Loudness::Correction again =
        Loudness::Correct(m_measured, m_target, shiftAgain, riseAgain);
    if (again.filter == m_correction.filter) {
        m_line = Loudness::OutcomeLine(m_measured, m_correction, *output, m_target);
        return; // nothing would change
    }
    if (peaksOver)
        m_notes << QStringLiteral("Loudness after encoding %1 LUFS, true peak %2 dBTP: converted "
                                  "again with the peaks kept %3 dB lower")
                       .arg(Tenths(output->integrated), Tenths(output->truePeak),
                            Tenths(riseAgain));
    else
        m_notes << QStringLiteral("Loudness after encoding %1 LUFS: converted again to make up "
                                  "the encoder's %2 LU")
                       .arg(Tenths(output->integrated), Tenths(shiftAgain));
    m_correction = again;
    m_shift = shiftAgain;
    m_rise = riseAgain;
    m_next = [this] { StartPass(Phase::Reconverting, m_source, m_output, Corrected(m_options)); };
}

// Each pass is a fresh inner task, run on one thread. If the task cannot be added or given an
// output, the file ends at once with the inner encoder's error.
bool LoudnessStep::StartPass(Phase phase, const QString& source, const QString& output,
                             const TOutputOptions& options) {
    m_phase = phase;
    TInputOptions input = m_input;
    input.FileName = source;
    const int task = m_inner->AddTask(source, input);
    if (task < 0 || m_inner->SetOutput(task, output, options) < 0) {
        SetEnd(true, m_inner->LastErrMsg());
        EndFile();
        return false;
    }
    m_innerTask = task;
    m_inner->Start(1);
    return true;
}

// With no pass planned, or after a stop, the file is over. Otherwise the planned pass starts,
// unless a pause holds it back.
void LoudnessStep::InnerJobEnded() {
    if (!m_next || m_stopped) {
        EndFile();
        return;
    }
    if (m_paused) {
        m_waiting = true; // Resume starts the next pass
        return;
    }
    std::exchange(m_next, nullptr)();
}

void LoudnessStep::SetEnd(bool exception, const QString& message) {
    m_end = TTerminateInfo();
    m_end.Finished = true;
    m_end.Exception = exception;
    m_end.ExceptionMsg = message;
}

// The outcome line and notes are added only when the file converted without an error or a stop.
// The QPointer is needed because a receiver of the first report may delete this object. The second
// report is a job end with index −1, the same shape the inner encoder uses.
void LoudnessStep::EndFile() {
    if (m_phase == Phase::Idle)
        return;
    TTerminateInfo report = m_end;
    report.TaskIndex = m_task;
    if (!report.Exception && !m_stopped) {
        if (!m_line.isEmpty())
            m_notes.prepend(m_line);
        report.Notes = m_notes + report.Notes;
    }
    m_phase = Phase::Idle;
    m_waiting = false;
    m_next = nullptr;
    const QPointer<LoudnessStep> self(this);
    Q_EMIT OnTerminate(report);
    if (!self)
        return;
    TTerminateInfo end;
    end.TaskIndex = -1;
    end.Finished = true;
    Q_EMIT OnTerminate(end);
}

// Only the first audio stream counts. With no audio, the sample rate is 0.
void DescribeSound(TInputOptions& input, const TFileStreamInfo& source) {
    const auto audio =
        std::find_if(source.Streams.begin(), source.Streams.end(),
                     [](const TStreamInfo& stream) { return stream.Kind == TStreamKind::Audio; });
    input.HasAudio = audio != source.Streams.end();
    input.SampleRate = input.HasAudio ? audio->SampleRate : 0;
}
