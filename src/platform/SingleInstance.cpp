#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
const QString ObjectPath = QStringLiteral("/Instance");
const QString InterfaceName = QStringLiteral("example.quenvale.Reelsmith.Instance");
const QString AddMethod = QStringLiteral("AddFiles");
// The running program only queues the paths, so it answers at once unless it hangs.
constexpr int HandOverTimeoutMs = 5000;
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
    : SingleInstance(serviceName, QDBusConnection::sessionBus(), parent) {}

SingleInstance::SingleInstance(const QString& serviceName, const QDBusConnection& bus,
                               QObject* parent)
    : QObject(parent), m_serviceName(serviceName), m_bus(std::make_unique<QDBusConnection>(bus)) {}

SingleInstance::~SingleInstance() {
    if (m_registered && m_bus->isConnected()) {
        m_bus->unregisterObject(ObjectPath);
        m_bus->unregisterService(m_serviceName);
    }
}

bool SingleInstance::Register() {
    if (m_registered)
        return true;
    if (!m_bus->isConnected())
        return false;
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
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_serviceName, ObjectPath, InterfaceName, AddMethod);
    call << paths;
    const QDBusMessage reply = m_bus->call(call, QDBus::Block, HandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

#include "SingleInstance.moc"
