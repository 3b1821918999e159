/*
 * Sends one GET over a socket and hands back the answer in two stages: the head whole, then the
 * body in parts. start() resets the state, connects and queues the request; the caller runs pump()
 * while isExecuting() holds, reads the head and calls readPart() until it returns nothing. Socket
 * signals lead to onReadyRead(), which gathers bytes in m_buffer until takeHead() finds the end of
 * the head; later bytes wait in the socket. m_closed and m_sinceData end the waiting, and
 * failure() uses both when no head came.
 */
#include "httpclient.h"

#include "logging.h"
#include "textnumber.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace darvel::http {

// The body of a chunked answer without its chunk sizes.
QByteArray unchunk(const QByteArray& data)
{
    // For "4\r\nWiki\r\n0\r\n\r\n" the size line ends at 2, the four bytes from 3 are kept, the
    // line break after them is skipped, and the size 0 ends the loop with "Wiki".
    QByteArray body;
    int at = 0;
    while (at < data.size()) {
        const int eol = data.indexOf('\n', at);
        if (eol < 0)
            break;
        bool ok = false;
        // The size is hexadecimal and may carry an extension after a semicolon: "1A;x=y" gives 26.
        const int size = data.mid(at, eol - at).split(';').first().trimmed().toInt(&ok, 16);
        if (!ok || size <= 0)
            break;
        body += data.mid(eol + 1, size);
        at = eol + 1 + size;
        while (at < data.size() && (data[at] == '\r' || data[at] == '\n'))
            ++at;
    }
    return body;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

namespace {

Failure::Kind kindOf(QAbstractSocket::SocketError e)
{
    // A close by the server does not get here; the handler in start() filters it out.
    switch (e) {
    case QAbstractSocket::HostNotFoundError:
        return Failure::Kind::HostNotFound;
    case QAbstractSocket::ConnectionRefusedError:
        return Failure::Kind::Refused;
    case QAbstractSocket::SocketTimeoutError:
        return Failure::Kind::Timeout;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return Failure::Kind::Tls;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return Failure::Kind::Proxy;
    default:
        return Failure::Kind::Other;
    }
}

// An interim answer (100 Continue, 102 Processing, 103 Early Hints) comes before the real
// one and is no answer itself; 101 would switch protocols and is taken as it is.
bool isInterim(const QByteArray& head)
{
    // Twelve bytes reach just past the status: in "HTTP/1.1 100" it stands at 9 to 11.
    if (head.size() < 12 || !head.startsWith("HTTP/1."))
        return false;
    const QByteArray status = head.mid(9, 3);
    return status.startsWith('1') && status != "101";
}

// The proxy the system names for an address: none, one that tunnels (http or socks), or
// one that takes plain requests whole.
QNetworkProxy proxyFor(const QUrl& url)
{
    // The first usable entry wins, but a "no proxy" entry ahead of it means a direct connection;
    // other proxy types are passed over.
    for (const QNetworkProxy& p : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        if (p.type() == QNetworkProxy::HttpProxy || p.type() == QNetworkProxy::Socks5Proxy)
            return p;
        if (p.type() == QNetworkProxy::NoProxy)
            break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient()
{
    // The socket must go while the members still exist, because its handlers write to them.
    cancel();
}

void HttpClient::start(const QUrl& url, const QByteArray& extraHeaderLines, const QString& user,
                       const QString& password)
{
    // cancel() also sets m_closed, so it has to come before the reset below.
    cancel();
    m_buffer.clear();
    m_head.clear();
    m_headDone = false;
    m_limit = -1;
    m_bodyRead = 0;
    m_failure = Failure();
    m_failure.host = url.host().isEmpty() ? url.toDisplayString() : url.host();
    m_closed = false;
    m_sinceData.start();

    const bool tls = url.scheme() == QLatin1String("https");
    if (!url.isValid() || (!tls && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) {
        m_failure.kind = Failure::Kind::Unsupported;
        m_failure.host = url.toDisplayString();
        // Ends the caller's isExecuting() loop at once; failure() then gives the kind set above.
        m_closed = true;
        return;
    }
    if (tls && !QSslSocket::supportsSsl()) {
        m_failure.kind = Failure::Kind::Tls;
        m_failure.detail = QStringLiteral("TLS is not available on this system");
        m_closed = true;
        return;
    }
    QAbstractSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QAbstractSocket::readyRead, this, &HttpClient::onReadyRead);
    // Large enough that a fast server is read in few, large parts; bounded, so that a
    // reader busy writing holds the server back instead of filling the memory.
    socket->setReadBufferSize(readBufferSize);
    // The errors are only collected. Nothing here tells Qt to ignore them, so the handshake fails
    // and errorOccurred sets the kind.
    if (tls)
        connect(static_cast<QSslSocket*>(socket), &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_failure.sslErrors += errors; });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        // The last bytes may complete the head, so they are taken before the connection counts as
        // closed.
        onReadyRead();
        m_closed = true;
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) {
        // The request asks for "Connection: close", so the server's closing is the normal end of
        // an answer. If no head came before it, failure() reports Closed. The first error recorded
        // is kept.
        if (e != QAbstractSocket::RemoteHostClosedError && m_failure.kind == Failure::Kind::None) {
            m_failure.kind = kindOf(e);
            m_failure.detail = socket->errorString();
            qCWarning(base::log::net) << "connection error:" << m_failure.detail;
        }
        onReadyRead();
        m_closed = true;
    });

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = tls ? 443 : 80;
    // An https address on port 8443 gets ":8443" in its Host line; one on 443 gets no port.
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    // The system's proxy, as the desktop's programs use it: a secure connection is tunnelled
    // through it, a plain request is handed to it whole.
    const QNetworkProxy proxy = proxyFor(url);
    const bool viaProxy = !tls && proxy.type() == QNetworkProxy::HttpProxy;
    // A proxy that takes plain requests needs the whole address in the request line, not just the
    // path.
    if (viaProxy)
        target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    // For a plain request the socket connects to the proxy as if it were the server, so Qt must
    // not apply a proxy of its own on top.
    socket->setProxy(viaProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host
                         + "\r\nUser-Agent: Darvel\r\nAccept: */*\r\nConnection: close\r\n";
    // A user given by the caller replaces both the name and the password in the address, so the
    // two sources are never mixed.
    const QString name = user.isEmpty() ? url.userName() : user;
    const QString secret = user.isEmpty() ? url.password() : password;
    if (!name.isEmpty())
        request += "Authorization: Basic " + (name + ':' + secret).toUtf8().toBase64() + "\r\n";
    if (viaProxy && !proxy.user().isEmpty())
        request += "Proxy-Authorization: Basic " + (proxy.user() + ':' + proxy.password()).toUtf8().toBase64() + "\r\n";
    // Each extra line must bring its own "\r\n"; the next append is the empty line that ends the
    // request.
    request += extraHeaderLines;
    request += "\r\n";

    if (viaProxy)
        socket->connectToHost(proxy.hostName(), proxy.port());
    else if (tls)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(url.host(), quint16(url.port(defaultPort)));
    else
        socket->connectToHost(url.host(), quint16(url.port(defaultPort)));
    // Never the user name or password, only where the request goes.
    qCInfo(base::log::net) << "GET" << url.adjusted(QUrl::RemoveUserInfo).toString();
    // Written once the connection stands; the socket keeps it until then.
    socket->write(request);
}

bool HttpClient::isExecuting() const
{
    // m_sinceData restarts whenever data arrives, so the timeout measures silence, not the length
    // of the whole request.
    if (m_headDone || m_closed)
        return false;
    return m_sinceData.elapsed() < m_timeout;
}

void HttpClient::pump()
{
    // The timer ends the loop after 20 ms even when the socket stays silent, so callers can test
    // their own stop conditions between calls. The local loop is the receiver, so these
    // connections vanish with it.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    if (m_socket) {
        connect(m_socket, &QAbstractSocket::readyRead, &loop, &QEventLoop::quit);
        connect(m_socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        connect(m_socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    }
    loop.exec();
}

void HttpClient::onReadyRead()
{
    if (!m_socket)
        return;
    m_sinceData.start();
    // The head is gathered here; the body stays in the socket, whose bounded buffer
    // holds the server back while the caller is busy writing.
    if (!m_headDone) {
        // This can bring the first body bytes along; takeHead() leaves them in m_buffer for
        // readPart().
        m_buffer += m_socket->readAll();
        takeHead();
        // A head this long is no answer of a web server: the connection is dropped.
        if (!m_headDone && m_buffer.size() > maxHeadBytes) {
            m_buffer.clear();
            m_failure.kind = Failure::Kind::HeadTooLong;
            cancel();
        }
    }
}

void HttpClient::takeHead()
{
    // The head ends at the first empty line, with either kind of line break. In "HTTP/1.1 200
    // OK\n\nabc\r\n\r\n" the bare pair gives length 17 and the other 24, so 17 is taken and "abc"
    // stays in the body.
    for (;;) {
        const int end = m_buffer.indexOf("\r\n\r\n");
        int length = end >= 0 ? end + 4 : -1;
        const int bare = m_buffer.indexOf("\n\n");
        if (bare >= 0 && (length < 0 || bare + 2 < length))
            length = bare + 2;
        if (length < 0)
            return;
        m_head = m_buffer.left(length);
        qCInfo(base::log::net) << "answer:" << m_head.left(m_head.indexOf('\n')).trimmed();
        m_buffer.remove(0, length);
        if (!isInterim(m_head))
            break;
        // The real head may already follow in m_buffer; if not, the next round returns and waits
        // for more data.
        m_head.clear();
    }
    m_headDone = true;
    const QByteArray announced = header("Content-Length");
    m_limit = announced.isNull() ? -1 : qint64(base::leadingNumber(QString::fromLatin1(announced)));
}

QByteArray HttpClient::header(const QByteArray& name) const
{
    const QList<QByteArray> lines = m_head.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QByteArray HttpClient::readPart(qint64 max, const std::function<bool()>& stop)
{
    if (!m_headDone)
        return QByteArray(); // a body without a head cannot be told from noise
    const qint64 limit = m_limit;
    // With 10 bytes announced and 8 read, a max of 100 becomes 2. Once all 10 are read this is 0,
    // and the call returns without waiting for the server to close.
    const qint64 wanted = limit < 0 ? max : qMin(max, limit - m_bodyRead);
    if (wanted <= 0)
        return QByteArray();
    auto available = [this] { return m_buffer.size() + (m_socket ? m_socket->bytesAvailable() : 0); };
    // Bytes that arrived before the close are still handed out; only an empty supply ends the
    // wait.
    while (available() == 0 && !m_closed && m_sinceData.elapsed() < m_timeout) {
        if (stop && stop())
            return QByteArray();
        pump();
    }
    QByteArray part;
    // Bytes left over from the head come before those in the socket, so they must go out first.
    if (!m_buffer.isEmpty()) {
        part = m_buffer.left(int(wanted));
        m_buffer.remove(0, part.size());
    } else if (m_socket) {
        part = m_socket->read(wanted);
    }
    m_bodyRead += part.size();
    return part;
}

void HttpClient::cancel()
{
    if (m_socket) {
        // m_socket is cleared and the handlers are disconnected before abort(), which may emit
        // signals at once. deleteLater() is needed because onReadyRead() can call this from inside
        // the socket's own signal.
        QAbstractSocket* socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_closed = true;
}

Failure HttpClient::failure() const
{
    Failure f = m_failure;
    // A recorded failure wins; the others are derived only while no head has arrived. The timeout
    // is tested first, so a request cancelled after its wait ran out still counts as timed out.
    if (f.kind == Failure::Kind::None && !m_headDone) {
        if (m_sinceData.isValid() && m_sinceData.elapsed() >= m_timeout) {
            f.kind = Failure::Kind::Timeout;
            // Rounded up: 1500 ms is told as 2 seconds.
            f.seconds = (m_timeout + 999) / 1000;
        } else if (m_closed) {
            f.kind = Failure::Kind::Closed;
        }
    }
    return f;
}

} // namespace darvel::http
