/*
 * Relays bytes between pairs of sockets in the thread's own event loop. Each accepted client gets
 * an upstream connection, and one relay function serves every pair, called by socket signals and
 * by a timer. The pause flag is the state that other threads change while it runs.
 */
#include "tcpproxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

TcpProxy::TcpProxy(quint16 targetPort) : m_target(targetPort)
{
    start();
    // Waits until run() is listening, so port() is valid as soon as the constructor returns.
    m_ready.acquire();
}

TcpProxy::~TcpProxy()
{
    quit();
    // The thread must have ended before the members it uses are destroyed.
    wait();
}

void TcpProxy::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    m_port = server.serverPort();
    QList<QPair<QTcpSocket*, QTcpSocket*>> pairs;
    // Whatever arrived is passed on while not paused; held (in the proxy, not the kernel) while paused.
    auto relay = [&] {
        if (m_paused.loadAcquire())
            return;
        for (const auto& [client, upstream] : pairs) {
            // Bytes that arrive before the upstream is connected stay in the client's buffer; the
            // connected signal calls relay again.
            if (client->bytesAvailable() && upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(client->readAll());
            if (upstream->bytesAvailable())
                client->write(upstream->readAll());
        }
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* client = server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(&server);
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            pairs.append(qMakePair(client, upstream));
            for (QTcpSocket* s : {client, upstream}) {
                QObject::connect(s, &QTcpSocket::readyRead, &server, relay);
                QObject::connect(s, &QTcpSocket::connected, &server, relay);
            }
            // A side that closes closes the other once everything has gone through.
            QObject::connect(client, &QTcpSocket::disconnected, upstream, [&, upstream] {
                // A close during a pause is not passed to the other side, which would otherwise
                // notice it.
                if (!m_paused.loadAcquire())
                    upstream->disconnectFromHost();
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [&, client] {
                if (!m_paused.loadAcquire())
                    client->disconnectFromHost();
            });
        }
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &server, relay);
    // Data held during a pause raises no new readyRead on resume, so the timer picks it up within
    // about 20 ms.
    tick.start(20);
    m_ready.release();
    exec();
    // The sockets are children of the server, so they are deleted here while it still exists.
    for (const auto& [client, upstream] : pairs) {
        client->abort();
        upstream->abort();
        delete client;
        delete upstream;
    }
}
