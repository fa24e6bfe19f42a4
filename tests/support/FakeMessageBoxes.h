#pragma once

#include "common/MessageBoxes.h"

#include <QStringList>

// Records every box instead of showing it, and answers questions from a script.
class FakeMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
        bool offerToAll = false;
        Answer defaultAnswer = Answer::Yes;
    };

    void Show(QWidget*, const QString& text, const QString& caption, Icon icon) override {
        shown.push_back({text, caption, icon});
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption, Icon icon) override {
        asked.push_back({text, caption, icon});
        if (answers.isEmpty())
            return false;
        return answers.takeFirst();
    }
    // Answered from choices, else from answers (true = Yes), else No.
    Answer Ask(QWidget*, const Question& question) override {
        asked.push_back({question.text, question.caption, question.icon, question.offerToAll,
                         question.defaultAnswer});
        if (!choices.isEmpty())
            return choices.takeFirst();
        if (!answers.isEmpty())
            return answers.takeFirst() ? Answer::Yes : Answer::No;
        return Answer::No;
    }
    void Beep() override { ++beeps; }
    void ErrorBeep() override { ++errorBeeps; }

    QList<Shown> shown;
    QList<Shown> asked;
    QList<bool> answers;   // next answers to AskYesNo, true = Yes
    QList<Answer> choices; // next answers to Ask
    int beeps = 0;
    int errorBeeps = 0;
};
