#pragma once

#include <QString>

class QWidget;

// Every message box and beep of the program goes through this interface, so tests can
// answer the questions and so an unattended run can refuse to wait for anyone.
class MessageBoxes {
public:
    enum class Icon { Error, Warning, Information, Question };

    virtual ~MessageBoxes() = default;
    // A standard box owned by owner; carriage returns in text are line breaks.
    virtual void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) = 0;
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                          Icon icon) = 0;
    virtual void Beep() = 0;
    virtual void ErrorBeep() = 0;
};
