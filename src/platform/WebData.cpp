/*
 * Runs every added address as an HTTP GET on one worker thread, each with a transfer timeout and a
 * size cap, using the system proxy except for loopback hosts. Start copies the address list and
 * size cap into a FetchThread. Its run issues all requests at once through a QNetworkAccessManager
 * on that thread, then runs an event loop until every reply has finished. A successful body is
 * posted back as a queued call to Deliver, which hands it to the data handler on the owner's
 * thread. Abandon interrupts, quits and joins the thread, and runs from the destructor or when the
 * application quits.
 */
#include "platform/WebData.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {
const QByteArray UserAgent = QByteArrayLiteral("WebData");
// A server that accepts and then says nothing no longer holds the thread after this.
constexpr int TransferTimeoutMs = 30000;

// The system's proxy settings, except for the machine itself, which no proxy can reach.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
            QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};
} // namespace

class WebData::FetchThread final : public QThread {
public:
    FetchThread(WebData* owner, QList<QUrl> addresses, qint64 maxBytes)
        : m_owner(owner), m_addresses(std::move(addresses)), m_maxBytes(maxBytes) {}

protected:
    void run() override {
        // Everything network lives and dies on this thread, so quitting its loop abandons
        // whatever is still on the way.
        int pending = static_cast<int>(m_addresses.size());
        QNetworkAccessManager manager;
        // The manager takes ownership of the factory and deletes it together with itself when run
        // returns.
        manager.setProxyFactory(new SystemProxies);
        for (int index = 0; index < m_addresses.size(); ++index) {
            QNetworkRequest request(m_addresses[index]);
            request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
            request.setTransferTimeout(TransferTimeoutMs);
            QNetworkReply* reply = manager.get(request);
            const qint64 maxBytes = m_maxBytes;
            // Aborting makes the reply finish with an error, so an answer that passes the cap is
            // dropped rather than delivered; with the default cap of 1 048 576 bytes, 1 048 577
            // received bytes end the fetch.
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [reply, maxBytes](qint64 received, qint64) {
                                 if (received > maxBytes)
                                     reply->abort();
                             });
            QObject::connect(
                reply, &QNetworkReply::finished, reply, [this, reply, index, &pending] {
                    const int status =
                        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    // A transport error or any status outside 200–299, such as a 404 page, is
                    // dropped without a call to the handler.
                    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
                        // fromLatin1 maps each byte to one character, whatever encoding the server
                        // declares.
                        const QString content = QString::fromLatin1(reply->readAll());
                        WebData* owner = m_owner;
                        // Queued onto the thread of the WebData object, so the handler never runs
                        // on the worker thread; the body is captured by value.
                        QMetaObject::invokeMethod(
                            owner, [owner, index, content] { owner->Deliver(index, content); },
                            Qt::QueuedConnection);
                    }
                    reply->deleteLater();
                    if (--pending == 0)
                        quit();
                });
        }
        // An empty address list leaves pending at 0, so run returns without a loop and Finished
        // follows at once; the interruption check reads an Abandon that came before the loop
        // started.
        if (pending > 0 && !isInterruptionRequested())
            exec();
    }

private:
    WebData* m_owner;
    QList<QUrl> m_addresses;
    qint64 m_maxBytes;
};

WebData::WebData(QObject* owner) : QObject(owner) {
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WebData::Abandon);
}

WebData::~WebData() {
    Abandon();
}

int WebData::Add(const QUrl& address) {
    m_addresses.append(address);
    return static_cast<int>(m_addresses.size()) - 1;
}

void WebData::Start() {
    // A thread that has ended is replaced below, so Start can run again later. The addresses and
    // the cap are copied at this point, so addresses added during a run are fetched only by the
    // next Start.
    if (IsRunning())
        return;
    m_thread = std::make_unique<FetchThread>(this, m_addresses, m_maxBytes);
    m_thread->setObjectName(QStringLiteral("WebData"));
    connect(m_thread.get(), &QThread::finished, this, &WebData::Finished);
    m_thread->start();
}

bool WebData::IsRunning() const {
    return m_thread && m_thread->isRunning();
}

void WebData::Deliver(int index, const QString& content) {
    if (m_onData)
        m_onData(this, index, content);
}

void WebData::Abandon() {
    if (!m_thread)
        return;
    // The interruption flag reaches a run that has not yet entered its loop, quit ends a loop
    // already running, and wait blocks until run has returned and its manager and replies are
    // gone.
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
}
