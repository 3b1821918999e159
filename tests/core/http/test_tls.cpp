/*
 * Fetches from loopback servers living in the test's own thread, then compares the answer with the
 * bytes those servers received. One TLS server is started before the tests and serves the secure
 * fetches; it gathers the decrypted requests in a buffer that each test empties first. Which
 * certificates count is decided through the process-wide default SSL configuration, so a test that
 * changes it puts the old one back. The proxy test adds two local servers of its own and points
 * the environment at one of them.
 */
#include "webfetch.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace darvel::http;

namespace {

// A file that cannot be opened yields an empty array, so a missing certificate or key shows only
// later, when TLS fails.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString dataDir = QStringLiteral(DARVEL_TEST_DATA);

} // namespace

// The version file and the setup program come over TLS by default: a server whose
// certificate is not trusted gets no request at all, a trusted one is read as over http,
// also through the system's proxy.
class TestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // The same tls.crt is added as a CA certificate by the tests that expect success. Only the
        // server gets this copy of the configuration; the default stays as it was.
        conf.setLocalCertificate(QSslCertificate(read(dataDir + "/tls.crt")));
        conf.setPrivateKey(QSslKey(read(dataDir + "/tls.key"), QSsl::Rsa));
        m_server.setSslConfiguration(conf);
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // QSslServer queues a socket after its handshake, so this signal, not newConnection, tells
        // that there is one to take. The loop empties the queue.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_requests += s->readAll();
                    // A request can arrive in pieces; the blank line that ends its header is
                    // awaited before answering.
                    if (m_requests.contains("\r\n\r\n")) {
                        s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n2.4\n");
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }

    void untrustedCertificateIsRefused()
    {
        m_requests.clear();
        WebFetch fetch;
        const WebFetch::Answer a = fetch.get(url(), 1024, 5000);
        QCOMPARE(a.status, 0);
        QVERIFY(a.body.isEmpty());
        QVERIFY(!a.error.isEmpty());
        // Nothing decrypted arrived: the handshake failed before the GET was sent.
        QVERIFY(m_requests.isEmpty());
    }

    void trustedCertificateIsRead()
    {
        m_requests.clear();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration before = conf;
        conf.addCaCertificate(QSslCertificate(read(dataDir + "/tls.crt")));
        QSslConfiguration::setDefaultConfiguration(conf);
        WebFetch fetch;
        const WebFetch::Answer a = fetch.get(url(), 1024, 5000);
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the certificate accepted by later tests.
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("2.4\n"));
        QVERIFY(m_requests.startsWith("GET /Soft/Darvel/LastVersion.txt HTTP/1.1\r\n"));
    }

    // The system's proxy (here the environment's) carries both reads: a secure one through a
    // tunnel it opens, a plain one handed to it whole.
    void theSystemsProxyIsUsed_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::newRow("https, tunnelled") << true;
        QTest::newRow("http, handed whole") << false;
    }
    void theSystemsProxyIsUsed()
    {
        QFETCH(bool, secure);
        m_requests.clear();
        // Each server has its own body, which shows the route taken: 2.4 from the TLS server, 2.5
        // from this one if reached directly, 2.6 from the proxy itself.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = plain.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n2.5\n");
                s->disconnectFromHost();
            });
        });
        // The proxy: tunnels a CONNECT to its target, answers a whole plain request itself.
        QTcpServer proxy;
        QByteArray asked;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        connect(&proxy, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* client = proxy.nextPendingConnection();
            connect(client, &QTcpSocket::readyRead, client, [&, client] {
                // A tunnel child means CONNECT was already seen. What follows is TLS, passed on
                // unread; added to asked it would open another tunnel for each piece.
                if (auto* tunnel = client->findChild<QTcpSocket*>()) {
                    tunnel->write(client->readAll());
                    return;
                }
                asked += client->readAll();
                if (!asked.contains("\r\n\r\n"))
                    return;
                if (!asked.startsWith("CONNECT ")) {
                    client->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n2.6\n");
                    client->disconnectFromHost();
                    return;
                }
                // Owned by the client socket, which both ends its life and lets findChild
                // recognise a tunnelled connection.
                auto* tunnel = new QTcpSocket(client);
                connect(tunnel, &QTcpSocket::readyRead, client, [client, tunnel] { client->write(tunnel->readAll()); });
                connect(tunnel, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                // The client starts its TLS handshake on this reply, so it is sent only once the
                // onward connection stands.
                connect(tunnel, &QTcpSocket::connected, client,
                        [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
                tunnel->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            });
        });
        const QByteArray proxyAddress = "http://127.0.0.1:" + QByteArray::number(proxy.serverPort());
        qputenv("https_proxy", proxyAddress);
        qputenv("http_proxy", proxyAddress);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration before = conf;
        conf.addCaCertificate(QSslCertificate(read(dataDir + "/tls.crt")));
        QSslConfiguration::setDefaultConfiguration(conf);
        WebFetch fetch;
        const QUrl target =
            secure ? url()
                   : QUrl(QStringLiteral("http://127.0.0.1:%1/Soft/Darvel/LastVersion.txt").arg(plain.serverPort()));
        const WebFetch::Answer a = fetch.get(target, 1024, 5000);
        QSslConfiguration::setDefaultConfiguration(before);
        // The variables are process-wide and go before the checks can return early.
        qunsetenv("https_proxy");
        qunsetenv("http_proxy");
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QCOMPARE(a.status, 200);
        if (secure) {
            QVERIFY2(asked.startsWith("CONNECT 127.0.0.1:" + QByteArray::number(m_server.serverPort()) + " HTTP/1."),
                     asked.constData());
            QCOMPARE(a.body, QByteArray("2.4\n"));
            QVERIFY(m_requests.startsWith("GET /Soft/Darvel/LastVersion.txt HTTP/1.1\r\n"));
        } else {
            // A proxy is given the whole URL in the request line; a direct request would carry
            // only the path.
            QVERIFY2(asked.startsWith("GET " + target.toEncoded() + " HTTP/1.1\r\n"), asked.constData());
            QCOMPARE(a.body, QByteArray("2.6\n"));
        }
    }

private:
    QUrl url() const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/Soft/Darvel/LastVersion.txt").arg(m_server.serverPort()));
    }
    QSslServer m_server;
    QByteArray m_requests;
};

QTEST_MAIN(TestTls)
#include "test_tls.moc"
