#pragma once

#include "jobs/RunMachine.h"

// What a run shows when nobody watches it (a watched folder's runs, the benchmarks): nothing,
// and an existing output is never written over unless the run's settings say it may be.
// Override what is to be seen.
class UnwatchedRunView : public RunView {
public:
    void AddLog(const QString&, LogColor, bool) override {}
    void SetCaption(const QString&) override {}
    void SetFileLabel(const QString&) override {}
    void SetBarPosition(int) override {}
    void SetPercentText(const QString&) override {}
    void SetSizeText(const QString&) override {}
    void SetElapsedText(const QString&) override {}
    void SetRemainingText(const QString&) override {}
    void SetPauseCaption(const QString&) override {}
    void EnableStopAndPause(bool) override {}
    void HideStopAndPause() override {}
    void EnableClose(bool) override {}
    MessageBoxes::Answer AskOverwrite(const MessageBoxes::Question&) override {
        return MessageBoxes::Answer::No;
    }
    void Beep() override {}
    void ErrorBeep() override {}
    void SetTaskbarVisible(bool) override {}
    void SetTaskbarProgress(int, int) override {}
    void SetRunningFiles(const QList<RunningFile>&) override {}
    void RunOver(const RunTally&) override {}
    void EndUnattended() override {}
};
