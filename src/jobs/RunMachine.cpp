#include "jobs/RunMachine.h"

#include "jobs/RunTexts.h"
#include "profiles/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Each file gets this many elapsed-timer ticks before the remaining time is estimated.
constexpr qint64 EstimateAfterSeconds = 5;

const QString Calculation = QStringLiteral("calculation...");
const QString ZeroTime = QStringLiteral("00:00:00");

TThreadPriority ToEncoderPriority(Catalogue::EncoderPriority priority) {
    switch (priority) {
    case Catalogue::EncoderPriority::Idle:
        return TThreadPriority::Idle;
    case Catalogue::EncoderPriority::Lowest:
        return TThreadPriority::Lowest;
    case Catalogue::EncoderPriority::Highest:
        return TThreadPriority::Highest;
    case Catalogue::EncoderPriority::Normal:
        break;
    }
    return TThreadPriority::Normal;
}
} // namespace

RunMachine::RunMachine(MediaEncoder& encoder, MediaDecoder& decoder, RunView& view,
                       std::vector<RunFile> files, RunSettings settings, QObject* parent)
    : QObject(parent), m_encoder(encoder), m_decoder(decoder), m_view(view),
      m_settings(std::move(settings)) {
    m_records.reserve(files.size());
    for (RunFile& file : files)
        m_records.push_back({std::move(file), FileOutcome::Pending, QString(), {}});
    tmr_Start.setInterval(StartDelayMs);
    tmr_Elapsed.setInterval(ElapsedIntervalMs);
    tmr_Process.setInterval(ProcessDelayMs);
    connect(&tmr_Start, &QTimer::timeout, this, &RunMachine::tmr_StartTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &RunMachine::tmr_ElapsedTimer);
    connect(&tmr_Process, &QTimer::timeout, this, &RunMachine::tmr_ProcessTimer);
    connect(&m_encoder, &MediaEncoder::OnProgress, this, &RunMachine::FFEncoderProgress);
    connect(&m_encoder, &MediaEncoder::OnTerminate, this, &RunMachine::FFEncoderTerminate);
}

RunTally RunMachine::Tally() const {
    return TallyOf(m_records, static_cast<int>(m_settings.dropped.size()));
}

QStringList RunMachine::ConvertedOutputs() const {
    QStringList outputs;
    for (const FileRecord& record : m_records)
        if (record.outcome == FileOutcome::Converted)
            outputs.append(record.output);
    return outputs;
}

void RunMachine::AddLog(const QString& text, LogColor color, bool bold) {
    // A converter message of several lines becomes several log lines, in the pane and in
    // the saved log alike.
    const QStringList lines = QString(text)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
                                  .split(QLatin1Char('\r'));
    for (const QString& part : lines) {
        const LogLine line{part, color, bold};
        if (m_current)
            m_current->block.push_back(line);
        // One file at a time: its lines can be shown as they come.
        Release(line);
    }
}

void RunMachine::Release(const LogLine& line) {
    m_logLines.append(line.text);
    m_view.AddLog(line.text, line.color, line.bold);
}

void RunMachine::SetTaskbar(int position, int maximum) {
    m_taskbarPosition = position;
    m_taskbarMaximum = maximum;
    m_view.SetTaskbarProgress(position, maximum);
}

void RunMachine::FormShow() {
    m_view.SetCaption(QStringLiteral("Saving... [1/%1]").arg(FileCount()));
    m_view.SetRemainingText(Calculation);
    RunSeconds = 0;
    FileSeconds = 0;
    m_cancelled = false;
    if (!m_settings.outputPath.isEmpty() && !QFileInfo::exists(m_settings.outputPath))
        QDir().mkpath(m_settings.outputPath); // a failure shows in the jobs that follow
    tmr_Elapsed.start();
    tmr_Start.start();
}

void RunMachine::tmr_StartTimer() {
    tmr_Start.stop();
    m_view.SetTaskbarVisible(true);
    if (FileCount() == 1)
        SetTaskbar(0, 100);
    for (const DroppedFile& dropped : m_settings.dropped)
        AddLog(DroppedFileLine(dropped), LogColor::Red);
    AddLog(QStringLiteral("Loading AV components..."), LogColor::Black);
    if (!m_encoder.AVLibLoaded()) {
        if (!m_encoder.LoadAVLib(m_settings.programFolder)) {
            AddLog(m_encoder.LastErrMsg(), LogColor::Red);
            m_view.ErrorBeep();
            if (m_settings.unattended) {
                // Nobody is there to close the window: end as a finished run would.
                tmr_Elapsed.stop();
                m_ended = true;
                m_view.EndUnattended();
            }
            return;
        }
        AddLog(QStringLiteral("Success!"), LogColor::Green);
    }
    m_started = true;
    m_view.EnableClose(false);
    ProcessItem(RowIndex);
}

QString RunMachine::OutputPathFor(int index) const {
    const RunFile& file = m_records[static_cast<std::size_t>(index)].file;
    const QString folder = m_settings.outputPath.isEmpty()
                               ? QFileInfo(file.path).absolutePath() + QLatin1Char('/')
                               : m_settings.outputPath;
    return folder + OutputFileName(file.caption, m_settings.extension);
}

bool RunMachine::IsSameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

void RunMachine::ProcessItem(int index) {
    if (index >= FileCount()) {
        EndRun();
        return;
    }
    FileSeconds = 0;
    m_view.SetRemainingText(Calculation);
    m_view.SetCaption(QStringLiteral("Saving... [%1/%2]").arg(RowIndex + 1).arg(FileCount()));

    FileRecord& record = m_records[static_cast<std::size_t>(index)];
    m_current = &record;
    const RunFile& file = record.file;
    AddLog(QString(), LogColor::Black);
    m_view.SetFileLabel(file.caption);
    AddLog(QStringLiteral("File #%1").arg(index + 1), LogColor::Black, true);
    AddLog(file.path, LogColor::Black);
    if (!QFileInfo::exists(file.path)) {
        // Gone since it was listed.
        AddLog(QStringLiteral("Source file not found."), LogColor::Red);
        AddLog(QStringLiteral("Skipped!"), LogColor::Red);
        record.outcome = FileOutcome::Skipped;
        ArmProcess();
        return;
    }

    const QString output = OutputPathFor(index);
    if (!QFileInfo::exists(output)) {
        StartTask(file.path, output, false);
        return;
    }
    if (MayOverwrite(index, output, IsSameFile(output, file.path))) {
        StartTask(file.path, output, true);
    } else {
        AddLog(QStringLiteral("Skipped!"), LogColor::Red);
        record.outcome = FileOutcome::Skipped;
        ArmProcess();
    }
}

bool RunMachine::MayOverwrite(int index, const QString& output, bool isSource) {
    // In unattended mode nobody can answer: the answer that loses nothing is No.
    if (m_settings.unattended)
        return false;
    std::optional<bool>& toAll = isSource ? m_replaceSourceAll : m_overwriteAll;
    if (toAll)
        return *toAll;

    // "Yes to all" and "No to all" only when the same question is about to come again.
    int alike = 0;
    for (int i = index; i < FileCount() && alike < 2; ++i) {
        const QString later = OutputPathFor(i);
        if (QFileInfo::exists(later) &&
            IsSameFile(later, m_records[static_cast<std::size_t>(i)].file.path) == isSource)
            ++alike;
    }
    MessageBoxes::Question question;
    const QString name = QFileInfo(output).fileName();
    question.text = isSource ? ReplaceSourceQuestion(name) : OverwriteQuestion(name);
    question.caption = QStringLiteral("Warning");
    question.icon = MessageBoxes::Icon::Warning;
    question.offerToAll = alike > 1;
    // Enter must never cost the user their original.
    question.defaultAnswer = isSource ? MessageBoxes::Answer::No : MessageBoxes::Answer::Yes;

    tmr_Elapsed.stop();
    const MessageBoxes::Answer answer = m_view.AskOverwrite(question);
    tmr_Elapsed.start();
    switch (answer) {
    case MessageBoxes::Answer::YesToAll:
        toAll = true;
        return true;
    case MessageBoxes::Answer::NoToAll:
        toAll = false;
        return false;
    case MessageBoxes::Answer::Yes:
        return true;
    case MessageBoxes::Answer::No:
        break;
    }
    return false;
}

QString RunMachine::TemporaryOutputPath(const QString& output) const {
    const QFileInfo info(output);
    const QString suffix =
        info.fileName().contains(QLatin1Char('.')) ? QLatin1Char('.') + info.suffix() : QString();
    // Same folder (so the final rename stays on one file system), same extension (so the
    // converter picks the same container), hidden while it is written, and short: the
    // output's own name may already be as long as the file system allows.
    for (;;) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.rs-") +
                                  QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                           8, 16, QLatin1Char('0')) +
                                  suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void RunMachine::FailFile() {
    if (m_current)
        m_current->outcome = FileOutcome::Failed;
    m_view.ErrorBeep();
    ArmProcess();
}

void RunMachine::StartTask(const QString& source, const QString& output, bool replacing) {
    m_view.SetBarPosition(0);
    LastTotal = 0;
    LastCurrent = 0;
    SourceDuration = 0;
    m_finalOutput.clear();
    m_writtenOutput.clear();

    if (!m_decoder.LoadFile(source)) {
        AddLog(QStringLiteral("Loading file... Error! ") + m_decoder.LastErrMsg(), LogColor::Red);
        FailFile();
        return;
    }
    if (m_settings.kind == RunKind::Audio) {
        const qint64 duration = m_decoder.FileStreamInfo().Duration;
        SourceDuration = duration == NoTimeValue ? -1 : duration;
    }
    m_decoder.CloseFile();
    AddLog(QStringLiteral("Loading file... OK"), LogColor::Green);
    m_view.EnableStopAndPause(true);

    m_encoder.ClearTasks();
    TInputOptions input;
    input.FileName = source;
    const int task = m_encoder.AddTask(source, input);
    if (task < 0) {
        AddLog(QStringLiteral("Adding task... Error! ") + m_encoder.LastErrMsg(), LogColor::Red);
        FailFile();
        return;
    }
    AddLog(QStringLiteral("Adding task... OK"), LogColor::Green);
    const QString fileOptions = m_current ? m_current->file.options : QString();
    const QString& options = fileOptions.isEmpty() ? m_settings.options : fileOptions;
    AddLog(QStringLiteral("Parameters ") + options, LogColor::Grey);
    TOutputOptions outputOptions;
    outputOptions.Options = options;
    const QString written = replacing ? TemporaryOutputPath(output) : output;
    if (m_encoder.SetOutput(task, written, outputOptions) < 0) {
        m_encoder.RemoveTask(task);
        AddLog(QStringLiteral("Applying parameters... Error! ") + m_encoder.LastErrMsg(),
               LogColor::Red);
        FailFile();
        return;
    }
    m_finalOutput = output;
    m_writtenOutput = written;
    m_outputExisted = replacing;
    AddLog(QStringLiteral("Applying parameters... OK"), LogColor::Green);
    AddLog(QStringLiteral("Processing file..."), LogColor::Green);
    m_view.SetFileLabel(QFileInfo(output).fileName());
    AddLog(output, LogColor::Black);

    // A position outside the list leaves the priority as it was.
    if (m_settings.priorityPosition >= 0 &&
        m_settings.priorityPosition < Catalogue::Priorities().size())
        m_encoder.SetThreadPriority(
            ToEncoderPriority(Catalogue::PriorityAt(m_settings.priorityPosition)));
    m_encoder.Start(m_settings.threads);
}

void RunMachine::FFEncoderProgress(const TProgressInfo& info) {
    LastTotal = m_settings.kind == RunKind::Audio ? SourceDuration : info.TotalDuration;
    LastCurrent = info.CurrentDuration;
    if (LastTotal > 0 && LastCurrent < LastTotal) {
        const int percent = static_cast<int>(LastCurrent * 100 / LastTotal);
        m_view.SetBarPosition(percent);
        m_view.SetPercentText(QString::number(percent) + QLatin1Char('%'));
        if (FileCount() == 1)
            SetTaskbar(percent, m_taskbarMaximum);
    }
    m_view.SetSizeText(OutputSizeText(info.CurrentSize));
}

void RunMachine::FFEncoderTerminate(const TTerminateInfo& info) {
    // A stopped file did not get to its end: the bar stays where it stopped.
    if (!m_cancelled) {
        m_view.SetBarPosition(100);
        m_view.SetPercentText(QStringLiteral("100%"));
        SetTaskbar(m_taskbarMaximum, m_taskbarMaximum);
    }
    m_view.SetRemainingText(ZeroTime);
    // The task's own report decides the file; the job's final report only moves on.
    if (info.TaskIndex >= 0 && m_current && m_current->outcome == FileOutcome::Pending) {
        if (m_cancelled) {
            FinishOutput(true);
            m_current->outcome = FileOutcome::Skipped;
        } else {
            if (info.Exception)
                AddLog(info.ExceptionMsg, LogColor::Red);
            const QString output = m_finalOutput;
            if (FinishOutput(info.Exception)) {
                m_current->outcome = FileOutcome::Converted;
                m_current->output = output;
                AddLog(QStringLiteral("Success!"), LogColor::Green);
            } else {
                m_current->outcome = FileOutcome::Failed;
            }
        }
    }
    ArmProcess();
}

bool RunMachine::FinishOutput(bool failed) {
    if (m_writtenOutput.isEmpty())
        return false;
    const QString written = m_writtenOutput;
    const QString finalOutput = m_finalOutput;
    m_writtenOutput.clear();
    m_finalOutput.clear();
    if (failed) {
        if (m_outputExisted || !m_cancelled)
            QFile::remove(written); // a temporary, or a broken file of our own making
        // A stopped fresh output stays as far as it got.
        return false;
    }
    const QFileInfo result(written);
    if (!result.exists() || result.size() <= 0) {
        QFile::remove(written);
        AddLog(QStringLiteral("Output file is missing or empty: ") + finalOutput, LogColor::Red);
        m_view.ErrorBeep();
        return false;
    }
    if (m_outputExisted) {
        // rename() replaces the old file in one step: there is no moment without either.
        if (std::rename(QFile::encodeName(written).constData(),
                        QFile::encodeName(finalOutput).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(written);
            AddLog(QStringLiteral("Cannot replace ") + finalOutput + QStringLiteral(": ") + reason,
                   LogColor::Red);
            m_view.ErrorBeep();
            return false;
        }
    }
    return true;
}

void RunMachine::ArmProcess() {
    if (!tmr_Process.isActive())
        tmr_Process.start();
}

void RunMachine::LogSummary() {
    const RunTally tally = Tally();
    AddLog(SummaryText(tally), SummaryColor(tally));
    m_view.SetCaption(SummaryText(tally));
}

void RunMachine::tmr_ProcessTimer() {
    tmr_Process.stop();
    m_current = nullptr;
    if (m_cancelled) {
        if (m_settings.kind == RunKind::Audio)
            AddLog(QString(), LogColor::Black);
        LogSummary();
        AddLog(QStringLiteral("Done."), LogColor::Blue);
        if (m_settings.kind == RunKind::Video)
            m_view.SetSizeText(QString());
        m_view.SetFileLabel(QStringLiteral("Done."));
        tmr_Elapsed.stop();
        m_view.SetRemainingText(ZeroTime);
        if (m_settings.kind == RunKind::Video)
            m_view.HideStopAndPause();
        else
            m_view.EnableStopAndPause(false);
        m_view.EnableClose(true);
        m_view.Beep();
        m_ended = true;
        m_view.RunOver(Tally());
        return;
    }
    ++RowIndex;
    if (FileCount() == 1)
        SetTaskbar(0, 100);
    else
        SetTaskbar(RowIndex, FileCount());
    m_view.EnableStopAndPause(false);
    ProcessItem(RowIndex);
}

void RunMachine::EndRun() {
    m_current = nullptr;
    AddLog(QString(), LogColor::Black);
    SetTaskbar(m_taskbarMaximum, m_taskbarMaximum);
    LogSummary();
    AddLog(QStringLiteral("Done."), LogColor::Blue);
    m_view.SetFileLabel(QStringLiteral("Done."));
    tmr_Elapsed.stop();
    m_view.SetRemainingText(ZeroTime);
    m_view.EnableStopAndPause(false);
    m_view.EnableClose(true);
    m_view.Beep();
    m_ended = true;
    m_view.RunOver(Tally());
    if (m_settings.unattended)
        m_view.EndUnattended();
}

void RunMachine::tmr_ElapsedTimer() {
    ++FileSeconds;
    ++RunSeconds;
    m_view.SetElapsedText(ClockText(RunSeconds));
    if (FileSeconds <= EstimateAfterSeconds)
        return;
    if (LastCurrent < 1 || LastTotal <= 0) {
        m_view.SetRemainingText(QStringLiteral("N/A"));
        return;
    }
    const double remaining = static_cast<double>(LastTotal) / static_cast<double>(LastCurrent) *
                                 static_cast<double>(FileSeconds) -
                             static_cast<double>(FileSeconds);
    m_view.SetRemainingText(ClockText(static_cast<qint64>(std::max(0.0, remaining))));
}

void RunMachine::btn_PauseClick() {
    if (!m_paused) {
        m_paused = true;
        m_view.SetPauseCaption(QStringLiteral("Resume"));
        AddLog(QStringLiteral("Paused!"), LogColor::Maroon);
        tmr_Elapsed.stop();
        m_encoder.Pause();
    } else {
        m_paused = false;
        m_view.SetPauseCaption(QStringLiteral("Pause"));
        AddLog(QStringLiteral("Resumed!"), LogColor::Maroon);
        tmr_Elapsed.start();
        m_encoder.Resume();
    }
}

void RunMachine::btn_StopClick() {
    m_view.EnableStopAndPause(false);
    m_cancelled = true;
    AddLog(QStringLiteral("Cancelled by user!"), LogColor::Red);
    m_view.ErrorBeep();
    m_encoder.Stop(true);
}
