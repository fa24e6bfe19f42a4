#pragma once

#include "common/MessageBoxes.h"

// For unattended runs: nobody is at the screen, so every box is written to standard error
// and every question gets the answer that loses nothing (No).
class StderrMessageBoxes : public MessageBoxes {
public:
    void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    Answer Ask(QWidget* owner, const Question& question) override;
    void Beep() override {}
    void ErrorBeep() override {}
};
