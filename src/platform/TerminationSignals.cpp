#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int signalNumber) {
    // Only async-signal-safe calls here; a full pipe just loses a repeat of the request.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    (void)!::write(g_pipe[1], &number, 1);
    errno = savedErrno;
}

bool PipeOrSocket(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// A pipe whose reading end is closed reports an error, a socket whose peer is gone a hang-up.
bool ReaderGone(int descriptor) {
    pollfd entry{descriptor, 0, 0};
    return PipeOrSocket(descriptor) && ::poll(&entry, 1, 0) == 1 &&
           (entry.revents & (POLLERR | POLLHUP)) != 0;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    m_hangUpTimer.setInterval(HangUpCheckMs);
    connect(&m_hangUpTimer, &QTimer::timeout, this, &TerminationSignals::CheckHangUp);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals then keep their default action
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier; // before its descriptor goes
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void TerminationSignals::WatchForHangUp() {
    if (PipeOrSocket(STDOUT_FILENO))
        m_hangUpTimer.start();
}

void TerminationSignals::ReadPipe() {
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1)
        Report(number);
}

void TerminationSignals::CheckHangUp() {
    // sshd closes a closed session's standard output at once; its error output only once the
    // program has ended.
    if (!ReaderGone(STDOUT_FILENO))
        return;
    m_hangUpTimer.stop();
    Report(SIGHUP);
}

void TerminationSignals::Report(int signalNumber) {
    if (!m_lastResortArmed) {
        m_lastResortArmed = true;
        // A thread of its own, so that it ends the program even when the event loop does
        // not come round again. What is under way then ends with the process: a converter
        // is told by the kernel to finish its file (it asked for a signal at its parent's
        // death), a farm run's guard cleans up after it.
        const int status = 128 + signalNumber;
        std::thread([status] {
            std::this_thread::sleep_for(std::chrono::milliseconds(LastResortMs));
            ::_exit(status);
        }).detach();
    }
    Q_EMIT Requested(signalNumber);
}
