#include "webfetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslError>
#include <QStringList>
#include <QTimer>

namespace darvel::http {

WebFetch::WebFetch(QObject* parent) : QObject(parent)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_manager = new QNetworkAccessManager(this);
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

WebFetch::~WebFetch()
{
    abort();
}

void WebFetch::abort()
{
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

WebFetch::Answer WebFetch::get(const QUrl& url, qint64 maxBytes, int deadlineMs)
{
    Answer answer;
    m_aborted = false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Darvel"));
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;

    QString refused;
    QStringList tlsErrors;
    bool late = false;
    bool tooLong = false;
    QEventLoop loop;
    connect(reply, &QNetworkReply::redirected, this, [&, reply](const QUrl& target) {
        // A redirect may only lead to an address whose answer cannot be changed on the way.
        if (target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
            return;
        }
        refused = QStringLiteral("the server sent the request on to %1, which is not an https address")
                      .arg(target.toDisplayString());
        reply->abort();
    });
    connect(reply, &QNetworkReply::sslErrors, this, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            tlsErrors << e.errorString();
    });
    connect(reply, &QNetworkReply::readyRead, this, [&, reply] {
        if (reply->bytesAvailable() + answer.body.size() > maxBytes) {
            tooLong = true;
            reply->abort();
            return;
        }
        answer.body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [&, reply] {
        late = true;
        reply->abort();
    });
    deadline.start(deadlineMs);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    if (!tooLong && reply->isOpen())
        answer.body += reply->readAll();

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool cut = announced.isValid() && answer.body.size() < announced.toLongLong();
    answer.aborted = m_aborted;
    // Errors below the content range are the connection's (refused, reset, TLS, proxy); an
    // HTTP error status is an answer with a body like any other.
    const bool broken = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    if (m_aborted)
        answer.error = QStringLiteral("the fetch was cancelled");
    else if (late)
        answer.error = QStringLiteral("no whole answer within %1 seconds").arg(deadlineMs / 1000.0);
    else if (tooLong)
        answer.error = QStringLiteral("the answer is too long");
    else if (!refused.isEmpty())
        answer.error = refused;
    else if (!tlsErrors.isEmpty())
        answer.error = QStringLiteral("the secure connection failed: ") + tlsErrors.join(QStringLiteral("; "));
    else if (broken)
        answer.error = reply->errorString();
    else if (cut)
        answer.error = QStringLiteral("the answer was cut off after %1 of %2 bytes")
                           .arg(answer.body.size())
                           .arg(announced.toLongLong());
    answer.security = !m_aborted && !late && !tooLong && (!refused.isEmpty() || !tlsErrors.isEmpty());
    if (!answer.error.isEmpty())
        answer.body.clear(); // a broken answer is no text
    m_reply = nullptr;
    reply->deleteLater();
    return answer;
}

} // namespace darvel::http
