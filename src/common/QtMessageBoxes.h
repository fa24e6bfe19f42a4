#pragma once

#include "common/MessageBoxes.h"
#include "common/StderrMessageBoxes.h"

// Message boxes shown to the person at the screen.
class QtMessageBoxes : public MessageBoxes {
public:
    // The program is ending for the system (a termination signal): nothing may wait for a
    // person any more. From now on every box is written to standard error (which a desktop
    // session keeps in its log) and every question gets the answer that loses nothing, as in
    // an unattended run.
    void NobodyToAsk() { m_nobodyToAsk = true; }

    void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    Answer Ask(QWidget* owner, const Question& question) override;
    void Beep() override;
    void ErrorBeep() override;

private:
    bool m_nobodyToAsk = false;
    StderrMessageBoxes m_standardError;
};
