/*
 * Tests FreedesktopNotifications and FreedesktopFileManager against fake services on a private
 * D-Bus session bus. Each fake is a QObject whose public slots Serve exports under the freedesktop
 * object path, on a connection of its own. That connection is named after the service, so
 * disconnectFromBus with that name removes it at the end of a test. The code under test uses the
 * fixture's client connection. WaitFor pumps the event loop until the fake has recorded the call,
 * or until a fallback callback has fired when no service owns the name.
 */
#include "platform/FreedesktopFileManager.h"
#include "platform/FreedesktopNotifications.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>

// Stand-ins for the desktop's notification server and file manager, each on a connection of
// its own to a private bus, as the real ones would be.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received; // "app name|summary|body"

public Q_SLOTS:
    // Arguments follow the Notifications method: app name, replaced id, icon, summary, body,
    // actions, hints and timeout; only three are recorded. The returned id is the count so far, so
    // the first call gets 1.
    uint Notify(const QString& appName, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        received << appName + QLatin1Char('|') + summary + QLatin1Char('|') + body;
        return static_cast<uint>(received.size());
    }
};

class FakeFileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    // The second argument is the startup id, ignored here.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

namespace {
// Runs the event loop until done() or the time has passed.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    // Events are processed for up to 20 ms per round, with a short sleep between rounds; done() is
    // asked once more at the end, so a result reached just as the deadline passes still counts.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

class DesktopServices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.IsRunning()); }

    // A second connection to the private bus that owns `service` and serves `object`.
    QDBusConnection Serve(const QString& service, const QString& path, QObject* object) {
        // The connection name is the service name, which is what disconnectFromBus is given at the
        // end of each test.
        QDBusConnection server = QDBusConnection::connectToBus(bus.Address(), service);
        EXPECT_TRUE(server.registerObject(path, object, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(server.registerService(service));
        return server;
    }

    PrivateSessionBus bus;
};

TEST_F(DesktopServices, TheSummaryReachesTheNotificationServer) {
    FakeNotificationServer server;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // The returned connection is dropped, but it stays open under its name until disconnected.
    Serve(service, QStringLiteral("/org/freedesktop/Notifications"), &server);
    FreedesktopNotifications notifications(QStringLiteral("example.quenvale.Reelsmith"),
                                           bus.Connection());
    notifications.Notify(QStringLiteral("Reelsmith"),
                         QStringLiteral("2 converted, 0 failed, 1 skipped"));
    EXPECT_TRUE(WaitFor([&] { return !server.received.isEmpty(); }));
    EXPECT_EQ(server.received,
              QStringList({"Reelsmith|Reelsmith|2 converted, 0 failed, 1 skipped"}));
    QDBusConnection::disconnectFromBus(service);
}

QStringList messages;
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    messages << message;
}

TEST_F(DesktopServices, WithoutAServerNothingHappensAndNothingIsSaid) {
    messages.clear();
    // Record collects every Qt log message until the previous handler is restored, so any warning
    // from either call makes the test fail.
    const QtMessageHandler previous = qInstallMessageHandler(&Record);
    FreedesktopNotifications notifications(QStringLiteral("example.quenvale.Reelsmith"),
                                           bus.Connection());
    notifications.Notify(QStringLiteral("Reelsmith"), QStringLiteral("done"));
    FreedesktopNotifications unconnected(QStringLiteral("example.quenvale.Reelsmith"),
                                         QDBusConnection(QStringLiteral("no such connection")));
    unconnected.Notify(QStringLiteral("Reelsmith"), QStringLiteral("done"));
    // Long enough for the bus to answer that nobody serves the name.
    WaitFor([] { return false; }, 300);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesktopServices, OutputsAreShownByTheFileManagerOrTheirFoldersOpened) {
    const QStringList outputs = {QStringLiteral("/videos/a b.mkv"), QStringLiteral("/videos/c.mkv"),
                                 QStringLiteral("/elsewhere/d.mkv")};
    QStringList opened;
    auto open = [&opened](const QString& folder) {
        opened << folder;
        return true;
    };

    // No file manager on the bus: each folder once, in the order met.
    FreedesktopFileManager without(open, bus.Connection());
    without.ShowItems(outputs);
    EXPECT_TRUE(WaitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, QStringList({"/videos", "/elsewhere"}));

    // Nothing opens a folder either (no xdg-open): each one is reported, none silently lost.
    QStringList notShown;
    FreedesktopFileManager nothing([](const QString&) { return false; }, bus.Connection());
    // The second argument receives each folder that nothing could open.
    nothing.ShowItems(outputs, [&notShown](const QString& folder) { notShown << folder; });
    EXPECT_TRUE(WaitFor([&] { return notShown.size() == 2; }));
    EXPECT_EQ(notShown, QStringList({"/videos", "/elsewhere"}));

    FakeFileManagerService server;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    Serve(service, QStringLiteral("/org/freedesktop/FileManager1"), &server);
    opened.clear();
    FreedesktopFileManager with(open, bus.Connection());
    with.ShowItems(outputs);
    EXPECT_TRUE(WaitFor([&] { return !server.shown.isEmpty(); }));
    // Paths go as file URIs, with the space encoded as %20.
    EXPECT_EQ(server.shown.value(0),
              QStringList(
                  {"file:///videos/a%20b.mkv", "file:///videos/c.mkv", "file:///elsewhere/d.mkv"}));
    // One more round of events, so a fallback that fired late would show up in opened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    QDBusConnection::disconnectFromBus(service);
}
} // namespace

#include "DesktopServices_media_test.moc"
