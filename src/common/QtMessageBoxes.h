#pragma once

#include "common/MessageBoxes.h"

// Message boxes shown to the person at the screen.
class QtMessageBoxes : public MessageBoxes {
public:
    void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    Answer Ask(QWidget* owner, const Question& question) override;
    void Beep() override;
    void ErrorBeep() override;
};
