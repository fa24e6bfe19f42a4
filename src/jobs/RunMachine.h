#pragma once

#include "common/LogColor.h"
#include "common/MessageBoxes.h"
#include "jobs/RunOutcome.h"
#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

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
    // The run has ended, after its last file or after Stop; the summary is logged.
    virtual void RunOver(const RunTally& tally) = 0;
    // The run is over after its last file (not after Stop) in unattended mode: save the
    // log and end the program.
    virtual void EndUnattended() = 0;
};

enum class RunKind { Video, Audio };

struct RunSettings {
    RunKind kind = RunKind::Video;
    QString options;       // the converter option text
    QString extension;     // ".mp4"; empty removes the source's extension
    QString outputPath;    // empty, or a folder ending with '/'
    QString programFolder; // where the converter is looked for
    int threads = 1;
    int priorityPosition = 2; // "Idle", "Low", "Normal", "High"
    bool unattended = false;  // started with "x": nobody can answer a question
    // Named for this run but not added to the list; counted as skipped.
    QList<DroppedFile> dropped;
};

// One run over the listed files: one encoder job per file, in list order, with progress,
// time estimates, pause, stop, overwrite questions and the log.
//
// An output that already exists is written under a temporary name beside it and put in
// place only when its job succeeded, so a failed or stopped job never costs the user the
// file they agreed to replace. A job that fails leaves behind no output it created.
//
// A file counts as converted only when its output exists, is not empty and stands under
// its final name; a converter that says it succeeded is not taken at its word.
class RunMachine : public QObject {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 100;
    static constexpr int ProcessDelayMs = 100;
    static constexpr int ElapsedIntervalMs = 1000;

    RunMachine(MediaEncoder& encoder, MediaDecoder& decoder, RunView& view,
               std::vector<RunFile> files, RunSettings settings, QObject* parent = nullptr);

    // The window was shown.
    void FormShow();
    void btn_PauseClick();
    void btn_StopClick();

    // Timer handlers; public so tests can drive time.
    void tmr_StartTimer();
    void tmr_ElapsedTimer();
    void tmr_ProcessTimer();

    bool Cancelled() const { return m_cancelled; }
    bool Ended() const { return m_ended; }
    int FileCount() const { return static_cast<int>(m_records.size()); }
    const std::vector<FileRecord>& Records() const { return m_records; }
    RunTally Tally() const;
    // The outputs of the converted files, in list order.
    QStringList ConvertedOutputs() const;
    // For an unattended run's caller (RunExit).
    int ExitStatus() const { return ExitStatusOf(Tally(), m_started); }
    const QStringList& LogLines() const { return m_logLines; }

    QTimer tmr_Start;
    QTimer tmr_Elapsed;
    QTimer tmr_Process;

private:
    void AddLog(const QString& text, LogColor color, bool bold = false);
    void Release(const LogLine& line);
    void ProcessItem(int index);
    // Whether to write over an existing output (asking when it must).
    bool MayOverwrite(int index, const QString& output, bool isSource);
    void StartTask(const QString& source, const QString& output, bool replacing);
    void FailFile();
    void EndRun();
    void LogSummary();
    void FFEncoderProgress(const TProgressInfo& info);
    void FFEncoderTerminate(const TTerminateInfo& info);
    // Puts the finished job's output under its final name; false (with the reason logged)
    // when there is no usable output.
    bool FinishOutput(bool failed);
    QString OutputPathFor(int index) const;
    static bool IsSameFile(const QString& a, const QString& b);
    void ArmProcess();
    void SetTaskbar(int position, int maximum);
    QString TemporaryOutputPath(const QString& output) const;

    MediaEncoder& m_encoder;
    MediaDecoder& m_decoder;
    RunView& m_view;
    std::vector<FileRecord> m_records;
    RunSettings m_settings;
    FileRecord* m_current = nullptr; // the file whose turn it is

    int RowIndex = 0;
    qint64 RunSeconds = 0;
    qint64 FileSeconds = 0;
    qint64 LastTotal = 0;
    qint64 LastCurrent = 0;
    qint64 SourceDuration = 0;
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_paused = false;
    bool m_started = false;
    QStringList m_logLines;
    // "Yes to all" / "No to all", kept apart for outputs that would replace their source.
    std::optional<bool> m_overwriteAll;
    std::optional<bool> m_replaceSourceAll;

    // The output of the job under way.
    QString m_finalOutput;   // where the user wants it
    QString m_writtenOutput; // where the encoder writes it (a temporary name when replacing)
    bool m_outputExisted = false;
    int m_taskbarPosition = 0;
    int m_taskbarMaximum = 100;
};
