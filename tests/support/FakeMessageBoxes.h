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
    void Beep() override { ++beeps; }
    void ErrorBeep() override { ++errorBeeps; }

    QList<Shown> shown;
    QList<Shown> asked;
    QList<bool> answers; // next answers to AskYesNo, true = Yes
    int beeps = 0;
    int errorBeeps = 0;
};
