#include "singleupdater.h"

#include "logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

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
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    QByteArray key = canonical.toUtf8() + "\nupdater";
#ifdef Q_OS_UNIX
    // Two users may keep the same folder; their updaters must not meet.
    key += '\n' + QByteArray::number(qulonglong(::getuid()));
#endif
    return QStringLiteral("darvel-updater-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleUpdater::Outcome SingleUpdater::acquire(const QString& dataDir, QString* error)
{
    m_lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(lockFileName()));
    // An updater may stay open for hours; only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    const QString name = serverName(dataDir);
    if (m_lock->tryLock(0)) {
        QFile::setPermissions(m_lock->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_server = new QLocalServer(this);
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
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        m_lock->getLockInfo(&pid, &host, &application);
        qCInfo(base::log::update) << "an updater runs already, process" << pid;
        QLocalSocket ask;
        ask.connectToServer(name);
        if (ask.waitForConnected(2000))
            ask.waitForDisconnected(2000);
        m_lock.reset();
        return Outcome::AlreadyRunning;
    }
    if (error)
        *error =
            QStringLiteral(
                "در پوشه‌ی داده‌ها «\u2066%1\u2069» قفل برنامه‌ی به‌روزرسانی ساخته نمی‌شود؛ "
                "اجازه‌ی نوشتن در این پوشه را بدهید.")
                .arg(QDir::toNativeSeparators(QFileInfo(dataDir).absoluteFilePath()));
    m_lock.reset();
    return Outcome::Failed;
}

} // namespace darvel::download
