#include "app/MainWindow.h"
#include "filelist/AddingDialog.h"
#include "jobs/RunWindow.h"
#include "watch/WatchWindow.h"

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

namespace {
// How often the steps below look again while a run finishes its file.
constexpr int StepMs = 100;
// The sequence's own deadline. A stopped converter may take its whole grace period to
// finish its file, longer than whoever sent the signal waits; by then the program ends
// without it. Before the process-wide last resort (TerminationSignals), so that the settings
// and an unattended run's log are still saved.
constexpr int DeadlineMs = 8000;
} // namespace

void MainWindow::EndForSystem(int signalNumber) {
    // One stop is all a run gets: a second one would make ffmpeg abandon the file unfinished.
    if (m_systemEndSignal != 0)
        return;
    m_systemEndSignal = signalNumber;
    // The runs under way are stopped below, yet they were not finished: the next start
    // offers to continue them.
    for (RunWindow* run : findChildren<RunWindow*>())
        run->KeepJournalForLater();
    QTimer::singleShot(DeadlineMs, this, [this] {
        // The run windows cannot be closed now: closing one waits for its converters. The
        // process ends around them instead; each converter is sent the gentle stop by the
        // kernel when the program is gone (it asked for that signal at its start) and
        // finishes its file by itself, and a farm run's guard cleans the hosts.
        for (RunWindow* run : findChildren<RunWindow*>())
            run->SaveLogBeforeTheEnd();
        SaveSettings(); // as the close box would; a failure is said on standard error
        std::fflush(nullptr);
        ::_exit(EndStatus());
    });
    EndForSystemStep();
}

void MainWindow::EndForSystemStep() {
    auto again = [this] { QTimer::singleShot(StepMs, this, &MainWindow::EndForSystemStep); };
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* watch = qobject_cast<WatchWindow*>(modal)) {
        // A watch ends when it is told to: that is its order, not an interruption.
        m_endedWatch = true;
        watch->Stop(); // it closes itself once the files under way have stopped
        again();
        return;
    }
    if (auto* run = qobject_cast<RunWindow*>(modal)) {
        // Stop as the user would, once its button can be pressed; the window can be closed
        // when the stopped file has been finished.
        if (run->CanClose())
            run->close();
        else if (run->CanStop() && run->Run() && !run->Run()->Cancelled())
            run->Run()->Stop();
        again();
        return;
    }
    if (modal && modal != this) {
        if (auto* adding = qobject_cast<AddingDialog*>(modal))
            adding->Cancel(); // it closes itself once the probe in hand returns
        else
            modal->close(); // a question closed unanswered is answered No
        again();
        return;
    }
    close(); // as the close box does: the settings are saved
    QCoreApplication::exit(EndStatus());
}

int MainWindow::EndStatus() const {
    return m_endedWatch ? 0 : 128 + m_systemEndSignal;
}
