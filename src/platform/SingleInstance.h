#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QDBusConnection;

// One running window per user: the first interactive start owns a name on the session bus;
// a later start that only adds files hands them over to it and ends. Without a session bus
// nothing is owned and nothing handed over, and every start runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // serviceName: the application id, which is also a valid bus name.
    explicit SingleInstance(const QString& serviceName, QObject* parent = nullptr);
    // Tests hand in a bus of their own.
    SingleInstance(const QString& serviceName, const QDBusConnection& bus,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name; false when another program holds it (or there is no bus).
    bool Register();
    // Sends the paths to the program holding the name; true once it has taken them.
    bool HandOver(const QStringList& paths);

Q_SIGNALS:
    // Paths another start handed over (emitted on the receiving side).
    void PathsHandedOver(const QStringList& paths);

private:
    friend class SingleInstanceAdaptor;
    QString m_serviceName;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_registered = false;
};
