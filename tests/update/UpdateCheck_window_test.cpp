/*
 * Tests the update check as the main window runs it: the check fetches its file from a local
 * HttpStub named through UpdateHostVariable, asks through FakeMessageBoxes and opens the site
 * through a recording callback. Each test starts a stub with a canned reply or none, calls
 * StartWindow and waits for the WebData child named Update to finish. It then checks the request,
 * the questions and messages, and the URLs opened. ExpectNoFetchThreads reads /proc/self/task to
 * confirm the fetch's threads have ended, after a normal end and after the window closes during a
 * fetch.
 */
#include "common/DesktopOpen.h"
#include "common/ProgramIdentity.h"
#include "platform/WebData.h"
#include "support/FakeMessageBoxes.h"
#include "update/UpdateCheck.h"
#include "update/UpdateVersion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {
// A web server on 127.0.0.1 that answers every request with one canned reply, or never.
class HttpStub {
public:
    // Listens on a port the system picks; tests read it from server.serverPort().
    explicit HttpStub(std::optional<QByteArray> reply) : m_reply(std::move(reply)) {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Takes every pending connection, since one newConnection signal may stand for
            // several.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Each socket collects its bytes in a buffer of its own, deleted with the socket,
                // because a request may arrive in several readyRead chunks.
                auto* received = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [received] { delete received; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    received->append(socket->readAll());
                    // A request counts only once the blank line ending its headers has arrived;
                    // until then nothing is recorded or answered.
                    if (!received->contains("\r\n\r\n"))
                        return;
                    requests.append(*received);
                    // With no reply the socket stays open and silent, which
                    // SilentServerIsAbandonedWhenTheWindowGoes relies on.
                    if (m_reply) {
                        socket->write(*m_reply);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }

    // e.g. Reply("200 OK", "6.10") gives the status line, the headers with Content-Length: 4, a
    // blank line, then 6.10.
    static QByteArray Reply(const char* status, const QByteArray& body) {
        return QByteArray("HTTP/1.1 ") + status +
               "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    QTcpServer server;
    QList<QByteArray> requests;

private:
    std::optional<QByteArray> m_reply;
};

// The names of the program's threads that belong to the fetch.
QStringList FetchThreads() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        // Only threads named WebData or starting with QNetworkAccess are counted; the test's other
        // threads are ignored.
        if (name == QLatin1String("WebData") || name.startsWith(QLatin1String("QNetworkAccess")))
            names.append(name);
    }
    return names;
}

// A thread that has ended may linger in the system's list for a moment.
void ExpectNoFetchThreads() {
    // The list is read again while the event loop runs, and the test fails only if such threads
    // remain after 1 s.
    QTRY_VERIFY_WITH_TIMEOUT(FetchThreads().isEmpty(), 1000);
}

// Each line is trimmed of its \r and spaces and compared whole, ignoring case, so "user-agent:
// webdata" matches but a header with extra text does not.
bool HasHeader(const QByteArray& request, const QByteArray& header) {
    for (const QByteArray& line : request.split('\n'))
        if (line.trimmed().toLower() == header.toLower())
            return true;
    return false;
}

class UpdateCheck : public ::testing::Test {
protected:
    // Clears the host override so later tests do not reach a stub that is gone.
    void TearDown() override { qunsetenv(UpdateHostVariable); }

    // Starts the check of this version against port over a window of its own, as the main
    // window starts it after its first show; the fetch is under way when it returns.
    void StartWindow(quint16 port) {
        // Set before the check starts, so its fetch goes to the stub's port.
        qputenv(UpdateHostVariable, QByteArray("127.0.0.1:") + QByteArray::number(port));
        window = std::make_unique<QWidget>();
        auto* check = new ::UpdateCheck(
            boxes,
            [this](const QUrl& url) {
                // Records each URL the check asks to open and reports desktopOpens as whether
                // opening worked.
                opened.append(url);
                return desktopOpens;
            },
            QLatin1String(ProgramVersion), window.get());
        check->Start();
        // A WebData child named Update under the window marks the fetch as started.
        QTRY_VERIFY(window->findChild<WebData*>(QStringLiteral("Update")));
    }

    void WaitForTheFetchToEnd() {
        auto* update = window->findChild<WebData*>(QStringLiteral("Update"));
        // 10 s leaves room for refused connections and error replies as well as normal ones.
        QTRY_VERIFY_WITH_TIMEOUT(!update->IsRunning(), 10000);
        QCoreApplication::processEvents(); // what the fetch handed over before it ended
        ExpectNoFetchThreads();
    }

    FakeMessageBoxes boxes;
    QList<QUrl> opened;
    bool desktopOpens = true; // false: no program to open the site (no xdg-open)
    std::unique_ptr<QWidget> window;
};

TEST_F(UpdateCheck, NewerVersionAsksAndYesOpensTheSite) {
    // 6.10 counts as newer because the minor numbers compare as numbers, 10 against 1, not as
    // text.
    HttpStub stub(HttpStub::Reply("200 OK", "6.10"));
    // The single question is answered yes, which makes the check open the site.
    boxes.answers = {true};
    StartWindow(stub.server.serverPort());
    WaitForTheFetchToEnd();

    ASSERT_EQ(stub.requests.size(), 1);
    const QByteArray& request = stub.requests[0];
    EXPECT_TRUE(request.startsWith("GET /upd_converter.ini HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(HasHeader(request, "User-Agent: WebData")) << request.constData();
    EXPECT_TRUE(HasHeader(request, "Cache-Control: no-cache")) << request.constData();
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].text, QStringLiteral("A new version is available: 6.10\r\r"
                                                  "Do you want to visit the download page now?"));
    EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Update"));
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxes::Icon::Information);
    ASSERT_EQ(opened.size(), 1);
    // The site opened is the stub's root: the host override with path /.
    EXPECT_EQ(opened[0],
              QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(stub.server.serverPort())));
}

TEST_F(UpdateCheck, YesWithoutAProgramToOpenTheSiteSaysSo) {
    HttpStub stub(HttpStub::Reply("200 OK", "7.0"));
    boxes.answers = {true};
    // The open callback reports failure, so the check must show the no-program message for the URL
    // it tried.
    desktopOpens = false;
    StartWindow(stub.server.serverPort());
    WaitForTheFetchToEnd();
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, NoProgramToOpenText(opened[0]));
}

TEST_F(UpdateCheck, OldVersionsErrorsAndOddTextsAskNothing) {
    struct Case {
        const char* what;
        QByteArray reply;
    };
    // Each reply either names no newer version in the accepted form or comes with an error status,
    // so none may lead to a question or a message.
    const Case cases[] = {
        {"the same version", HttpStub::Reply("200 OK", "6.1")},
        {"an older version", HttpStub::Reply("200 OK", "5.9")},
        {"a line break after the version", HttpStub::Reply("200 OK", "6.2\n")},
        {"six characters", HttpStub::Reply("200 OK", "10.0.1")},
        {"a missing file", HttpStub::Reply("404 Not Found", "9.9")},
        {"a server error", HttpStub::Reply("500 Internal Server Error", "9.9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpStub stub(c.reply);
        StartWindow(stub.server.serverPort());
        WaitForTheFetchToEnd();
        EXPECT_EQ(stub.requests.size(), 1);
        EXPECT_TRUE(boxes.asked.isEmpty());
        EXPECT_TRUE(boxes.shown.isEmpty());
        // Ends this round's check before the next stub starts; boxes is shared by all rounds, so
        // the empty checks cover every round so far.
        window.reset();
    }
}

TEST_F(UpdateCheck, RefusedConnectionAsksNothing) {
    quint16 closedPort = 0;
    {
        // A port the system just handed out and that closes with probe, so the check's connection
        // is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    StartWindow(closedPort);
    WaitForTheFetchToEnd();
    EXPECT_TRUE(boxes.asked.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(UpdateCheck, SilentServerIsAbandonedWhenTheWindowGoes) {
    // The stub records the request but never answers.
    HttpStub stub(std::nullopt);
    StartWindow(stub.server.serverPort());
    // Waiting for the request makes sure the fetch is under way when the window goes.
    QTRY_COMPARE(stub.requests.size(), 1);
    EXPECT_TRUE(window->findChild<WebData*>(QStringLiteral("Update"))->IsRunning());

    QElapsedTimer closing;
    closing.start();
    window->close();
    window.reset();
    // Closing must not wait on the silent server; 1 s bounds it.
    EXPECT_LT(closing.elapsed(), 1000);
    ExpectNoFetchThreads();
    EXPECT_TRUE(boxes.asked.isEmpty());
}
} // namespace
