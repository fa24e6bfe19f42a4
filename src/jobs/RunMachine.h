#pragma once

#include "common/LogColor.h"
#include "common/MessageBoxes.h"
#include "jobs/OrderedLog.h"
#include "jobs/OutputPlacement.h"
#include "jobs/RunOutcome.h"
#include "jobs/RunProgress.h"
#include "jobs/RunQueue.h"
#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"
#include "platform/RunPreparation.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

// A file being converted while others are, as the window lists it.
struct RunningFile {
    QString name;
    int percent = -1; // -1 while its length is unknown
    int file = -1;    // its place in the run's list
};

// What the run asks of its window. The window only shows what the run decides.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void AddLog(const QString& text, LogColor color, bool bold) = 0;
    virtual void SetCaption(const QString& text) = 0;
    virtual void SetFileLabel(const QString& text) = 0;
    virtual void SetBarPosition(int percent) = 0;
    virtual void SetPercentText(const QString& text) = 0;
    virtual void SetSizeText(const QString& text) = 0;
    virtual void SetElapsedText(const QString& text) = 0;
    virtual void SetRemainingText(const QString& text) = 0;
    virtual void SetPauseCaption(const QString& text) = 0;
    virtual void EnableStopAndPause(bool enabled) = 0;
    virtual void HideStopAndPause() = 0;
    virtual void EnableClose(bool enabled) = 0;
    virtual MessageBoxes::Answer AskOverwrite(const MessageBoxes::Question& question) = 0;
    virtual void Beep() = 0;
    virtual void ErrorBeep() = 0;
    virtual void SetTaskbarVisible(bool visible) = 0;
    virtual void SetTaskbarProgress(int position, int maximum) = 0;
    // Only with several files at once: the files under way, in list order.
    virtual void SetRunningFiles(const QList<RunningFile>& files) = 0;
    // The run has ended, after its last file or after Stop; the summary is logged.
    virtual void RunOver(const RunTally& tally) = 0;
    // The run is over after its last file (not after Stop) in unattended mode: save the
    // log and end the program.
    virtual void EndUnattended() = 0;
};

enum class RunKind { Video, Audio };

struct RunSettings {
    RunKind kind = RunKind::Video;
    QString options;          // the converter option text
    QString extension;        // ".mp4"; empty removes the source's extension
    QString outputPath;       // empty, or a folder ending with '/'
    QString programFolder;    // where the converter is looked for
    int priorityPosition = 2; // "Idle", "Low", "Normal", "High"
    bool unattended = false;  // started with "x": nobody can answer a question
    // Named for this run but not added to the list; counted as skipped.
    QList<DroppedFile> dropped;
    bool typedOptions = false; // the text was typed: it chooses the streams itself
    bool keepTracks = false;   // every audio track and the subtitles the container holds
    bool keepDates = false;    // outputs get their source's modification time
    int loudness = 0; // the position of "Loudness:"; the run's encoders measure and correct
    // Unattended: existing outputs that may be replaced all the same (a watch's own outputs of
    // an earlier version of the same source). Others are never written over, and the file's
    // block says why with keptOutputReason.
    std::function<bool(const QString& output, const QString& source)> mayReplace;
    // A source removed while it converts fails its file (a watched folder's).
    bool sourceMustStay = false;
    QString keptOutputReason = QStringLiteral("nobody is there to answer the question");
    // A file cut short by Stop keeps what it wrote under the output's name when it plays; a
    // watch, which converts it again at its next start, keeps nothing of it.
    bool keepStoppedOutputs = true;
};

// One run over the listed files: one encoder job per file, taken up in list order, with
// progress, time estimates, pause, stop, overwrite questions and the log (OrderedLog). Given
// several encoders, that many files are converted at the same time. The list may change while
// the run goes (RunQueue): files added at its end, waiting ones taken out or moved, a running
// one skipped.
//
// Every output is written under a hidden temporary name beside it and put in place only when
// it is whole (OutputPlacement), so a failed or stopped job never costs the user the file
// they agreed to replace, and no stub of a killed run ever carries an output's name. A file
// counts as converted only then: a converter that says it succeeded is not taken at its word
// (ffmpeg can end with 0 on a full disk).
class RunMachine : public QObject {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 100;
    // The next file is taken up once the last one's job has reported its end, which its
    // encoder has by then: no time needs to pass, only the events in hand.
    static constexpr int ProcessDelayMs = 0;
    static constexpr int ElapsedIntervalMs = 1000;

    // One file at a time per encoder; more encoders than files are left idle.
    RunMachine(const std::vector<MediaEncoder*>& encoders, MediaDecoder& decoder, RunView& view,
               std::vector<RunFile> files, RunSettings settings, QObject* parent = nullptr);

    // Work to finish before the first file (none by default); it must outlive the run.
    void SetPreparation(RunPreparation* preparation) { m_preparation = preparation; }
    // Lines the log begins with (a resumed run names the run it continues).
    void SetOpeningLines(QStringList lines) { m_openingLines = std::move(lines); }

    // The window was shown.
    void Begin();
    void PauseOrResume();
    void Stop();

    // The list changed while the run goes (a window's controls; unattended runs have none).
    // Each change that is made says so with FilesChanged; a refused one changes nothing.
    // Files are added at the end; false once the run has ended or is stopping.
    bool AddFiles(std::vector<RunFile> files);
    // Only files not taken up yet are taken out or moved (to a place a waiting file holds).
    bool RemoveFile(int index) { return ListChanged(m_queue.Remove(index)); }
    bool MoveFile(int index, int to) { return ListChanged(m_queue.Move(index, to)); }
    // Stops the file under way as Stop does, counts it as skipped and goes on with the next
    // one. A file whose overwrite question is open is skipped whatever the answer.
    bool Skip(int index);
    // Files for the run are being chosen or probed: the run does not end meanwhile, even
    // when its last file ends, so that they are still taken up.
    void HoldEnd(bool hold) {
        m_endHeld = hold;
        if (!hold && m_started)
            ArmProcess();
    }

    // Timer handlers; public so tests can drive time.
    void LoadAndStart();
    void Tick();
    void TakeUpNextFiles();

    bool Cancelled() const { return m_cancelled; }
    bool Ended() const { return m_ended; }
    int FileCount() const { return m_queue.Count(); }
    int FilesAtOnce() const { return static_cast<int>(m_slots.size()); }
    const std::vector<FileRecord>& Records() const { return m_records; }
    RunTally Tally() const;
    // The outputs of the converted files, in list order.
    QStringList ConvertedOutputs() const;
    // For an unattended run's caller (RunExit).
    int ExitStatus() const { return ExitStatusOf(Tally(), m_started); }
    const QStringList& LogLines() const { return m_log.Lines(); }
    // The lines the log holds back still (blocks of files not ended, lines of the run behind
    // them), in the order they would follow.
    QStringList UnshownLogLines() const { return m_log.Unshown(); }

    // Whether the file is being converted.
    bool Running(int index) const;
    // Whether the file is not taken up yet.
    bool Waiting(int index) const { return m_queue.Waiting(index); }

    // The clock of "Time elapsed:" runs; the next files are about to be taken up.
    bool ClockRunning() const { return m_elapsedTimer.isActive(); }
    bool TakeUpPending() const { return m_processTimer.isActive(); }

Q_SIGNALS:
    // A file was taken up or ended, or the list was changed: what a record of the run's
    // progress follows (Records() are then the run's files in their order).
    void FilesChanged();
    // The run has ended in order, after its last file or after Stop, before RunOver.
    void Over();

private:
    QTimer m_startTimer;
    QTimer m_elapsedTimer;
    QTimer m_processTimer;

    // One encoder and the file it converts.
    struct Slot {
        MediaEncoder* encoder = nullptr;
        int file = -1;             // from the start of the file's task to its job's final report
        OutputJob output;          // of the job under way
        qint64 sourceDuration = 0; // audio runs measure against the source, -1 unknown
        qint64 size = 0;           // bytes written so far
        // The file's option text, and a second try without the subtitles it keeps, for a
        // converter that refuses them (empty once tried, or when it keeps none).
        QString options;
        QStringList withoutSubtitles;
        QStringList subtitlesRefused;
        bool secondTry = false; // under way, its task's report still to come
        bool skipping = false;  // stopped by Skip, its end's report still to come
    };

    bool Parallel() const { return m_slots.size() > 1; }
    bool AnyBusy() const;
    int EndedCount() const;
    // A line of the run itself (loading, pause, stop, summary): shown at once.
    void AddLog(const QString& text, LogColor color, bool bold = false);
    // A line of a file's block.
    void AddFileLog(int file, const QString& text, LogColor color, bool bold = false);
    // The converter is loaded and the preparation done: the files are taken up.
    void BeginFiles();
    // The run cannot begin: it ends as if nothing had been started.
    void EndUnstarted();
    // Gives every idle encoder the next file.
    void TakeUpFiles();
    void HandOutFiles();
    // Whether a file still converting writes the output the given file would write.
    bool OutputTaken(int index) const;
    void ProcessItem(int index, Slot& slot);
    // Whether to write over an existing output (asking when it must).
    bool MayOverwrite(int index, const QString& output, bool isSource);
    void StartTask(Slot& slot, int index, const QString& output, bool replacing);
    void FailFile(Slot& slot);
    // A file whose job ended after Stop or Skip: its block says so.
    void EndStoppedFile(const Slot& slot, int index);
    // Nothing is under way or about to be: the run is over.
    bool NothingLeft() const;
    // After a change of the list (none when `changed` is false): the figures that count the
    // files, and the next files; returns `changed`.
    bool ListChanged(bool changed);
    void ShowRemaining();
    void EndFile(int index, FileOutcome outcome);
    void EndRun();
    void EndStopped();
    void ShowElapsed();
    void LogSummary();
    void FFEncoderProgress(Slot& slot, const TProgressInfo& info);
    void FFEncoderTerminate(Slot& slot, const TTerminateInfo& info);
    // Puts the finished job's output under its final name; false (with the reason logged)
    // when there is no usable output.
    bool FinishOutput(Slot& slot, bool failed);
    // Starts the file again without its subtitles when the converter's message says it
    // refused one; false when that is not the case or cannot be done.
    bool RetryWithoutSubtitles(Slot& slot, const QString& message);
    QString OutputPathFor(int index) const;
    void ArmProcess();
    void SetTaskbar(int position, int maximum);
    // Several files at once: the bar, caption and file list follow the whole run.
    void ShowRun();

    RunPreparation* m_preparation = nullptr;
    QStringList m_openingLines;
    MediaDecoder& m_decoder;
    RunView& m_view;
    std::vector<FileRecord> m_records;
    RunSettings m_settings;
    std::vector<Slot> m_slots;
    RunProgress m_progress;
    OutputPlacement m_placement;
    OrderedLog m_log;

    RunQueue m_queue;
    QSet<QString> m_outputsGiven; // every file's output, so no two files of the run share one
    qint64 m_runSeconds = 0;      // on the run's clock, which stands still while paused
    qint64 m_writtenBytes = 0;    // outputs of the files converted so far
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_paused = false;
    bool m_started = false;
    bool m_endHeld = false;
    int m_askingFile = -1; // whose overwrite question is open
    bool m_skipAsked = false;
    // "Yes to all" / "No to all", kept apart for outputs that would replace their source.
    std::optional<bool> m_overwriteAll;
    std::optional<bool> m_replaceSourceAll;

    int m_taskbarPosition = 0;
    int m_taskbarMaximum = 100;
};
