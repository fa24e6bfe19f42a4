#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// SIGTERM (session end, a service manager), SIGINT (Ctrl+C in the terminal) and SIGHUP (the
// terminal closed) brought into the event loop: the handler only writes the signal's number
// into a pipe, and the loop reports it as Requested. One instance per process.
//
// Whoever sent the first request waits for the program's end, not for a person: LastResortMs
// after it the process ends with 128 + the signal's number, whatever it is busy with.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // The end of the program stays within ten seconds of the request even when the event
    // loop is blocked (a destructor waiting for a child, a device that does not answer).
    static constexpr int LastResortMs = 9500;
    static constexpr int HangUpCheckMs = 500;

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // For a program whose starter reads its standard output to its end (another computer's
    // run, started over ssh): once that output is a pipe or socket that nobody reads any more,
    // the starter has gone (its ssh session closed), and that is reported as SIGHUP. An
    // output that is a terminal or a file never ends the program so.
    void WatchForHangUp();

Q_SIGNALS:
    void Requested(int signalNumber);

private:
    void ReadPipe();
    void CheckHangUp();
    void Report(int signalNumber);
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_hangUpTimer;
    bool m_lastResortArmed = false;
};
