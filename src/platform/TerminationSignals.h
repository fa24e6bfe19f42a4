#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (session end, a service manager), SIGINT (Ctrl+C in the terminal) and SIGHUP (the
// terminal closed) brought into the event loop: the handler only writes the signal's number
// into a pipe, and the loop reports it as Requested. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void Requested(int signalNumber);

private:
    void ReadPipe();
    QSocketNotifier* m_notifier = nullptr;
};
