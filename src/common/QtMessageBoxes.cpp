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
    return QMessageBox::Information;
}
} // namespace

void QtMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(ToQt(icon), caption, CrToLineBreaks(text), QMessageBox::Ok, owner);
    box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                              Icon icon) {
    QMessageBox box(ToQt(icon), caption, CrToLineBreaks(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::Beep() {
    QApplication::beep();
}

void QtMessageBoxes::ErrorBeep() {
    QApplication::beep();
}
