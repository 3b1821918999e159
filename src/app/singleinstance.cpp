/*
 * Lets one process at a time hold a data folder and lets a later start call up the window of the
 * first. acquire decides by a lock file; the holder then listens on a local socket whose name is
 * derived from the folder and user, and a start that finds the lock taken sends its request there.
 * The holder emits activationRequested in reply, and bringWindowToFront picks the window to raise.
 * The server needs the holder's event loop to answer.
 */
#include "singleinstance.h"

#include "datafolder.h"
#include "frmlock.h"
#include "logging.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace darvel::app {

namespace {
constexpr char activateRequest[] = "activate\n";
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains("activate"))
                    return;
                qCInfo(log::app) << "a second start asked for the window";
                emit activationRequested();
                // Closing the connection is the reply askFirstToShow waits for.
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFileName()
{
    return QStringLiteral("darvel.lock");
}

// Both starts must arrive at the same name, so links and relative paths are resolved first; a
// folder that does not exist has no canonical path and falls back to the cleaned absolute one. The
// hash keeps the name at 7 + 24 = 31 characters however long the path is.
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

SingleInstance::Outcome SingleInstance::acquire(const QString& dataDir, QString* error)
{
    m_lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(lockFileName()));
    // A running Darvel keeps its lock for days; only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        QFile::setPermissions(m_lock->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString name = serverName(dataDir);
        // A crash can leave the socket file behind, and listen would then fail. Removing it is
        // right only with the lock held, as here; earlier it could cut off a running holder.
        QLocalServer::removeServer(name);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(name))
            qCWarning(log::app) << "no activation server:" << m_server.errorString();
        qCInfo(log::app) << "holding the data folder" << dataDir;
        return Outcome::First;
    }
    // This error means another process has the lock; other errors, such as a folder that cannot be
    // written, fall through to Failed with a message.
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        m_lock->getLockInfo(&pid, &host, &application);
        qCInfo(log::app) << "data folder held by process" << pid << "on" << host;
        // Without an answer the outcome is still AlreadyRunning, because the lock decides and not
        // the socket.
        if (!askFirstToShow(serverName(dataDir)))
            qCWarning(log::app) << "the running Darvel did not answer";
        return Outcome::AlreadyRunning;
    }
    qCWarning(log::app) << "cannot create the lock file in" << dataDir << "error" << int(m_lock->error());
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

// Each of the three waits lasts at most 2 seconds, so a holder that hangs delays this start by
// about 6. True means the request was sent, not that a window came up.
bool SingleInstance::askFirstToShow(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(2000))
        return false;
    // The first answers by closing once it has read the request.
    socket.waitForDisconnected(2000);
    return true;
}

// The order of choice is the lock screen, the active modal window, a visible Frm1, then the first
// other visible window that is no tooltip or popup. With none of these nothing happens.
void bringWindowToFront()
{
    // A locked program shows its lock screen, never a window behind it.
    QWidget* target = privacy::FrmLock::isLocked() ? privacy::FrmLock::instance() : QApplication::activeModalWidget();
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
                continue;
            if (w->objectName() == QLatin1String("Frm1")) {
                target = w;
                break;
            }
            // Remembers the first candidate but keeps looking, since Frm1 may come later in the
            // list and takes precedence.
            if (!target)
                target = w;
        }
    }
    if (!target)
        return;
    // Raising alone would leave a minimized window minimized.
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
    qCInfo(log::app) << "window brought to the front:" << target->objectName();
}

} // namespace darvel::app
