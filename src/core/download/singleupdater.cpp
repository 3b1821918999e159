/*
 * Lets one process at a time act as the updater of a data folder. acquire() takes a lock file in
 * that folder; the winner then listens on a local server whose name is derived from the folder,
 * and a process that finds the lock held connects to that name and gives up. The connection itself
 * is the request: no bytes are sent, and each one accepted becomes activationRequested(). The lock
 * alone decides who is first, so a failed listen is logged and the result is still First.
 */
#include "singleupdater.h"

#include "folderlock.h"
#include "logging.h"
#include "persiantext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace darvel::download {

SingleUpdater::SingleUpdater(QObject* parent) : QObject(parent) {}

SingleUpdater::~SingleUpdater() = default;

QString SingleUpdater::lockFileName()
{
    return QStringLiteral("Darvelshupdate.lock");
}

QString SingleUpdater::serverName(const QString& dataDir)
{
    // The canonical path makes a symbolic link and its target give one name. It is empty for a
    // folder that does not exist, so the cleaned absolute path stands in.
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    QByteArray key = canonical.toUtf8() + "\nupdater";
#ifdef Q_OS_UNIX
    // Two users may keep the same folder; their updaters must not meet.
    key += '\n' + QByteArray::number(qulonglong(::getuid()));
#endif
    // 24 hex digits keep 96 bits of the hash: a short name without path separators, whatever the
    // folder is called.
    return QStringLiteral("darvel-updater-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleUpdater::Outcome SingleUpdater::acquire(const QString& dataDir, QString* error)
{
    m_lock = std::make_unique<base::FolderLock>(QDir(dataDir).filePath(lockFileName()));
    const QString name = serverName(dataDir);
    switch (m_lock->acquire()) {
    case base::FolderLock::Outcome::Acquired: {
        m_server = new QLocalServer(this);
        // Must be set before listen(), which creates the socket with these permissions.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // A server left by an updater that was killed: the lock is this process's now.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            qCWarning(base::log::update) << "no activation server:" << m_server->errorString();
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                s->disconnectFromServer();
                emit activationRequested();
            }
        });
        qCInfo(base::log::update) << "the updater of" << dataDir;
        return Outcome::First;
    }
    case base::FolderLock::Outcome::Held: {
        qCInfo(base::log::update) << "an updater runs already, process" << m_lock->holderProcessId();
        m_lock.reset();
        QLocalSocket ask;
        ask.connectToServer(name);
        // The running updater closes the connection as soon as it takes it, so the disconnect
        // marks the request as seen. Without an answer the result is the same after the waits end.
        if (ask.waitForConnected(2000))
            ask.waitForDisconnected(2000);
        return Outcome::AlreadyRunning;
    }
    case base::FolderLock::Outcome::Failed:
        break;
    }
    qCWarning(base::log::update) << "no updater lock:" << m_lock->errorString();
    if (error)
        *error =
            QStringLiteral(
                "در پوشه‌ی داده‌ها «%1» قفل برنامه‌ی به‌روزرسانی ساخته نمی‌شود؛ "
                "اجازه‌ی نوشتن در این پوشه را بدهید.")
                .arg(base::isolate(QDir::toNativeSeparators(QFileInfo(dataDir).absoluteFilePath())));
    m_lock.reset();
    return Outcome::Failed;
}

} // namespace darvel::download
