// The activation channel on Linux: a local socket, without Qt Network (linking it would cost
// every start its loading).
#include "activation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace darvel::app {

namespace {
constexpr char activateRequest[] = "activate\n";

// The socket's address; false when the path is too long for one.
bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray file = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (file.isEmpty() || file.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    memcpy(address->sun_path, file.constData(), size_t(file.size()));
    return true;
}
} // namespace

struct ActivationListener::Channel {
    int listener = -1;
    QString path;
};

ActivationListener::ActivationListener(QObject* parent) : QObject(parent) {}

ActivationListener::~ActivationListener()
{
    // A connection still open is one whose notifier is still enabled; the others were closed.
    for (QSocketNotifier* n : findChildren<QSocketNotifier*>()) {
        if (m_channel && n->socket() != m_channel->listener && n->isEnabled())
            ::close(int(n->socket()));
        delete n;
    }
    if (m_channel) {
        ::close(m_channel->listener);
        ::unlink(QFile::encodeName(m_channel->path).constData());
        delete m_channel;
    }
}

QString activationAddress(const QString& name)
{
    return QDir::tempPath() + u'/' + name;
}

QByteArray activationUserKey()
{
    return QByteArray::number(qulonglong(::getuid()));
}

bool ActivationListener::listen(const QString& path)
{
    sockaddr_un address;
    if (m_channel || !socketAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket left by a start that ended without removing it: the lock is this process's now,
    // so nobody listens there any more.
    ::unlink(address.sun_path);
    // Only the owner may connect, from the moment the socket exists.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_channel = new Channel{fd, path};
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        for (;;) {
            const int connection = ::accept4(m_channel->listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                return;
            auto* reader = new QSocketNotifier(connection, QSocketNotifier::Read, this);
            auto received = std::make_shared<QByteArray>();
            connect(reader, &QSocketNotifier::activated, this, [this, reader, connection, received] {
                char buffer[64];
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    return;
                if (n > 0)
                    received->append(buffer, n);
                const bool asked = received->contains("activate");
                if (n > 0 && !asked && received->size() < 64)
                    return;
                // The request is read, or the other end left or sent something else: closing is
                // the answer.
                reader->setEnabled(false);
                reader->deleteLater();
                ::close(connection);
                if (asked)
                    emit activationRequested();
            });
        }
    });
    return true;
}

bool askToActivate(const QString& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A first whose window has stopped answering leaves its queue of connections full; the
    // connection then waits, so it is given the same two seconds as the answer.
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const size_t length = sizeof activateRequest - 1;
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                      && ::send(fd, activateRequest, length, MSG_NOSIGNAL) == ssize_t(length);
    if (sent) {
        // The first answers by closing once it has read the request.
        const QDeadlineTimer deadline(2000);
        pollfd p{fd, POLLIN, 0};
        char c;
        while (::poll(&p, 1, int(deadline.remainingTime())) > 0 && ::read(fd, &c, 1) > 0) {
        }
    }
    ::close(fd);
    return sent;
}

} // namespace darvel::app
