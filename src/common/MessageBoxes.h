#pragma once

#include <QString>

class QWidget;

// Every message box and beep of the program goes through this interface, so tests can
// answer the questions and so an unattended run can refuse to wait for anyone.
class MessageBoxes {
public:
    enum class Icon { Error, Warning, Information, Question };
    enum class Answer { Yes, No, YesToAll, NoToAll };

    // A question with Yes and No, and with "Yes to all" and "No to all" when the same
    // question is about to come for several items.
    struct Question {
        QString text; // carriage returns are line breaks
        QString caption;
        Icon icon = Icon::Warning;
        bool offerToAll = false;
        Answer defaultAnswer = Answer::Yes; // the button Enter presses
    };

    virtual ~MessageBoxes() = default;
    // A standard box owned by owner; carriage returns in text are line breaks.
    virtual void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) = 0;
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                          Icon icon) = 0;
    virtual Answer Ask(QWidget* owner, const Question& question) = 0;
    virtual void Beep() = 0;
    virtual void ErrorBeep() = 0;
};
