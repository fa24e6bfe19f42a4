#pragma once

#include <QObject>
#include <QString>
#include <functional>

class MessageBoxes;
class QUrl;
class QWidget;

// The check for a newer version at start. The fetch runs on its own thread and lives with the
// owner window, so a slow server never holds up the window or its close; when the update file
// names a newer version than ownVersion, the question whether to visit the download page is
// asked over that window.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(MessageBoxes& boxes, std::function<bool(const QUrl&)> shellOpen,
                QString ownVersion, QWidget* owner);

    // Starts the fetch and returns at once; nothing happens when the update host given in the
    // environment does not form an address.
    void Start();

private:
    // Runs on the window's thread, the only one allowed to show windows.
    void AskAboutNewVersion(const QString& fetched);

    MessageBoxes& m_boxes;
    std::function<bool(const QUrl&)> m_shellOpen;
    QString m_ownVersion;
    QWidget* m_owner;
};
