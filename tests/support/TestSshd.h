#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// An sshd of the test's own on 127.0.0.1: generated host and user keys, public-key login
// only, and an ssh configuration that trusts it without touching the user's known hosts.
// Start() gives the reason when it cannot run (no sshd, no ssh-keygen, no listening).
class TestSshd {
public:
    ~TestSshd() {
        // SIGTERM first, and a kill only if sshd has not ended within 3 s; the last wait lets the
        // killed process finish.
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            if (!m_sshd.waitForFinished(3000))
                m_sshd.kill();
            m_sshd.waitForFinished(1000);
        }
    }

    // An empty text when sshd listens.
    QString Start() {
        // Invalid means the temporary folder could not be created; every key and configuration
        // file lives in it.
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // Because a path list is given, sshd is searched only in /usr/sbin and /sbin, not in PATH;
        // ssh-keygen below is searched in PATH.
        const QString sshd = QStandardPaths::findExecutable(
            QStringLiteral("sshd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
        if (sshd.isEmpty() || keygen.isEmpty())
            return QStringLiteral("sshd or ssh-keygen is not installed (openssh-server)");
        // -N with an empty string gives keys without a passphrase, which BatchMode logins need;
        // each key lands as name and name.pub in the folder.
        for (const char* key : {"host_key", "user_key"})
            if (QProcess::execute(keygen,
                                  {QStringLiteral("-q"), QStringLiteral("-t"),
                                   QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                                   QStringLiteral("-f"), Path(QLatin1String(key))}) != 0)
                return QStringLiteral("ssh-keygen failed");
        // The user's public key becomes the authorized keys file that sshd_config names.
        QFile::copy(Path(QStringLiteral("user_key.pub")), Path(QStringLiteral("authorized")));
        // sshd wants its privilege separation folder; creating it needs the rights sshd
        // needs anyway.
        QDir().mkpath(QStringLiteral("/run/sshd"));
        // m_deadPort is never listened on, so DeadLogin points at a port where connections are
        // refused.
        m_port = FreePort();
        m_deadPort = FreePort();
        // StrictModes no lets sshd accept key files in the temporary folder whatever their
        // permissions; UsePAM no and PidFile none let it run without system setup; MaxStartups 50
        // allows many logins starting at once.
        Write(QStringLiteral("sshd_config"),
              QStringLiteral("ListenAddress 127.0.0.1:%1\n"
                             "HostKey %2\n"
                             "AuthorizedKeysFile %3\n"
                             "PasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\n"
                             "PermitRootLogin prohibit-password\n"
                             "StrictModes no\n"
                             "UsePAM no\n"
                             "PidFile none\n"
                             "MaxStartups 50\n"
                             "LogLevel ERROR\n")
                  .arg(QString::number(m_port), Path(QStringLiteral("host_key")),
                       Path(QStringLiteral("authorized"))));
        // IdentitiesOnly offers only the generated user key; /dev/null as known hosts with
        // StrictHostKeyChecking off means the host key is neither checked nor stored; BatchMode
        // makes ssh fail rather than prompt.
        Write(QStringLiteral("ssh_config"), QStringLiteral("Host *\n"
                                                           "  IdentityFile %1\n"
                                                           "  IdentitiesOnly yes\n"
                                                           "  StrictHostKeyChecking no\n"
                                                           "  UserKnownHostsFile /dev/null\n"
                                                           "  LogLevel ERROR\n"
                                                           "  BatchMode yes\n"
                                                           "  ConnectTimeout 10\n")
                                                .arg(Path(QStringLiteral("user_key"))));
        // sshd's stderr, where -e sends its log, goes straight to the test's own stderr.
        m_sshd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -D keeps sshd in the foreground, so QProcess tracks the daemon itself and the destructor
        // can stop it.
        m_sshd.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                            Path(QStringLiteral("sshd_config"))});
        if (!m_sshd.waitForStarted())
            return QStringLiteral("sshd does not start");
        QElapsedTimer waited;
        waited.start();
        // Polls for up to 10 s, each round waiting at most 200 ms to connect and then 100 ms more;
        // an sshd that exits, for example on a configuration error, ends the wait at once with its
        // exit code.
        while (waited.elapsed() < 10000) {
            if (m_sshd.state() == QProcess::NotRunning)
                return QStringLiteral("sshd ended at once (exit status %1)").arg(m_sshd.exitCode());
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200))
                return QString();
            QThread::msleep(100);
        }
        return QStringLiteral("sshd does not listen");
    }

    // A line of a hosts file: a login to this sshd, or to a port where nothing listens.
    QString Login(int slots) const { return LoginAt(slots, m_port); }
    QString DeadLogin(int slots) const { return LoginAt(slots, m_deadPort); }

private:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QString& text) const {
        QFile file(Path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toLocal8Bit());
    }
    QString LoginAt(int slots, quint16 port) const {
        return QStringLiteral("%1/ssh -F %2 -p %3 127.0.0.1")
            .arg(QString::number(slots), Path(QStringLiteral("ssh_config")), QString::number(port));
    }
    // Port 0 lets the system choose a free port; the server closes as it goes out of scope,
    // leaving the port free. A failed listen gives 0.
    static quint16 FreePort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    QTemporaryDir m_dir;
    QProcess m_sshd;
    quint16 m_port = 0;
    quint16 m_deadPort = 0;
};
