#include "singleinstance.h"

#include "datafolder.h"
#include "frmlock.h"
#include "logging.h"
#include "screenguard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QWidget>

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

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // A connection still open is one whose notifier is still enabled; the others were closed.
    for (QSocketNotifier* n : findChildren<QSocketNotifier*>()) {
        if (n->socket() != m_listener && n->isEnabled())
            ::close(int(n->socket()));
        delete n;
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

QString SingleInstance::lockFileName()
{
    return QStringLiteral("darvel.lock");
}

QString SingleInstance::serverName(const QString& dataDir)
{
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    QByteArray key = canonical.toUtf8();
#ifdef Q_OS_UNIX
    // Two users may keep the same folder; their servers must not meet.
    key += '\n' + QByteArray::number(qulonglong(::getuid()));
#endif
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("darvel-") + QString::fromLatin1(digest);
}

QString SingleInstance::socketPath(const QString& dataDir)
{
    return QDir::tempPath() + u'/' + serverName(dataDir);
}

bool SingleInstance::listen(const QString& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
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
    m_listener = fd;
    m_socketPath = path;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptRequests);
    return true;
}

void SingleInstance::acceptRequests()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd, received] {
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n > 0)
                received->append(buffer, n);
            const bool asked = received->contains("activate");
            if (n > 0 && !asked && received->size() < 64)
                return;
            // The request is read, or the other end left or sent something else: closing is
            // the answer.
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
            if (asked) {
                qCInfo(base::log::app) << "a second start asked for the window";
                emit activationRequested();
            }
        });
    }
}

SingleInstance::Outcome SingleInstance::acquire(const QString& dataDir, QString* error)
{
    m_lock = std::make_unique<base::FolderLock>(QDir(dataDir).filePath(lockFileName()));
    switch (m_lock->acquire()) {
    case base::FolderLock::Outcome::Acquired:
        if (!listen(socketPath(dataDir)))
            qCWarning(base::log::app) << "no activation socket:" << strerror(errno);
        qCInfo(base::log::app) << "holding the data folder" << dataDir;
        return Outcome::First;
    case base::FolderLock::Outcome::Held:
        qCInfo(base::log::app) << "data folder held by process" << m_lock->holderProcessId();
        m_lock.reset();
        if (!askFirstToShow(socketPath(dataDir)))
            qCWarning(base::log::app) << "the running Darvel did not answer";
        return Outcome::AlreadyRunning;
    case base::FolderLock::Outcome::Failed:
        break;
    }
    qCWarning(base::log::app) << "cannot create the lock file in" << dataDir << m_lock->errorString();
    if (error)
        *error =
            QStringLiteral(
                "در پوشه‌ی داده‌ها «\u2066%1\u2069» قفل دارول ساخته نمی‌شود، پس نمی‌توان مطمئن شد که دارول "
                "دیگری همین پوشه را به کار نمی‌برد. اجازه‌ی نوشتن در این پوشه را بدهید یا پوشه‌ی دیگری را "
                "با متغیر \u2066DARVEL_DATA\u2069 به دارول بدهید.")
                .arg(QDir::toNativeSeparators(QFileInfo(dataDir).absoluteFilePath()));
    m_lock.reset();
    return Outcome::Failed;
}

bool SingleInstance::askFirstToShow(const QString& path)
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

void bringWindowToFront()
{
    // A locked program shows its lock screen, never a window behind it, and a locked test its
    // window: full screen, as they were.
    if (privacy::ScreenGuard* guard = privacy::ScreenGuard::inCharge()) {
        guard->bringBack();
        qCInfo(base::log::app) << "guarded window brought to the front";
        return;
    }
    QWidget* target = QApplication::activeModalWidget();
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
                continue;
            if (w->objectName() == QLatin1String("Frm1")) {
                target = w;
                break;
            }
            if (!target)
                target = w;
        }
    }
    if (!target)
        return;
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
    qCInfo(base::log::app) << "window brought to the front:" << target->objectName();
}

} // namespace darvel::app
