/*
 * Drives a conversion run over a list of files. Each slot pairs one encoder with the index of the
 * file it converts, and -1 marks an idle slot. Begin starts the timers. The start timer runs
 * LoadAndStart, which loads the AV library and the optional preparation and then hands files to
 * idle slots from the queue. Each encoder's progress and terminate signals update the shared
 * records and progress of the slot the signal belongs to. ArmProcess schedules TakeUpNextFiles,
 * which fills freed slots or ends the run, with the cancelled, paused and ended flags deciding
 * which.
 */
#include "jobs/RunMachine.h"

#include "common/FileDates.h"
#include "jobs/EncoderPriority.h"
#include "jobs/LoudnessStep.h"
#include "jobs/RunTexts.h"
#include "jobs/TrackPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The run gets this many elapsed-timer ticks before the remaining time is estimated.
constexpr qint64 EstimateAfterSeconds = 5;
// Each encoder converts one file at a time.
constexpr int TasksPerEncoder = 1;

// Shown as the remaining time until ShowRemaining has enough run seconds to estimate.
const QString Calculation = QStringLiteral("calculation...");
// Shown as the remaining time once the run has ended, whether it was stopped or finished.
const QString ZeroTime = QStringLiteral("00:00:00");
} // namespace

// Builds one Pending record per file in list order and gives their durations to the progress. The
// log and queue are built on m_records, which is filled in the body. Slots number at most the
// number of encoders, and fewer when there are fewer files: 3 encoders with 2 files give 2 slots,
// and 3 encoders with 0 files give 1 slot.
RunMachine::RunMachine(const std::vector<MediaEncoder*>& encoders, MediaDecoder& decoder,
                       RunView& view, std::vector<RunFile> files, RunSettings settings,
                       QObject* parent)
    : QObject(parent), m_decoder(decoder), m_view(view), m_settings(std::move(settings)),
      m_placement(decoder, m_settings.outputPath, m_settings.extension),
      m_log(m_records,
            [this](const LogLine& line) { m_view.AddLog(line.text, line.color, line.bold); }),
      m_queue(m_records, m_progress) {
    // Outputs are made distinct before the records take the files; m_outputsGiven carries over to
    // files added later through AddFiles.
    GiveDistinctOutputs(files, m_outputsGiven, m_settings.outputPath, m_settings.extension);
    std::vector<qint64> lengths;
    m_records.reserve(files.size());
    for (RunFile& file : files) {
        lengths.push_back(file.duration);
        m_records.push_back({std::move(file), FileOutcome::Pending, QString(), {}});
    }
    // Assigned after the loop because the durations are gathered there.
    m_progress = RunProgress(std::move(lengths));
    const std::size_t atOnce =
        std::max<std::size_t>(1, std::min(encoders.size(), m_records.size()));
    m_slots.resize(std::min(atOnce, encoders.size()));
    m_log.SetHoldBlocks(Parallel());
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot* slot = &m_slots[i]; // the vector keeps its size from here on
        slot->encoder = encoders[i];
        // The lambdas hold raw pointers into m_slots, so each signal reaches the slot of its own
        // encoder; resizing the vector afterwards would leave them dangling.
        connect(slot->encoder, &MediaEncoder::OnProgress, this,
                [this, slot](const TProgressInfo& info) { FFEncoderProgress(*slot, info); });
        connect(slot->encoder, &MediaEncoder::OnTerminate, this,
                [this, slot](const TTerminateInfo& info) { FFEncoderTerminate(*slot, info); });
    }
    // LoadAndStart, Tick and TakeUpNextFiles run only from these timers' timeouts, so handing out
    // files happens in a later event rather than inside the handler that freed a slot.
    m_startTimer.setInterval(StartDelayMs);
    m_elapsedTimer.setInterval(ElapsedIntervalMs);
    m_processTimer.setInterval(ProcessDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &RunMachine::LoadAndStart);
    connect(&m_elapsedTimer, &QTimer::timeout, this, &RunMachine::Tick);
    connect(&m_processTimer, &QTimer::timeout, this, &RunMachine::TakeUpNextFiles);
}

// Dropped files count in the tally without having records.
RunTally RunMachine::Tally() const {
    return TallyOf(m_records, static_cast<int>(m_settings.dropped.size()));
}

// Only Converted records, in list order; a record's output is set in FFEncoderTerminate just
// before it is marked Converted.
QStringList RunMachine::ConvertedOutputs() const {
    QStringList outputs;
    for (const FileRecord& record : m_records)
        if (record.outcome == FileOutcome::Converted)
            outputs.append(record.output);
    return outputs;
}

// A slot is busy while its file index is 0 or above.
bool RunMachine::AnyBusy() const {
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const Slot& slot) { return slot.file >= 0; });
}

// Every outcome except Pending counts as ended, whether converted, skipped, failed or stopped.
int RunMachine::EndedCount() const {
    return static_cast<int>(
        std::count_if(m_records.begin(), m_records.end(), [](const FileRecord& record) {
            return record.outcome != FileOutcome::Pending;
        }));
}

void RunMachine::AddLog(const QString& text, LogColor color, bool bold) {
    m_log.AddRunLine(text, color, bold);
}

void RunMachine::AddFileLog(int file, const QString& text, LogColor color, bool bold) {
    m_log.AddFileLine(file, text, color, bold);
}

// Remembered so later calls can scale to the same maximum: EndRun at 80% on a taskbar of 10 files
// sets 8 of 10.
void RunMachine::SetTaskbar(int position, int maximum) {
    m_taskbarPosition = position;
    m_taskbarMaximum = maximum;
    m_view.SetTaskbarProgress(position, maximum);
}

// Only parallel runs use this combined view; runs one at a time update the bar and labels from
// FFEncoderProgress and ProcessItem.
void RunMachine::ShowRun() {
    if (!Parallel())
        return;
    m_view.SetCaption(QStringLiteral("Saving... [%1/%2 done]").arg(EndedCount()).arg(FileCount()));
    // A negative percent leaves the bar, the text and the taskbar as they were.
    const int percent = m_progress.Percent();
    if (percent >= 0) {
        m_view.SetBarPosition(percent);
        m_view.SetPercentText(QString::number(percent) + QLatin1Char('%'));
        SetTaskbar(percent, 100);
    }
    std::vector<const Slot*> busy;
    // The size shown is the bytes of finished outputs plus each busy encoder's last reported size:
    // 40 MB done plus 5 and 7 MB under way shows 52 MB.
    qint64 written = m_writtenBytes;
    for (const Slot& slot : m_slots) {
        if (slot.file < 0)
            continue;
        busy.push_back(&slot);
        written += slot.size;
    }
    // Sorted by file index so the running list keeps list order, whichever slot holds which file.
    std::sort(busy.begin(), busy.end(),
              [](const Slot* a, const Slot* b) { return a->file < b->file; });
    QList<RunningFile> running;
    for (const Slot* slot : busy)
        running.append({m_records[static_cast<std::size_t>(slot->file)].file.caption,
                        m_progress.FilePercent(slot->file), slot->file});
    m_view.SetRunningFiles(running);
    m_view.SetFileLabel(running.size() == 1
                            ? QStringLiteral("Saving 1 file...")
                            : QStringLiteral("Saving %1 files at once...").arg(running.size()));
    m_view.SetSizeText(OutputSizeText(written));
}

// Resets the run clock and the cancel flag; the real start happens in LoadAndStart once the start
// timer fires.
void RunMachine::Begin() {
    if (Parallel())
        ShowRun();
    else
        m_view.SetCaption(QStringLiteral("Saving... [1/%1]").arg(FileCount()));
    m_view.SetRemainingText(Calculation);
    m_runSeconds = 0;
    m_cancelled = false;
    if (!m_settings.outputPath.isEmpty() && !QFileInfo::exists(m_settings.outputPath))
        QDir().mkpath(m_settings.outputPath); // a failure shows in the jobs that follow
    m_elapsedTimer.start();
    m_startTimer.start();
}

void RunMachine::LoadAndStart() {
    // The start timer repeats unless it is stopped, so stopping it first makes LoadAndStart run
    // once per Begin.
    m_startTimer.stop();
    m_view.SetTaskbarVisible(true);
    // Only a single file or a parallel run shows a percent on the taskbar; a serial run of several
    // files sets it per file in TakeUpNextFiles.
    if (FileCount() == 1 || Parallel())
        SetTaskbar(0, 100);
    for (const QString& line : m_openingLines)
        AddLog(line, LogColor::Blue);
    for (const DroppedFile& dropped : m_settings.dropped)
        AddLog(DroppedFileLine(dropped), LogColor::Red);
    AddLog(QStringLiteral("Loading AV components..."), LogColor::Black);
    // Only the first slot's encoder is asked to load the AV library, and only when it reports the
    // library as not yet loaded.
    MediaEncoder& loader = *m_slots.front().encoder;
    if (!loader.AVLibLoaded()) {
        if (!loader.LoadAVLib(m_settings.programFolder)) {
            AddLog(loader.LastErrMsg(), LogColor::Red);
            EndUnstarted();
            return;
        }
        AddLog(QStringLiteral("Success!"), LogColor::Green);
    }
    // Without a preparation step the files start at once; with one, its callback starts or
    // abandons the run once Prepare reports.
    if (!m_preparation) {
        BeginFiles();
        return;
    }
    m_preparation->Prepare([this](const QString& text, LogColor color) { AddLog(text, color); },
                           [this](bool ok) {
                               // The callback may arrive after Stop or after the run has ended,
                               // and then does nothing.
                               if (m_cancelled || m_ended)
                                   return;
                               if (ok)
                                   BeginFiles();
                               else
                                   EndUnstarted();
                           });
}

// Used when the run cannot start. With a user present, m_ended stays false and no file is handed
// out.
void RunMachine::EndUnstarted() {
    m_view.ErrorBeep();
    if (m_settings.unattended) {
        // Nobody is there to close the window: end as a finished run would.
        m_elapsedTimer.stop();
        m_ended = true;
        m_view.EndUnattended();
    }
}

// m_started lets ListChanged arm the process timer from here on. If nothing could be handed out,
// or every file ended at once, the run ends right away.
void RunMachine::BeginFiles() {
    m_started = true;
    m_view.EnableClose(false);
    TakeUpFiles();
    if (NothingLeft())
        EndRun();
}

// Each term holds the end back: a pending process timer, m_endHeld or an open overwrite question
// may still lead to a file starting.
bool RunMachine::NothingLeft() const {
    return !AnyBusy() && m_queue.AllTakenUp() && !m_processTimer.isActive() && !m_endHeld &&
           m_askingFile < 0;
}

QString RunMachine::OutputPathFor(int index) const {
    return m_placement.OutputPathFor(m_records[static_cast<std::size_t>(index)].file);
}

bool RunMachine::OutputTaken(int index) const {
    // By where the files really are: "dir/a.avi" and "link-to-dir/a.mkv" write one output.
    const QString output = ResolvedPath(OutputPathFor(index));
    // Only busy slots with a final output count; StartTask sets it before loading the source, so a
    // file being loaded already claims its output.
    return std::any_of(m_slots.begin(), m_slots.end(), [&output](const Slot& slot) {
        return slot.file >= 0 && !slot.output.finalOutput.isEmpty() &&
               ResolvedPath(slot.output.finalOutput) == output;
    });
}

// The preparation is told after every hand-out round, also when no file was handed out.
void RunMachine::TakeUpFiles() {
    HandOutFiles();
    if (m_preparation)
        m_preparation->FilesHandedOut();
}

void RunMachine::HandOutFiles() {
    for (Slot& slot : m_slots) {
        // Checked on every pass, because ProcessItem may open a question whose event loop lets
        // Stop, Pause or another question happen meanwhile.
        if (m_queue.AllTakenUp() || m_cancelled || m_paused || m_askingFile >= 0)
            return;
        if (slot.file >= 0)
            continue;
        // Two files of the list with one output (a.avi and a.mp4 into MKV) must not write
        // it at the same time: the later one waits, and then finds it as one at a time would.
        if (OutputTaken(m_queue.Next()))
            return;
        // TakeUp removes the file from the queue before ProcessItem, so a file that is skipped at
        // once is not handed out again.
        ProcessItem(m_queue.TakeUp(), slot);
    }
}

// Decides for one file whether to convert, overwrite or skip. A missing source or a kept existing
// output ends the file as Skipped without using the slot, and ArmProcess lets a later round fill
// that slot.
void RunMachine::ProcessItem(int index, Slot& slot) {
    if (!Parallel())
        m_view.SetCaption(QStringLiteral("Saving... [%1/%2]").arg(index + 1).arg(FileCount()));

    FileRecord& record = m_records[static_cast<std::size_t>(index)];
    const RunFile& file = record.file;
    AddFileLog(index, QString(), LogColor::Black);
    if (!Parallel())
        m_view.SetFileLabel(file.caption);
    AddFileLog(index, QStringLiteral("File #%1").arg(index + 1), LogColor::Black, true);
    AddFileLog(index, file.path, LogColor::Black);
    if (!QFileInfo::exists(file.path)) {
        // Gone since it was listed.
        AddFileLog(index, QStringLiteral("Source file not found."), LogColor::Red);
        AddFileLog(index, QStringLiteral("Skipped!"), LogColor::Red);
        EndFile(index, FileOutcome::Skipped);
        ArmProcess();
        return;
    }

    const QString output = OutputPathFor(index);
    if (!QFileInfo::exists(output)) {
        StartTask(slot, index, output, false);
        return;
    }
    const bool overwrite =
        MayOverwrite(index, output, OutputPlacement::IsSameFile(output, file.path));
    // Skip may have been pressed for this file while its question was open; std::exchange reads
    // and clears the flag so it never carries over to the next file.
    const bool skipAsked = std::exchange(m_skipAsked, false);
    if (overwrite && !skipAsked) {
        StartTask(slot, index, output, true);
    } else {
        if (m_settings.unattended)
            AddFileLog(index,
                       QStringLiteral("The output ") + output +
                           QStringLiteral(" exists already and is kept: ") +
                           m_settings.keptOutputReason + QLatin1Char('.'),
                       LogColor::Red);
        AddFileLog(index, QStringLiteral("Skipped!"), LogColor::Red);
        EndFile(index, FileOutcome::Skipped);
        ArmProcess();
    }
}

// isSource means the output is the source file itself. In unattended mode a source is never
// replaced, and other outputs are replaced only when a mayReplace callback exists and agrees.
bool RunMachine::MayOverwrite(int index, const QString& output, bool isSource) {
    // In unattended mode nobody can answer: the answer that loses nothing is No.
    if (m_settings.unattended)
        return !isSource && m_settings.mayReplace &&
               m_settings.mayReplace(output, m_records[static_cast<std::size_t>(index)].file.path);
    // Separate remembered answers for replacing sources and for overwriting other outputs, so "to
    // all" for one never answers the other.
    std::optional<bool>& toAll = isSource ? m_replaceSourceAll : m_overwriteAll;
    if (toAll)
        return *toAll;

    // "Yes to all" and "No to all" only when the same question is about to come again.
    int alike = 0;
    // Counts existing outputs of the same kind from this file on, stopping at 2. This file plus
    // one later alike gives 2 and offers the "to all" buttons; this file alone gives 1.
    for (int i = index; i < FileCount() && alike < 2; ++i) {
        const QString later = OutputPathFor(i);
        if (QFileInfo::exists(later) &&
            OutputPlacement::IsSameFile(later, m_records[static_cast<std::size_t>(i)].file.path) ==
                isSource)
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

    // The clock stands still while the question waits, unless other files go on converting.
    const bool clockStops = !AnyBusy();
    if (clockStops)
        m_elapsedTimer.stop();
    // The question may wait in an event loop of its own, where files that end must not
    // start the next ones behind its back: one question at a time, before its file starts.
    m_askingFile = index;
    const MessageBoxes::Answer answer = m_view.AskOverwrite(question);
    m_askingFile = -1;
    if (clockStops)
        m_elapsedTimer.start();
    if (Parallel())
        ArmProcess(); // encoders that fell idle meanwhile
    // A No answer leaves the output as it is, and so does any answer not listed here.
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

// Records the outcome, releases log lines that became ready, refreshes the parallel view and
// notifies listeners; freeing the slot is left to the callers.
void RunMachine::EndFile(int index, FileOutcome outcome) {
    FileRecord& record = m_records[static_cast<std::size_t>(index)];
    record.outcome = outcome;
    // A stopped file did not get to its end.
    if (!m_cancelled)
        m_progress.SetEnded(index, outcome == FileOutcome::Converted);
    m_log.ReleaseReady();
    ShowRun();
    Q_EMIT FilesChanged();
}

bool RunMachine::Running(int index) const {
    // Not once its task has reported its end, though the job's last report is still to come.
    return index >= 0 && index < FileCount() &&
           m_records[static_cast<std::size_t>(index)].outcome == FileOutcome::Pending &&
           std::any_of(m_slots.begin(), m_slots.end(),
                       [index](const Slot& slot) { return slot.file == index; });
}

// A skip through Skip stops the encoder just as Stop does; the slot's skipping flag is what tells
// the two apart.
void RunMachine::EndStoppedFile(const Slot& slot, int index) {
    AddFileLog(index,
               slot.skipping ? QStringLiteral("Skipped!") : QStringLiteral("Stopped by user."),
               LogColor::Red);
    EndFile(index, slot.skipping ? FileOutcome::Skipped : FileOutcome::Stopped);
}

void RunMachine::FailFile(Slot& slot) {
    const int index = slot.file;
    // The slot is freed before EndFile, so the view refreshed there no longer counts it as busy.
    slot.file = -1;
    slot.output = OutputJob();
    EndFile(index, FileOutcome::Failed);
    m_view.ErrorBeep();
    ArmProcess();
}

// Claims the slot, opens the source to read its streams and duration and closes it again, then
// adds an encoder task with the planned track arguments and a prepared output job before starting.
// Each step that fails ends the file as Failed through FailFile, which frees the slot.
void RunMachine::StartTask(Slot& slot, int index, const QString& output, bool replacing) {
    const QString source = m_records[static_cast<std::size_t>(index)].file.path;
    slot.file = index;
    slot.output = OutputJob();
    slot.output.finalOutput = output; // taken from here on, even before the job starts
    // Per-file slot state is reset here, since the slot may have served other files before.
    slot.sourceDuration = 0;
    slot.size = 0;
    slot.withoutSubtitles.clear();
    slot.subtitlesRefused.clear();
    slot.secondTry = false;
    slot.skipping = false;
    Q_EMIT FilesChanged();
    if (!Parallel())
        m_view.SetBarPosition(0);

    if (!m_decoder.LoadFile(source)) {
        AddFileLog(index, QStringLiteral("Loading file... Error! ") + m_decoder.LastErrMsg(),
                   LogColor::Red);
        FailFile(slot);
        return;
    }
    const TFileStreamInfo sourceInfo = m_decoder.FileStreamInfo();
    const qint64 duration = sourceInfo.Duration;
    const MediaFacts sourceFacts = FactsOfOpenFile(m_decoder);
    // Audio runs keep the source duration for progress, with -1 when the decoder gives
    // NoTimeValue; other runs take the total from each progress report.
    if (m_settings.kind == RunKind::Audio)
        slot.sourceDuration = duration == NoTimeValue ? -1 : duration;
    m_progress.SetExpected(index, duration);
    m_decoder.CloseFile();
    AddFileLog(index, QStringLiteral("Loading file... OK"), LogColor::Green);
    if (m_settings.kind == RunKind::Audio && !sourceFacts.hasAudio) {
        // ffmpeg would refuse it with words of its own that differ by format.
        AddFileLog(index, QStringLiteral("No audio stream to extract"), LogColor::Red);
        FailFile(slot);
        return;
    }
    m_view.EnableStopAndPause(true);

    MediaEncoder& encoder = *slot.encoder;
    encoder.ClearTasks();
    TInputOptions input;
    input.FileName = source;
    DescribeSound(input, sourceInfo);
    const int task = encoder.AddTask(source, input);
    if (task < 0) {
        AddFileLog(index, QStringLiteral("Adding task... Error! ") + encoder.LastErrMsg(),
                   LogColor::Red);
        FailFile(slot);
        return;
    }
    AddFileLog(index, QStringLiteral("Adding task... OK"), LogColor::Green);
    // The file's own options win over the run's; an empty text means the file has none.
    const QString& fileOptions = m_records[static_cast<std::size_t>(index)].file.options;
    const QString& options = fileOptions.isEmpty() ? m_settings.options : fileOptions;
    AddFileLog(index, QStringLiteral("Parameters ") + options, LogColor::Grey);
    TrackRequest tracks;
    tracks.extension = QFileInfo(output).suffix();
    tracks.audioRun = m_settings.kind == RunKind::Audio;
    tracks.keepTracks = m_settings.keepTracks;
    tracks.typed = m_settings.typedOptions;
    tracks.options = options;
    tracks.source = sourceInfo;
    const TrackPlan plan = PlanTracks(tracks);
    for (const QString& line : plan.leftOut)
        AddFileLog(index, line, LogColor::Black);
    TOutputOptions outputOptions;
    outputOptions.Options = options;
    outputOptions.ExtraArguments = plan.arguments;
    slot.options = options;
    slot.withoutSubtitles = plan.withoutSubtitles;
    slot.subtitlesRefused = plan.subtitlesRefused;
    // Prepared on a copy and stored in the slot only once SetOutput has accepted it.
    OutputJob job = slot.output;
    job.replacing = replacing;
    job.source = m_settings.sourceMustStay ? source : QString();
    job.expected = ExpectedOutput(sourceFacts, m_settings.kind == RunKind::Audio, options);
    m_placement.Prepare(job);
    if (encoder.SetOutput(task, job.written, outputOptions) < 0) {
        encoder.RemoveTask(task);
        AddFileLog(index, QStringLiteral("Applying parameters... Error! ") + encoder.LastErrMsg(),
                   LogColor::Red);
        FailFile(slot);
        return;
    }
    slot.output = job;
    AddFileLog(index, QStringLiteral("Applying parameters... OK"), LogColor::Green);
    AddFileLog(index, QStringLiteral("Processing file..."), LogColor::Green);
    if (!Parallel())
        m_view.SetFileLabel(QFileInfo(output).fileName());
    AddFileLog(index, output, LogColor::Black);

    ApplyPriority(encoder, m_settings.priorityPosition);
    encoder.Start(TasksPerEncoder);
    ShowRun();
}

void RunMachine::FFEncoderProgress(Slot& slot, const TProgressInfo& info) {
    // A progress report for an idle slot is ignored.
    if (slot.file < 0)
        return;
    const qint64 total =
        m_settings.kind == RunKind::Audio ? slot.sourceDuration : info.TotalDuration;
    const qint64 current = info.CurrentDuration;
    m_progress.SetExpected(slot.file, total);
    m_progress.SetReached(slot.file, current);
    slot.size = info.CurrentSize;
    if (Parallel()) {
        ShowRun();
        return;
    }
    // 30 s reached of 120 s expected shows 25%. At or past the total, or with no total, the bar
    // stays where it is.
    if (total > 0 && current < total) {
        const int percent = static_cast<int>(current * 100 / total);
        m_view.SetBarPosition(percent);
        m_view.SetPercentText(QString::number(percent) + QLatin1Char('%'));
        // Only a one-file run follows the file's percent on the taskbar; otherwise the taskbar
        // counts files.
        if (FileCount() == 1)
            SetTaskbar(percent, m_taskbarMaximum);
    }
    m_view.SetSizeText(OutputSizeText(info.CurrentSize));
}

// The encoder reports twice. The task's report (TaskIndex 0 or above) decides the outcome, and the
// job's report (TaskIndex below 0) frees the slot. During a retry the first job's end is ignored,
// and the second task's report clears secondTry.
void RunMachine::FFEncoderTerminate(Slot& slot, const TTerminateInfo& info) {
    const int index = slot.file;
    FileRecord* record = index >= 0 ? &m_records[static_cast<std::size_t>(index)] : nullptr;
    // Only a file still Pending gets an outcome here, so a later report for an ended file only
    // moves on.
    const bool undecided = record && record->outcome == FileOutcome::Pending;
    if (info.TaskIndex < 0 && slot.secondTry)
        return; // the end of the first try's job; the second try reports on its own
    if (info.TaskIndex >= 0)
        slot.secondTry = false;
    if (info.TaskIndex < 0) {
        // The job is over: the encoder may take the next file.
        if (undecided) {
            // A job that ended without a word about its task did not convert the file.
            FinishOutput(slot, true);
            if (m_cancelled || slot.skipping)
                EndStoppedFile(slot, index);
            else
                EndFile(index, FileOutcome::Failed);
        }
        slot.file = -1;
        slot.output = OutputJob();
        ArmProcess();
        return;
    }
    // The task's own report decides the file; the job's final report only moves on.
    if (undecided) {
        // A stop ends the file as stopped unless the task still ran to its end, in which case it
        // is handled as a finished task.
        if (slot.skipping || (m_cancelled && !info.RanToEnd)) {
            FinishOutput(slot, true);
            EndStoppedFile(slot, index);
        } else {
            // A subtitle refusal starts a second try on the same slot and returns without ending
            // the file or arming the process timer.
            if (info.Exception && RetryWithoutSubtitles(slot, info.ExceptionMsg))
                return;
            if (info.Exception) {
                // The converter names the hidden file it wrote; the user knows the output.
                QString message = info.ExceptionMsg;
                if (!slot.output.written.isEmpty())
                    message.replace(slot.output.written, slot.output.finalOutput);
                AddFileLog(index, message, LogColor::Red);
            }
            const QString output = slot.output.finalOutput;
            // FinishOutput returns true only when the output was put in place; that result decides
            // between Converted and Failed, even without an exception.
            if (FinishOutput(slot, info.Exception)) {
                record->output = output;
                // Added to the run's written bytes while the slot's size is cleared, so ShowRun
                // does not count the file twice.
                m_writtenBytes += QFileInfo(output).size();
                slot.size = 0;
                for (const QString& note : info.Notes)
                    AddFileLog(index, note, LogColor::Black);
                if (record->file.copiesAudio)
                    AddFileLog(index, QStringLiteral("Copied without re-encoding"),
                               LogColor::Green);
                AddFileLog(index, QStringLiteral("Success!"), LogColor::Green);
                // Only a file converted to its end fills the bar; a stopped or failed one
                // leaves it where it got.
                if (!Parallel()) {
                    m_view.SetBarPosition(100);
                    m_view.SetPercentText(QStringLiteral("100%"));
                    SetTaskbar(m_taskbarMaximum, m_taskbarMaximum);
                }
                EndFile(index, FileOutcome::Converted);
            } else {
                EndFile(index, FileOutcome::Failed);
            }
        }
    }
    ArmProcess();
}

// Ends an output job once. A failed job's output is either kept (stopped run, keepStoppedOutputs
// set, not replacing) or discarded. A good one is put in place, and gets the source's date when
// keepDates is set. An empty written path means there is nothing to finish and gives false.
bool RunMachine::FinishOutput(Slot& slot, bool failed) {
    if (slot.output.written.isEmpty())
        return false;
    OutputJob job = slot.output;
    slot.output.written.clear(); // finished once
    // Read before the output may replace its source.
    const std::optional<timespec> sourceDate =
        m_settings.keepDates && !failed
            ? ModificationTime(m_records[static_cast<std::size_t>(slot.file)].file.path)
            : std::nullopt;
    if (failed) {
        // What a skipped file got to is not wanted; a stopped run's may be.
        if (m_cancelled && !slot.skipping && !job.replacing && m_settings.keepStoppedOutputs) {
            const QString line = m_placement.KeepStopped(job);
            if (!line.isEmpty())
                AddFileLog(slot.file, line, LogColor::Red);
        } else {
            m_placement.Discard(job);
        }
        return false;
    }
    // A reason text means the output could not be put in place, and the file then fails.
    if (const std::optional<QString> reason = m_placement.PutInPlace(job)) {
        AddFileLog(slot.file, *reason, LogColor::Red);
        m_view.ErrorBeep();
        return false;
    }
    // The output is whole and in place; a date it cannot take costs it nothing.
    if (sourceDate) {
        if (const std::optional<QString> reason = SetModificationTime(job.finalOutput, *sourceDate))
            AddFileLog(slot.file,
                       QStringLiteral("Cannot give the output the source's date: ") + *reason,
                       LogColor::Maroon);
    }
    return true;
}

// Tries once more only when the plan gave a fallback argument list and the error matches a refusal
// text. withoutSubtitles is emptied first, so a second refusal ends the file.
bool RunMachine::RetryWithoutSubtitles(Slot& slot, const QString& message) {
    // Matched as substrings: "Subtitle" and "subtitle" both contain "ubtitle".
    static const QRegularExpression refusal(QStringLiteral(
        "ubtitle|Could not find tag for codec|not currently supported in container"));
    if (slot.withoutSubtitles.isEmpty() || !refusal.match(message).hasMatch())
        return false;
    const int index = slot.file;
    const QStringList arguments = std::exchange(slot.withoutSubtitles, {});
    // The first try's partial output is discarded, and a fresh written path is prepared from the
    // same job.
    m_placement.Discard(slot.output);
    OutputJob job = slot.output;
    m_placement.Prepare(job);
    slot.output = job;
    const QString& source = m_records[static_cast<std::size_t>(index)].file.path;
    MediaEncoder& encoder = *slot.encoder;
    encoder.ClearTasks();
    TInputOptions input;
    input.FileName = source;
    const int task = encoder.AddTask(source, input);
    TOutputOptions outputOptions;
    outputOptions.Options = slot.options;
    outputOptions.ExtraArguments = arguments;
    // Returning false lets the caller end the file as failed; FinishOutput then handles the
    // freshly prepared output as a failed one.
    if (task < 0 || encoder.SetOutput(task, job.written, outputOptions) < 0)
        return false;
    for (const QString& line : slot.subtitlesRefused)
        AddFileLog(index, line, LogColor::Black);
    slot.secondTry = true;
    slot.size = 0;
    encoder.Start(TasksPerEncoder);
    return true;
}

// Does nothing after the end or while a hand-out is already pending, so many reports arriving
// together lead to one TakeUpNextFiles.
void RunMachine::ArmProcess() {
    if (!m_ended && !m_processTimer.isActive())
        m_processTimer.start();
}

void RunMachine::LogSummary() {
    const RunTally tally = Tally();
    AddLog(SummaryText(tally), SummaryColor(tally));
    m_view.SetCaption(SummaryText(tally));
}

void RunMachine::TakeUpNextFiles() {
    // Stopped at once, so each arming gives one run of this method.
    m_processTimer.stop();
    if (m_ended)
        return;
    if (m_cancelled) {
        // Every stopped job reports its end before the run ends.
        if (!AnyBusy())
            EndStopped();
        return;
    }
    if (!Parallel()) {
        if (AnyBusy())
            return; // the job's final report comes yet, and moves on
        // A serial run of several files counts files on the taskbar: with the next file at index 3
        // of 10, it shows 3 of 10.
        if (FileCount() == 1)
            SetTaskbar(0, 100);
        else
            SetTaskbar(m_queue.Next(), FileCount());
        // Paused between files (the file under way was skipped), Resume stays at hand.
        if (!m_paused)
            m_view.EnableStopAndPause(false);
    }
    TakeUpFiles();
    if (NothingLeft())
        EndRun();
}

void RunMachine::ShowElapsed() {
    m_view.SetElapsedText(ClockText(m_runSeconds));
}

// Ends a run after Stop. Held log lines are released first so the summary comes last. Unlike
// EndRun, it leaves the bar where it was and does not end an unattended run.
void RunMachine::EndStopped() {
    m_log.ReleaseAll();
    if (m_settings.kind == RunKind::Audio)
        AddLog(QString(), LogColor::Black);
    LogSummary();
    AddLog(QStringLiteral("Done."), LogColor::Blue);
    if (m_settings.kind == RunKind::Video)
        m_view.SetSizeText(QString());
    m_view.SetFileLabel(QStringLiteral("Done."));
    if (Parallel())
        m_view.SetRunningFiles({});
    m_elapsedTimer.stop();
    ShowElapsed();
    m_view.SetRemainingText(ZeroTime);
    if (m_settings.kind == RunKind::Video)
        m_view.HideStopAndPause();
    else
        m_view.EnableStopAndPause(false);
    m_view.EnableClose(true);
    m_view.Beep();
    m_ended = true;
    Q_EMIT Over();
    m_view.RunOver(Tally());
}

// The normal end once NothingLeft holds. Held log lines are released before the summary so that it
// stays last.
void RunMachine::EndRun() {
    m_log.ReleaseAll();
    AddLog(QString(), LogColor::Black);
    if (Parallel())
        m_view.SetRunningFiles({});
    // The share of the work that was done: failed and skipped files were not.
    const int percent = m_progress.FinalPercent();
    if (percent >= 0) {
        m_view.SetBarPosition(percent);
        m_view.SetPercentText(QString::number(percent) + QLatin1Char('%'));
        SetTaskbar(m_taskbarMaximum * percent / 100, m_taskbarMaximum);
    }
    LogSummary();
    AddLog(QStringLiteral("Done."), LogColor::Blue);
    m_view.SetFileLabel(QStringLiteral("Done."));
    m_elapsedTimer.stop();
    // A run shorter than the clock's first tick has still taken its time.
    ShowElapsed();
    m_view.SetRemainingText(ZeroTime);
    m_view.EnableStopAndPause(false);
    m_view.EnableClose(true);
    m_view.Beep();
    m_ended = true;
    Q_EMIT Over();
    m_view.RunOver(Tally());
    if (m_settings.unattended)
        m_view.EndUnattended();
}

void RunMachine::Tick() {
    // Each tick adds one to m_runSeconds and refreshes both clocks.
    ++m_runSeconds;
    ShowElapsed();
    ShowRemaining();
}

void RunMachine::ShowRemaining() {
    // With EstimateAfterSeconds at 5, the sixth tick shows the first estimate.
    if (m_runSeconds <= EstimateAfterSeconds)
        return;
    // The whole run, not only the files under way: what is left of every file at the pace
    // the run has kept so far.
    const std::optional<qint64> remaining = m_progress.RemainingSeconds(m_runSeconds);
    // Shows N/A when the progress gives no estimate.
    m_view.SetRemainingText(remaining ? ClockText(*remaining) : QStringLiteral("N/A"));
}

// Pausing stops the clock and each busy encoder; HandOutFiles hands nothing out while m_paused is
// set.
void RunMachine::PauseOrResume() {
    if (!m_paused) {
        m_paused = true;
        m_view.SetPauseCaption(QStringLiteral("Resume"));
        AddLog(QStringLiteral("Paused!"), LogColor::Maroon);
        m_elapsedTimer.stop();
        for (Slot& slot : m_slots)
            if (slot.file >= 0)
                slot.encoder->Pause();
    } else {
        m_paused = false;
        m_view.SetPauseCaption(QStringLiteral("Pause"));
        AddLog(QStringLiteral("Resumed!"), LogColor::Maroon);
        m_elapsedTimer.start();
        for (Slot& slot : m_slots)
            if (slot.file >= 0)
                slot.encoder->Resume();
        ArmProcess(); // files that ended just before the pause left encoders idle
    }
}

// Only sets the flag and stops busy encoders. Each stopped job's report frees its slot and arms
// the process timer, and TakeUpNextFiles ends the run once no slot is busy.
void RunMachine::Stop() {
    m_view.EnableStopAndPause(false);
    m_cancelled = true;
    AddLog(QStringLiteral("Cancelled by user!"), LogColor::Red);
    m_view.ErrorBeep();
    for (Slot& slot : m_slots)
        if (slot.file >= 0)
            slot.encoder->Stop(true);
    // With no busy slot no report will come, so the hand-out is armed here instead.
    if (!AnyBusy())
        ArmProcess();
}

// Refused after the end or after a stop. New files get outputs distinct from all outputs given so
// far.
bool RunMachine::AddFiles(std::vector<RunFile> files) {
    if (m_ended || m_cancelled)
        return false;
    GiveDistinctOutputs(files, m_outputsGiven, m_settings.outputPath, m_settings.extension);
    m_queue.Add(std::move(files));
    return ListChanged(true);
}

// Refreshes the caption, the remaining time and listeners after the list changed; an unchanged
// list does nothing and gives false.
bool RunMachine::ListChanged(bool changed) {
    if (!changed)
        return false;
    const int running = m_slots.front().file;
    if (Parallel())
        ShowRun();
    else if (running >= 0)
        m_view.SetCaption(QStringLiteral("Saving... [%1/%2]").arg(running + 1).arg(FileCount()));
    ShowRemaining();
    Q_EMIT FilesChanged();
    // An idle encoder takes up an added file; a removed one may have waited for an output.
    if (m_started)
        ArmProcess();
    return true;
}

// For the file whose overwrite question is open, only marks the answer as a skip, which
// ProcessItem reads once the question returns. For a running file it stops the encoder, and the
// terminate report then ends the file as Skipped.
bool RunMachine::Skip(int index) {
    if (m_ended || m_cancelled)
        return false;
    if (index >= 0 && index == m_askingFile)
        return m_skipAsked = true;
    if (!Running(index))
        return false;
    for (Slot& slot : m_slots) {
        // std::exchange keeps a repeated Skip from stopping the encoder again.
        if (slot.file == index && !std::exchange(slot.skipping, true))
            slot.encoder->Stop(true);
    }
    return true;
}
