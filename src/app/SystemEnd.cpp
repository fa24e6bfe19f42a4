#include "app/unit_Main.h"
#include "filelist/unit_Adding.h"
#include "jobs/RunWindow.h"

#include <QApplication>
#include <QPushButton>

namespace {
// How often the steps below look again while a run finishes its file.
constexpr int StepMs = 100;
} // namespace

void Tfrm_Main::EndForSystem(int signalNumber) {
    // One stop is all a run gets: a second one would make ffmpeg abandon the file unfinished.
    if (int_SystemEndSignal != 0)
        return;
    int_SystemEndSignal = signalNumber;
    EndForSystemStep();
}

void Tfrm_Main::EndForSystemStep() {
    auto again = [this] { QTimer::singleShot(StepMs, this, &Tfrm_Main::EndForSystemStep); };
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* run = qobject_cast<RunWindow*>(modal)) {
        // Stop as the user would, once its button can be pressed; the window can be closed
        // when the stopped file has been finished.
        if (run->btn_Close->isEnabled())
            run->close();
        else if (run->btn_Stop->isEnabled() && run->Run() && !run->Run()->Cancelled())
            run->Run()->btn_StopClick();
        again();
        return;
    }
    if (modal && modal != this) {
        if (auto* adding = qobject_cast<Tfrm_Adding*>(modal))
            adding->btn_CancelClick(); // it closes itself once the probe in hand returns
        else
            modal->close(); // a question closed unanswered is answered No
        again();
        return;
    }
    close(); // as the close box does: the settings are saved
    QCoreApplication::exit(128 + int_SystemEndSignal);
}
