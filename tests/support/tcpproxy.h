#pragma once

#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>

// A TCP proxy on 127.0.0.1 between a client and a server, on a thread of its own: paused, it
// keeps every connection open and accepts new ones but passes nothing on, as a proxy or a
// machine that froze does (the kernel still acknowledges every packet, so neither side's
// keepalives or timeouts see anything wrong).
class TcpProxy final : public QThread {
public:
    explicit TcpProxy(quint16 targetPort);
    ~TcpProxy() override;

    quint16 port() const { return m_port; }
    void pause() { m_paused.storeRelease(1); }
    void resume() { m_paused.storeRelease(0); }

protected:
    void run() override;

private:
    quint16 m_target;
    quint16 m_port = 0;
    QAtomicInt m_paused{0};
    QSemaphore m_ready;
};
