/*
 * Shows the program's boxes with QMessageBox, converting the interface's icons and answers to Qt's
 * and carriage returns to line breaks. After NobodyToAsk, every call goes to the
 * StderrMessageBoxes member instead. From then on nothing waits for a person, and beeps are
 * silent.
 */
#include "common/QtMessageBoxes.h"

#include "common/LineBreaks.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon ToQt(MessageBoxes::Icon icon) {
    switch (icon) {
    case MessageBoxes::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxes::Icon::Information:
        break;
    }
    // Information, and any value the switch does not list, gets the information icon.
    return QMessageBox::Information;
}

QMessageBox::StandardButton ToQt(MessageBoxes::Answer answer) {
    switch (answer) {
    case MessageBoxes::Answer::Yes:
        return QMessageBox::Yes;
    case MessageBoxes::Answer::YesToAll:
        return QMessageBox::YesToAll;
    case MessageBoxes::Answer::NoToAll:
        return QMessageBox::NoToAll;
    case MessageBoxes::Answer::No:
        break;
    }
    // No is the fallback, the answer that loses nothing.
    return QMessageBox::No;
}
} // namespace

void QtMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) {
    // The flag is checked on every call, so switching it while the program runs takes effect at
    // the very next box.
    if (m_nobodyToAsk)
        return m_standardError.Show(owner, text, caption, icon);
    QMessageBox box(ToQt(icon), caption, CrToLineBreaks(text), QMessageBox::Ok, owner);
    box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                              Icon icon) {
    if (m_nobodyToAsk)
        return m_standardError.AskYesNo(owner, text, caption, icon);
    QMessageBox box(ToQt(icon), caption, CrToLineBreaks(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

MessageBoxes::Answer QtMessageBoxes::Ask(QWidget* owner, const Question& question) {
    if (m_nobodyToAsk)
        return m_standardError.Ask(owner, question);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // The two to-all buttons are added only when the same question is coming for several items.
    if (question.offerToAll)
        buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll;
    QMessageBox box(ToQt(question.icon), question.caption, CrToLineBreaks(question.text), buttons,
                    owner);
    box.setDefaultButton(ToQt(question.defaultAnswer));
    // Closing the box is the answer that loses nothing.
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::YesToAll:
        return Answer::YesToAll;
    case QMessageBox::NoToAll:
        return Answer::NoToAll;
    // This branch covers No, the escape button and any unexpected result, so all of them become
    // No.
    default:
        return Answer::No;
    }
}

void QtMessageBoxes::Beep() {
    if (!m_nobodyToAsk)
        QApplication::beep();
}

// ErrorBeep makes the same sound as Beep and is likewise silent once nobody is there to hear it.
void QtMessageBoxes::ErrorBeep() {
    if (!m_nobodyToAsk)
        QApplication::beep();
}
