#pragma once

#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <optional>

// An encoder that records its calls and sends the reports a test asks for.
class FakeEncoder : public MediaEncoder {
public:
    bool AVLibLoaded() const override { return loaded; }
    bool LoadAVLib(const QString&) override {
        loaded = loadSucceeds;
        return loaded;
    }
    QString LastErrMsg() const override { return error; }
    void ClearTasks() override { calls << QStringLiteral("ClearTasks"); }
    int AddTask(const QString& source, const TInputOptions&) override {
        calls << QStringLiteral("AddTask ") + source;
        lastSource = source;
        return addTaskResult;
    }
    int SetOutput(int, const QString& output, const TOutputOptions& options) override {
        calls << QStringLiteral("SetOutput ") + output;
        lastOutput = output;
        lastOptions = options.Options;
        lastExtra = options.ExtraArguments;
        return setOutputResult;
    }
    void RemoveTask(int) override { calls << QStringLiteral("RemoveTask"); }
    void SetThreadPriority(TThreadPriority p) override { priority = p; }
    void Start(int threads) override {
        calls << QStringLiteral("Start %1").arg(threads);
        if (running)
            ++overlaps; // a second job before the first one's end reports
        running = true;
        if (onStart)
            onStart();
    }
    void Pause() override { calls << QStringLiteral("Pause"); }
    void Resume() override { calls << QStringLiteral("Resume"); }
    void Stop(bool) override { calls << QStringLiteral("Stop"); }

    // The two end reports of a job, as the real encoder sends them. A job without an
    // error has written `writes` (when set) to its output, as ffmpeg does.
    void Finish(bool exception = false, const QString& message = QString()) {
        if (!exception && writes && !lastOutput.isEmpty())
            Write(lastOutput, *writes);
        running = false;
        TTerminateInfo task;
        task.TaskIndex = 0;
        task.Finished = true;
        task.Exception = exception;
        task.ExceptionMsg = message;
        task.Messages = messages;
        task.RanToEnd = ranToEnd;
        Q_EMIT OnTerminate(task);
        TTerminateInfo all;
        all.TaskIndex = -1;
        all.Finished = true;
        Q_EMIT OnTerminate(all);
    }
    void Progress(qint64 current, qint64 total, qint64 size) {
        TProgressInfo info;
        info.CurrentDuration = current;
        info.TotalDuration = total;
        info.CurrentSize = size;
        Q_EMIT OnProgress(info);
    }

    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    bool loaded = true;
    bool loadSucceeds = true;
    QString error;
    int addTaskResult = 0;
    int setOutputResult = 0;
    TThreadPriority priority = TThreadPriority::Normal;
    QStringList calls;
    bool running = false; // started, and its end not reported yet
    int overlaps = 0;
    QString lastSource;
    QString lastOutput; // where the run has the job write: a hidden name until it is whole
    QString lastOptions;
    QStringList lastExtra;
    std::function<void()> onStart;
    std::optional<QByteArray> writes = QByteArray("converted");
    QString messages;      // what the converter said, in the task's end report
    bool ranToEnd = false; // the task's report says its converter had finished before a stop
};

// A decoder that opens every file but those named unreadable, all of one length.
class FakeDecoder : public MediaDecoder {
public:
    bool AVLibLoaded() const override { return true; }
    bool LoadAVLib(const QString&) override { return true; }
    bool LoadFile(const QString& path, const QString&) override {
        open = path;
        return !unreadable.contains(path);
    }
    void CloseFile() override {}
    TFileStreamInfo FileStreamInfo() const override {
        TFileStreamInfo info;
        // What a run writes goes under a hidden name until it is whole.
        info.Duration = writtenDuration && QFileInfo(open).fileName().startsWith(".rs-")
                            ? *writtenDuration
                            : duration;
        if (!QFileInfo(open).fileName().startsWith(".rs-"))
            info.Streams = streams;
        return info;
    }
    int VideoStreamCount() const override { return 1; }
    // Stream 0 is the video, stream 1 the sound of every file but those named silent.
    int StreamCount() const override { return silent.contains(open) ? 1 : 2; }
    bool IsVideoStream(int streamIndex) const override { return streamIndex == 0; }
    bool GetVideoStreamInfos(TVideoStreamInfo&, int) const override { return true; }
    bool GetAudioStreamInfos(TAudioStreamInfo&, int streamIndex) const override {
        return streamIndex == 1 && !silent.contains(open);
    }
    QString FormatName() const override { return QStringLiteral("mov"); }
    QString LastErrMsg() const override { return QStringLiteral("Invalid data found"); }

    QStringList unreadable;
    QList<TStreamInfo> streams; // of every source
    QStringList silent;         // files without sound
    qint64 duration = 10000000;
    std::optional<qint64> writtenDuration; // of outputs, when it differs from the sources'
    QString open;
};
