#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QDBusConnection;
class QLocalServer;
class QLocalSocket;

// One running window per user: the first interactive start owns a name on the session bus;
// a later start that only adds files hands them over to it and ends. Without a session bus
// (a bare X session, some remote desktops) the name is a local socket in the user's runtime
// folder instead, with the same hand-over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // serviceName: the application id, which is also a valid bus name.
    explicit SingleInstance(const QString& serviceName, QObject* parent = nullptr);
    // Tests hand in a bus of their own and the folder of the socket used without one (none:
    // without a bus nothing is owned and nothing handed over).
    SingleInstance(const QString& serviceName, const QDBusConnection& bus,
                   const QString& socketFolder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name; false when another program holds it (or, without a bus, there is no
    // runtime folder to hold it in).
    bool Register();
    // Sends the paths to the program holding the name; true once it has taken them.
    bool HandOver(const QStringList& paths);

Q_SIGNALS:
    // Paths another start handed over (emitted on the receiving side).
    void PathsHandedOver(const QStringList& paths);

private:
    friend class SingleInstanceAdaptor;
    bool RegisterSocket();
    bool HandOverBySocket(const QStringList& paths);
    // Reads one hand-over from a later start, answers it and closes the connection.
    void TakeConnection(QLocalSocket* socket);
    QString SocketPath() const;

    QString m_serviceName;
    std::unique_ptr<QDBusConnection> m_bus;
    QString m_socketFolder; // empty: there is no runtime folder
    QLocalServer* m_server = nullptr;
    bool m_registered = false;
};
