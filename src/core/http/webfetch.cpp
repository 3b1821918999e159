/*
 * Fetches one resource in a single call that returns when the answer is whole or has failed. get()
 * follows redirects with one HttpClient, reads the body up to the limit, then settles on one
 * failure and removes chunk sizes only from a good answer. One clock spans all requests, and
 * abort(), called from an event that runs meanwhile, sets the flag its loops test.
 */
#include "webfetch.h"

#include "logging.h"
#include "textnumber.h"

#include <QElapsedTimer>

namespace darvel::http {

WebFetch::WebFetch(QObject* parent) : QObject(parent), m_client(this) {}

WebFetch::~WebFetch()
{
    abort();
}

void WebFetch::abort()
{
    m_aborted = true;
    m_client.cancel();
}

WebFetch::Answer WebFetch::get(const QUrl& url, qint64 maxBytes, int deadlineMs)
{
    Answer answer;
    m_aborted = false;
    m_running = true;
    Failure& f = answer.failure;
    f.host = url.host().isEmpty() ? url.toDisplayString() : url.host();
    QElapsedTimer clock;
    clock.start();
    const auto late = [&] { return clock.elapsed() >= deadlineMs; };
    const auto stop = [&] { return m_aborted || late(); };

    QUrl address = url;
    QByteArray head;
    for (int hops = 0;; ++hops) {
        // Each hop gets only what is left of the deadline, and at least 1 ms.
        m_client.setTimeout(qMax(1, deadlineMs - int(clock.elapsed())));
        m_client.start(address);
        while (m_client.isExecuting() && !stop())
            m_client.pump();
        head = m_client.headText();
        answer.status = head.size() >= 12 && head.startsWith("HTTP/") ? head.mid(9, 3).toInt() : 0;
        // With maxRedirects at 5, five redirects are followed; a sixth one is not, and its own
        // status and body become the answer.
        if (!isRedirect(answer.status) || hops >= maxRedirects || stop())
            break;
        const QUrl target = address.resolved(QUrl::fromEncoded(m_client.header("Location")));
        // A redirect may only lead to an address whose answer cannot be changed on the way.
        if (target.scheme() != QLatin1String("https")) {
            f.kind = Failure::Kind::Redirect;
            f.host = address.host();
            f.target = target.toDisplayString();
            break;
        }
        address = target;
    }

    bool tooLong = false;
    if (answer.status != 0 && !f.isFailure()) {
        while (!stop()) {
            // Asks for one byte beyond the limit: after 100 of 100 allowed bytes, a 101st shows
            // that the body is too long rather than just full.
            const QByteArray part = m_client.readPart(maxBytes + 1 - answer.body.size(), stop);
            if (part.isEmpty())
                break;
            answer.body += part;
            if (answer.body.size() > maxBytes) {
                tooLong = true;
                break;
            }
        }
    }
    const bool chunked = m_client.header("Transfer-Encoding").toLower().contains("chunked");
    const QByteArray length = m_client.header("Content-Length");
    const bool cut =
        !chunked && !length.isNull() && answer.body.size() < qint64(base::leadingNumber(QString::fromLatin1(length)));
    answer.aborted = m_aborted;
    // The order matters: a cancelled or late fetch also leaves a short body or no status, and
    // would otherwise be reported as Cut or Closed.
    if (m_aborted) {
        f.kind = Failure::Kind::Other;
        f.detail = QStringLiteral("the fetch was cancelled");
    } else if (late()) {
        f.kind = Failure::Kind::Timeout;
        f.seconds = (deadlineMs + 999) / 1000;
    } else if (tooLong) {
        f.kind = Failure::Kind::TooLong;
    } else if (f.isFailure()) {
        // the refused redirect
    } else if (answer.status == 0) {
        const Failure connection = m_client.failure();
        // A head that does not start with "HTTP/" leaves the status 0 although the client knows no
        // failure; this counts as Closed.
        f.kind = connection.isFailure() ? connection.kind : Failure::Kind::Closed;
        f.sslErrors = connection.sslErrors;
        f.detail = connection.detail;
        f.seconds = connection.seconds;
    } else if (cut) {
        f.kind = Failure::Kind::Cut;
    }
    m_client.cancel();
    if (f.isFailure()) {
        answer.error = persianReason(f);
        answer.body.clear(); // a broken answer is no text
        qCInfo(base::log::net) << "fetch of" << url.toDisplayString() << "failed:" << int(f.kind) << f.detail;
    } else if (chunked) {
        answer.body = unchunk(answer.body);
    }
    answer.security = f.isSecurity();
    m_running = false;
    return answer;
}

} // namespace darvel::http
