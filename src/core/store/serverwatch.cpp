#include "serverwatch.h"

#include "logging.h"
#include "serverconnection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#endif

namespace darvel::store::serverwatch {

namespace {

// The peer a socket was connected to when it was watched: a socket number that now names
// another connection is left alone.
QByteArray peerOf(qintptr socket)
{
#if defined(Q_OS_LINUX)
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(int(socket), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(&peer), int(size));
#else
    Q_UNUSED(socket);
    return QByteArrayLiteral("-");
#endif
}

struct Entry {
    qintptr socket = -1;
    QByteArray peer;
    int seconds = 15;
    bool gaveUp = false;
};

class Watch {
public:
    ~Watch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void watch(const QString& name, qintptr socket, int seconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.insert(name, Entry{socket, peerOf(socket), seconds, false});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

    void forget(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(name);
        if (it != m_entries.end())
            it->socket = -1; // the flag stays until the connection is watched again
    }

    bool gaveUp(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.value(name).gaveUp;
    }

    std::atomic<int> longWork{0};

    // The owner's heartbeat: its event loop runs a timer that beats.
    void beat() { m_lastBeat.store(now()); }
    void startBeating()
    {
        if (m_beating || !QCoreApplication::instance())
            return;
        m_beating = true;
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, [this] { beat(); });
        timer->start(200);
        beat();
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // How long the owner has been away from its event loop (a program without one, such as a
    // command, is always away: its waits are bounded by the socket's silence alone).
    qint64 sinceBeat() const
    {
        const qint64 last = m_lastBeat.load();
        return last < 0 ? std::numeric_limits<qint64>::max() : now() - last;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                Entry& e = *it;
                if (e.socket < 0 || e.gaveUp)
                    continue;
                const qint64 bound = qint64(e.seconds) * 1000 * (longWork.load() > 0 ? 10 : 1);
                if (sinceBeat() < bound)
                    continue;
                const qint64 silent = silentFor(e.socket);
                if (silent < bound || peerOf(e.socket) != e.peer)
                    continue;
                qCWarning(base::log::store)
                    << "server silent for" << silent << "ms on" << it.key() << "; the wait is given up";
                e.gaveUp = true;
                cut(e.socket);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QHash<QString, Entry> m_entries;
    std::thread m_thread;
    std::atomic<qint64> m_lastBeat{-1};
    bool m_beating = false; // touched by the owner's thread only
};

Watch& theWatch()
{
    static Watch w;
    return w;
}

} // namespace

void watch(const QSqlDatabase& connection, int seconds)
{
    const qintptr socket = serverSocket(connection);
    if (socket < 0)
        return;
    theWatch().startBeating();
    theWatch().watch(connection.connectionName(), socket, seconds);
}

void forget(const QString& connectionName)
{
    theWatch().forget(connectionName);
}

bool gaveUp(const QString& connectionName)
{
    return theWatch().gaveUp(connectionName);
}

LongWork::LongWork()
{
    ++theWatch().longWork;
}

LongWork::~LongWork()
{
    --theWatch().longWork;
}

qint64 silentFor(qintptr socket)
{
#if defined(Q_OS_LINUX)
    // The kernel keeps, for each connection, how long ago data last came in.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return -1;
    return qint64(info.tcpi_last_data_recv);
#else
    // No such account on this platform yet: a wait is not bounded here.
    Q_UNUSED(socket);
    return -1;
#endif
}

void cut(qintptr socket)
{
#if defined(Q_OS_UNIX)
    // A reader blocked on the socket wakes to its end at once.
    ::shutdown(int(socket), SHUT_RDWR);
#else
    // Only reached where unansweredFor() can tell a wait (Windows: SIO_TCP_INFO, then
    // shutdown(SD_BOTH) from winsock).
    Q_UNUSED(socket);
#endif
}

} // namespace darvel::store::serverwatch
