#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

// Fetches web addresses over HTTP on a worker thread of its own, with the user agent "WebData"
// and never from or into a cache. The data handler runs on the thread that owns this object,
// once for each address fetched successfully; failures are dropped. Destroying the object (or
// the application quitting) abandons unfinished fetches and ends the worker thread at once.
class WebData : public QObject {
    Q_OBJECT
public:
    // index is the position of the address in the order added; each byte of the content
    // becomes one character.
    using DataHandler = std::function<void(WebData* sender, int index, const QString& content)>;

    explicit WebData(QObject* owner = nullptr);
    ~WebData() override;

    int Add(const QUrl& address);
    void SetDataHandler(DataHandler handler) { m_onData = std::move(handler); }
    // A larger answer is abandoned as a failure.
    void SetMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }
    // Starts fetching every address added so far; returns at once.
    void Start();
    bool IsRunning() const;

Q_SIGNALS:
    // Every address has been fetched or has failed, and the worker thread has ended.
    void Finished();

private:
    class FetchThread;
    void Deliver(int index, const QString& content);
    void Abandon();

    QList<QUrl> m_addresses;
    DataHandler m_onData;
    qint64 m_maxBytes = 1024 * 1024;
    std::unique_ptr<FetchThread> m_thread;
};
