#include "httpclient.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

using namespace darvel::http;

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString dataDir = QStringLiteral(DARVEL_TEST_DATA);

} // namespace

// The version file and the setup program come over TLS by default: a server whose
// certificate is not trusted gets no request at all, a trusted one is read as over http.
class TestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(read(dataDir + "/tls.crt")));
        conf.setPrivateKey(QSslKey(read(dataDir + "/tls.key"), QSsl::Rsa));
        m_server.setSslConfiguration(conf);
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_requests += s->readAll();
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
        const HttpClient::Answer a = HttpClient::get(url(), 1024, 5000);
        QCOMPARE(a.status, 0);
        QVERIFY(a.body.isEmpty());
        QVERIFY(!a.error.isEmpty());
        QVERIFY(m_requests.isEmpty());
    }

    void trustedCertificateIsRead()
    {
        m_requests.clear();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration before = conf;
        conf.addCaCertificate(QSslCertificate(read(dataDir + "/tls.crt")));
        QSslConfiguration::setDefaultConfiguration(conf);
        const HttpClient::Answer a = HttpClient::get(url(), 1024, 5000);
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("2.4\n"));
        QVERIFY(m_requests.startsWith("GET /Soft/Darvel/LastVersion.txt HTTP/1.1\r\n"));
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
