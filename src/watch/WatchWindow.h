#pragma once

#include "watch/WatchSession.h"

#include <QDialog>
#include <functional>
#include <memory>

class LogPane;
class QListWidget;
class QPushButton;

// A watched folder at work: its log and the files under way, and Stop, which stops those
// files as a run's Stop does and ends the watch. Without a display (a watch started from the
// command line) the window is never seen: its log goes on to whoever started it.
class WatchWindow : public QDialog, private WatchView {
    Q_OBJECT
public:
    // Each log line handed on as it comes (standard output); none: kept for saveLog.
    using LineSink = std::function<void(const QString&)>;
    // Saves the whole log so far (log.txt); called now and then and at the end.
    using LogSaver = std::function<void(const QStringList&)>;
    static constexpr int SaveLogEveryMs = 10000;
    // The lines the window and log.txt keep; "--log -" hands on every one.
    static constexpr int KeptLines = 20000;

    WatchWindow(QWidget* owner, WatchSettings settings, LineSink passLine, LogSaver saveLog);
    ~WatchWindow() override;

    // False when the watch cannot begin (its record cannot be kept), with the reason logged.
    bool Start();
    // Stops the files under way; the window closes once they have.
    void Stop();
    bool Stopping() const { return m_stopping; }
    const WatchSession& Session() const { return *m_session; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddLog(const QString& text, LogColor color, bool bold) override;
    void SetRunningFiles(const QList<RunningFile>& files) override;
    void SaveLog();

    LogPane* m_logPane;
    QListWidget* m_runningList;
    QPushButton* m_stopButton;
    std::unique_ptr<WatchSession> m_session;
    LineSink m_passLine;
    LogSaver m_saveLog;
    QStringList m_lines;
    QStringList m_notes; // the settings' notes, said as the watch begins
    bool m_unsaved = false;
    bool m_stopping = false;
    bool m_ended = false;
};
