#pragma once

#include "common/LogColor.h"
#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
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
    virtual bool AskOverwrite(const QString& question) = 0;
    virtual void Beep() = 0;
    virtual void ErrorBeep() = 0;
    virtual void SetTaskbarVisible(bool visible) = 0;
    virtual void SetTaskbarProgress(int position, int maximum) = 0;
    // The run is over after its last file (not after Stop) in unattended mode: save the
    // log and end the program.
    virtual void EndUnattended() = 0;
};

struct RunFile {
    QString caption; // file name
    QString path;    // full source path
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
};

// One run over the listed files: one encoder job per file, in list order, with progress,
// time estimates, pause, stop, overwrite questions and the log.
//
// An output that already exists is written under a temporary name beside it and put in
// place only when its job succeeded, so a failed or stopped job never costs the user the
// file they agreed to replace. A job that fails leaves behind no output it created.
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
    // Files converted or extracted successfully; the rest failed, were skipped or stopped.
    int SucceededCount() const { return m_succeeded; }
    int FileCount() const { return static_cast<int>(m_files.size()); }
    const QStringList& LogLines() const { return m_logLines; }

    QTimer tmr_Start;
    QTimer tmr_Elapsed;
    QTimer tmr_Process;

private:
    void AddLog(const QString& text, LogColor color, bool bold = false);
    void ProcessItem(int index);
    void StartTask(const QString& source, const QString& output, bool replacing);
    void EndRun();
    void FFEncoderProgress(const TProgressInfo& info);
    void FFEncoderTerminate(const TTerminateInfo& info);
    void FinishOutput(bool failed);
    void ArmProcess();
    void SetTaskbar(int position, int maximum);
    QString TemporaryOutputPath(const QString& output) const;

    MediaEncoder& m_encoder;
    MediaDecoder& m_decoder;
    RunView& m_view;
    std::vector<RunFile> m_files;
    RunSettings m_settings;

    int RowIndex = 0;
    qint64 RunSeconds = 0;
    qint64 FileSeconds = 0;
    qint64 LastTotal = 0;
    qint64 LastCurrent = 0;
    qint64 SourceDuration = 0;
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_paused = false;
    int m_succeeded = 0;
    QStringList m_logLines;

    // The output of the job under way.
    QString m_finalOutput;   // where the user wants it
    QString m_writtenOutput; // where the encoder writes it (a temporary name when replacing)
    bool m_outputExisted = false;
    int m_taskbarPosition = 0;
    int m_taskbarMaximum = 100;
};
