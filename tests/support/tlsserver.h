#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

// The test certificate for 127.0.0.1 and its key (tests/core/http/data), trusted by nothing
// unless a test says so. A test that uses them defines DARVEL_TEST_DATA as that folder.
inline QByteArray testTlsFile(const char* name)
{
    QFile f(QStringLiteral(DARVEL_TEST_DATA "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A server over TLS on 127.0.0.1 with the test certificate, answering every request with
// the same bytes and keeping what was asked.
class TlsServer final : public QObject {
public:
    explicit TlsServer(const QByteArray& answer)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(testTlsFile("tls.crt")));
        conf.setPrivateKey(QSslKey(testTlsFile("tls.key"), QSsl::Rsa));
        m_server.setSslConfiguration(conf);
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this, answer] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s, answer] {
                    requests += s->readAll();
                    if (requests.endsWith("\r\n\r\n")) {
                        s->write(answer);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString host() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString url(const QString& path) const { return host() + path; }
    QByteArray requests;

private:
    QSslServer m_server;
};

// Trusts the test certificate while it lives.
struct TrustTestCertificate {
    QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    TrustTestCertificate()
    {
        QSslConfiguration conf = before;
        conf.addCaCertificate(QSslCertificate(testTlsFile("tls.crt")));
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(before); }
};
