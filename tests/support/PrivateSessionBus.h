#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

// A session bus of the test's own (dbus-daemon started for the test, ended with it), so
// tests of desktop services never reach the developer's desktop and run where no bus exists.
// Code under test is handed Connection(); a child program gets Address() in its
// DBUS_SESSION_BUS_ADDRESS.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(5000)) {
            return;
        }
        // The daemon prints its address once it listens.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty()) {
            connectionName_ = QStringLiteral("private-test-bus-%1").arg(daemon_.processId());
            QDBusConnection::connectToBus(address_, connectionName_);
        }
    }

    ~PrivateSessionBus() {
        if (!connectionName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(connectionName_);
        }
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool IsRunning() const { return !address_.isEmpty() && Connection().isConnected(); }
    QString Address() const { return address_; }

    // One connection to the bus for this process; a second connection (a second program,
    // say) is made with QDBusConnection::connectToBus(Address(), some other name).
    QDBusConnection Connection() const { return QDBusConnection(connectionName_); }

private:
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};
