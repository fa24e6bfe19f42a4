#pragma once

#include "jobs/RunMachine.h"
#include "jobs/UnwatchedRunView.h"
#include "platform/FolderWatcher.h"
#include "watch/QuietFiles.h"
#include "watch/WatchLedger.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// What a watch shows: its log and the files under way.
class WatchView {
public:
    virtual ~WatchView() = default;
    virtual void AddLog(const QString& text, LogColor color, bool bold) = 0;
    virtual void SetRunningFiles(const QList<RunningFile>& files) = 0;
};

struct WatchSettings {
    QString folder;       // watched, with its sub-folders: absolute and clean
    QString outputFolder; // absolute and clean; may lie inside the watched folder
    // The runs' settings as any run's (kind, options, extension, priority, …); the output
    // path and the unattended flag are the watch's own.
    RunSettings run;
    int filesAtOnce = 1;
    int stallLimitMs = 0; // 0: the encoder's own
    qint64 quietMs = 30000;
    QStringList notes;  // lines the watch's log begins with (a setting it did not take as given)
    QString ledgerFile; // where the ledger is kept across restarts
    // A file that kept still, as adding it to the list would take it: the run's entry, or
    // nothing with the reason it is not taken (not a media file, …).
    std::function<std::optional<RunFile>(const QString& path, QString& reason)> listFile;
    std::function<std::unique_ptr<MediaEncoder>()> encoderFactory;
    MediaDecoderFactory decoderFactory;
};

// A folder watched without end: every file that appears in it (or its sub-folders), is of a
// type the program takes and has kept still for the quiet time is converted once, in runs of
// the files ready together. What was taken and written is kept in a ledger, so a restart
// neither converts a file twice nor forgets one, and the watch's own outputs are never taken
// as sources.
class WatchSession : public QObject, private UnwatchedRunView {
    Q_OBJECT
public:
    // How often files that are waiting to keep still are looked at again.
    static constexpr int LookIntervalMs = 1000;
    // How long one slice of probing may keep the watch from hearing a stop.
    static constexpr int ProbeSliceMs = 100;

    WatchSession(WatchSettings settings, WatchView& view, QObject* parent = nullptr);
    ~WatchSession() override;

    // False (with the reason logged in red) when the ledger cannot be kept.
    bool Start();
    // Stops the files under way as Stop does; Ended follows once they have.
    void Stop();
    bool Busy() const { return m_run != nullptr; }
    const WatchLedger& Ledger() const { return m_ledger; }

Q_SIGNALS:
    void Ended();

private:
    void Seen(const QString& path, qint64 size, qint64 modifiedMs);
    void LookAgain();
    // Probes the files that kept still, a slice at a time, so that a stop is heard between
    // slices however many files arrived at once.
    void TakeReadyFiles();
    // Where a file's output goes: its sub-folder's place under the output folder, under a
    // name no other source's output of this watch has.
    QString OutputFor(const RunFile& file) const;
    void StartRun();
    void RecordEnded();
    void RunOverNow();
    bool SaveLedger();

    // The watch's log and running files; the rest is a window's business.
    void AddLog(const QString& text, LogColor color, bool bold) override;
    void SetRunningFiles(const QList<RunningFile>& files) override;

    WatchSettings m_settings;
    WatchView& m_view;
    WatchLedger m_ledger;
    WatchLedger m_failedHere; // failed in this watch: not kept, so the next start tries again
    FolderWatcher m_watcher;
    QuietFiles m_quiet;
    QTimer m_lookTimer;
    QStringList m_ready;          // kept still, to be probed
    QTimer m_readyTimer;          // takes up the next slice of m_ready
    std::vector<RunFile> m_queue; // ready, waiting for the run under way to end
    QSet<QString> m_underWay;     // queued or in the run: not looked at meanwhile
    // Each file under way as it was when it was taken: what the ledger keeps, so a file
    // replaced while it converts is taken again.
    struct TakenState {
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    QHash<QString, TakenState> m_takenAs;
    std::vector<std::unique_ptr<MediaEncoder>> m_encoders;
    std::unique_ptr<MediaDecoder> m_decoder;
    std::unique_ptr<RunMachine> m_run;
    std::vector<bool> m_recorded; // of the run's files, whose end is in the ledger
    bool m_stopping = false;
};
