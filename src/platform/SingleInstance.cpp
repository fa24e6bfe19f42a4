#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

namespace {
const QString ObjectPath = QStringLiteral("/Instance");
const QString InterfaceName = QStringLiteral("example.quenvale.Reelsmith.Instance");
const QString AddMethod = QStringLiteral("AddFiles");
// The running program only queues the paths, so it answers at once unless it hangs.
constexpr int HandOverTimeoutMs = 5000;

// Over the socket a hand-over is the byte length of the paths, then the paths in UTF-8, each
// ended by a zero byte (no path holds one); the program answers with one byte.
constexpr int LengthBytes = 4;
constexpr quint32 MaxHandOverBytes = 64 * 1024 * 1024;
const QByteArray Taken = QByteArrayLiteral("\1");

QByteArray HandOverBytes(const QStringList& paths) {
    QByteArray payload;
    for (const QString& path : paths)
        payload += path.toUtf8() + '\0';
    QByteArray bytes(LengthBytes, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), bytes.data());
    return bytes + payload;
}

QStringList PathsOf(const QByteArray& payload) {
    QStringList paths;
    for (const QByteArray& path : payload.split('\0'))
        if (!path.isEmpty())
            paths.append(QString::fromUtf8(path));
    return paths;
}
} // namespace

// The object the bus calls into; kept apart so the bus sees only this one method.
class SingleInstanceAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.quenvale.Reelsmith.Instance")
public:
    explicit SingleInstanceAdaptor(SingleInstance* owner) : QObject(owner), m_owner(owner) {}

public Q_SLOTS:
    Q_SCRIPTABLE void AddFiles(const QStringList& paths) { Q_EMIT m_owner->PathsHandedOver(paths); }

private:
    SingleInstance* m_owner;
};

SingleInstance::SingleInstance(const QString& serviceName, QObject* parent)
    : SingleInstance(serviceName, QDBusConnection::sessionBus(),
                     QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), parent) {}

SingleInstance::SingleInstance(const QString& serviceName, const QDBusConnection& bus,
                               const QString& socketFolder, QObject* parent)
    : QObject(parent), m_serviceName(serviceName), m_bus(std::make_unique<QDBusConnection>(bus)),
      m_socketFolder(socketFolder) {}

SingleInstance::~SingleInstance() {
    if (m_registered && !m_server && m_bus->isConnected()) {
        m_bus->unregisterObject(ObjectPath);
        m_bus->unregisterService(m_serviceName);
    }
}

bool SingleInstance::Register() {
    if (m_registered)
        return true;
    if (!m_bus->isConnected())
        return RegisterSocket();
    // The object first: a caller that sees the name must find someone to talk to.
    auto* adaptor = new SingleInstanceAdaptor(this);
    if (!m_bus->registerObject(ObjectPath, adaptor, QDBusConnection::ExportScriptableSlots)) {
        delete adaptor;
        return false;
    }
    // The first start keeps the name; a later one is told it is taken and queues for nothing.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus->interface()->registerService(m_serviceName,
                                            QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus->unregisterObject(ObjectPath);
        delete adaptor;
        return false;
    }
    m_registered = true;
    return true;
}

bool SingleInstance::HandOver(const QStringList& paths) {
    if (!m_bus->isConnected())
        return HandOverBySocket(paths);
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_serviceName, ObjectPath, InterfaceName, AddMethod);
    call << paths;
    const QDBusMessage reply = m_bus->call(call, QDBus::Block, HandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString SingleInstance::SocketPath() const {
    return QDir(m_socketFolder).filePath(m_serviceName + QStringLiteral(".instance"));
}

bool SingleInstance::RegisterSocket() {
    if (m_socketFolder.isEmpty())
        return false;
    // Two starts at once: one looks and takes the name while the other waits to look.
    QLockFile lock(SocketPath() + QStringLiteral(".lock"));
    if (!lock.tryLock(HandOverTimeoutMs))
        return false;
    {
        QLocalSocket probe;
        probe.connectToServer(SocketPath());
        if (probe.waitForConnected(HandOverTimeoutMs))
            return false;
    }
    // Nobody answers: what is left under the name is a program's that ended without removing it.
    QLocalServer::removeServer(SocketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(SocketPath())) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            TakeConnection(socket);
    });
    m_server = server;
    m_registered = true;
    return true;
}

void SingleInstance::TakeConnection(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket] {
        if (socket->bytesAvailable() < LengthBytes)
            return;
        QByteArray length = socket->peek(LengthBytes);
        const quint32 size = qFromBigEndian<quint32>(length.constData());
        if (size > MaxHandOverBytes) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < LengthBytes + static_cast<qint64>(size))
            return;
        socket->read(LengthBytes);
        const QStringList paths = PathsOf(socket->read(size));
        socket->write(Taken);
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT PathsHandedOver(paths);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();
}

bool SingleInstance::HandOverBySocket(const QStringList& paths) {
    if (m_socketFolder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(HandOverTimeoutMs))
        return false;
    socket.write(HandOverBytes(paths));
    if (!socket.waitForBytesWritten(HandOverTimeoutMs))
        return false;
    while (socket.bytesAvailable() < Taken.size())
        if (!socket.waitForReadyRead(HandOverTimeoutMs))
            return false;
    return socket.read(Taken.size()) == Taken;
}

#include "SingleInstance.moc"
