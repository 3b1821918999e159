#pragma once

#include "failure.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAbstractSocket;

namespace darvel::http {

// One HTTP/1.1 GET at a time over a plain socket (TLS for https addresses), through the
// system's proxy when it names one. It keeps the
// response head exactly as the server sent it (interim 1xx heads before it are skipped),
// and it never blocks the caller's thread for long: while it waits it runs the thread's
// pending events.
class HttpClient final : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // How long to wait for the connection, the head or the next part of the body.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    // Connects and sends the request; the answer is read by the calls below.
    void start(const QUrl& url, const QByteArray& extraHeaderLines = {}, const QString& user = {},
               const QString& password = {});
    // True until the whole head has arrived, the connection failed or the wait timed out.
    bool isExecuting() const;
    // Runs pending events once, waiting a little for the socket.
    void pump();
    // The response head as received, status line first, up to and including the empty
    // line; empty when the server answered nothing.
    QByteArray headText() const { return m_head; }
    // The value of a response header (the first of that name), or a null array.
    QByteArray header(const QByteArray& name) const;
    // The next part of the body, at most max bytes; waits (running events) until data
    // arrives. Empty at the end of the body: the server closed the connection, sent the
    // length it announced, or went silent for longer than the timeout.
    QByteArray readPart(qint64 max, const std::function<bool()>& stop = {});
    // Drops the connection.
    void cancel();
    // Why no head arrived: the connection failed, timed out or was closed, or the head was
    // too long. None while the request runs and once a head has arrived.
    Failure failure() const;

    static constexpr qint64 maxHeadBytes = 64 * 1024;
    static constexpr qint64 readBufferSize = 1024 * 1024;

private:
    void onReadyRead();
    void takeHead();

    QPointer<QAbstractSocket> m_socket;
    QByteArray m_buffer;
    QByteArray m_head;
    bool m_headDone = false;
    bool m_closed = true;
    qint64 m_bodyRead = 0;
    qint64 m_limit = -1; // the length the head announced, -1 when it announced none
    int m_timeout = 30000;
    QElapsedTimer m_sinceData;
    Failure m_failure;
};

// The body of a chunked answer without its chunk sizes.
QByteArray unchunk(const QByteArray& data);
// Whether a status sends the request on to the address in its Location header.
bool isRedirect(int status);

} // namespace darvel::http
