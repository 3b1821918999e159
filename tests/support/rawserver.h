#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// An HTTP server on 127.0.0.1 that answers each request with crafted bytes. The answer
// for a request is chosen by its path; it may be sent in pieces, and the connection may
// stay open (stall) or be closed after it.
class RawServer final : public QObject {

public:
    struct Answer {
        QByteArray bytes;  // what is sent, head and body
        bool close = true; // close the connection afterwards
        int piece = 0;     // send in pieces of this many bytes (0: all at once)
        int pauseMs = 0;   // wait between pieces
    };

    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto* request = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                    *request += s->readAll();
                    if (!request->contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    requests << *request;
                    const QByteArray path = request->split(' ').value(1);
                    answer(s, m_answers.value(path, notFound()));
                });
                connect(s, &QTcpSocket::disconnected, s, [s, request] {
                    delete request;
                    s->deleteLater();
                });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void set(const QByteArray& path, const Answer& a) { m_answers[path] = a; }
    void set(const QByteArray& path, const QByteArray& bytes) { m_answers[path] = Answer{bytes}; }
    static QByteArray ok(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    static Answer notFound() { return Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}; }

    QList<QByteArray> requests;

private:
    void answer(QTcpSocket* s, const Answer& a)
    {
        if (a.piece <= 0) {
            s->write(a.bytes);
            finish(s, a);
            return;
        }
        auto* offset = new int(0);
        auto* timer = new QTimer(s);
        connect(timer, &QTimer::timeout, s, [this, s, a, offset, timer] {
            s->write(a.bytes.mid(*offset, a.piece));
            *offset += a.piece;
            if (*offset >= a.bytes.size()) {
                timer->stop();
                delete offset;
                finish(s, a);
            }
        });
        timer->start(a.pauseMs);
    }
    void finish(QTcpSocket* s, const Answer& a)
    {
        if (a.close) {
            s->flush();
            s->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
};
