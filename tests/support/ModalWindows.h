#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// The open window of that objectName, or none.
inline QWidget* OpenWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

// Runs check on the modal window of that objectName once it is up; check ends the window.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> check) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, check] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible() || shown->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        check(shown);
    });
    poll->start();
}
