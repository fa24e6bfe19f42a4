#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What a job reads from its source.
struct TInputOptions {
    QString FileName;
    QString Options; // input options in the ffmpeg option syntax (none are used today)
    // What the run found of the source's sound, for steps that depend on it.
    bool HasAudio = true;
    int SampleRate = 0; // the first audio stream's, hertz; 0 when unknown
};

// Where and how a job writes.
struct TOutputOptions {
    QString FileName; // empty: the output given to SetOutput
    QString Options;  // the converter option text, ffmpeg option syntax, no file names
    // What the run itself adds after the text, one argument each (tags, chapters, streams).
    QStringList ExtraArguments;
};

// Reported about every 500 ms while a task runs.
struct TProgressInfo {
    int TaskIndex = 0;
    int FileIndex = 0;
    int FrameNumber = 0;
    int FPS = 0;
    float Quality = 0;
    float BitRate = 0;
    qint64 CurrentSize = 0;     // bytes written so far
    qint64 CurrentDuration = 0; // microseconds of output so far
    qint64 TotalDuration = 0;   // microseconds expected in all (the source's duration)
};

// Reported twice at the end of a job: once for the task (TaskIndex >= 0), then once with
// TaskIndex -1 when every task of the job has ended.
struct TTerminateInfo {
    int TaskIndex = -1;
    bool Finished = false;
    bool Exception = false; // the task ended with an error
    QString ExceptionMsg;
    // The tail of the converter's messages, whatever the end (a measuring pass reports in
    // them).
    QString Messages;
    // Lines for the file's log block, of steps the encoder took on its own.
    QStringList Notes;
    // The converter had finished the task before a stop reached it (a farm host's output that
    // came back whole): the file is converted, not stopped.
    bool RanToEnd = false;
};

enum class TThreadPriority { Idle, Lowest, Normal, Highest };

// The media encoder: runs conversion tasks in the background and reports on the thread
// that owns it.
class MediaEncoder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaEncoder() override = default;

    virtual bool AVLibLoaded() const = 0;
    // Finds and checks the converter in folder (then on the search path); on failure
    // LastErrMsg() reads "Load library %s error(#%d): %s".
    virtual bool LoadAVLib(const QString& folder) = 0;
    virtual QString LastErrMsg() const = 0;

    virtual void ClearTasks() = 0;
    // The index of the new task, or a negative value with the reason in LastErrMsg().
    virtual int AddTask(const QString& source, const TInputOptions& input) = 0;
    // 0 or more when the output and its options are accepted; negative with the reason.
    virtual int SetOutput(int taskIndex, const QString& output, const TOutputOptions& options) = 0;
    virtual void RemoveTask(int taskIndex) = 0;
    virtual void SetThreadPriority(TThreadPriority priority) = 0;
    // A task that reports no progress for this long is stopped gently and ends with an
    // error saying so.
    virtual void SetStallLimit(int milliseconds) { (void)milliseconds; }

    // Returns at once; reports follow through the signals.
    virtual void Start(int threadCount) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Ends the running task gently; its end reports still follow.
    virtual void Stop(bool wait) = 0;

Q_SIGNALS:
    void OnProgress(const TProgressInfo& info);
    void OnTerminate(const TTerminateInfo& info);
};
