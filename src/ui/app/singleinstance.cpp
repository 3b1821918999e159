/*
 * Uses a lock file in the data folder to decide which start may work there. The start that gets
 * the lock listens at an address derived from the folder and the user; one that finds it held
 * sends a request to the same address and reports AlreadyRunning. The request comes out as
 * activationRequested(), and bringWindowToFront() chooses the window to raise.
 */
#include "singleinstance.h"

#include "activation.h"
#include "datafolder.h"
#include "frmlock.h"
#include "logging.h"
#include "screenguard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <memory>

namespace darvel::app {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFileName()
{
    return QStringLiteral("darvel.lock");
}

QString SingleInstance::serverName(const QString& dataDir)
{
    // The canonical path makes links and relative spellings of one folder give one name. It is
    // empty for a folder that does not exist, hence the fallback to the cleaned absolute path.
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    QByteArray key = canonical.toUtf8();
    // Two users may keep the same folder; their servers must not meet.
    key += '\n' + activationUserKey();
    // The name is 31 characters however long the path is, "darvel-" plus 24 hex digits, which
    // helps it fit the short limit on Unix socket paths.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("darvel-") + QString::fromLatin1(digest);
}

QString SingleInstance::socketPath(const QString& dataDir)
{
    return activationAddress(serverName(dataDir));
}

SingleInstance::Outcome SingleInstance::acquire(const QString& dataDir, QString* error)
{
    m_lock = std::make_unique<base::FolderLock>(QDir(dataDir).filePath(lockFileName()));
    switch (m_lock->acquire()) {
    case base::FolderLock::Outcome::Acquired:
        m_listener = std::make_unique<ActivationListener>();
        // Connected before listen(), so a request cannot arrive without a receiver.
        connect(m_listener.get(), &ActivationListener::activationRequested, this, [this] {
            qCInfo(base::log::app) << "a second start asked for the window";
            emit activationRequested();
        });
        // A failed channel is only logged: the lock alone decides who is first, and the program
        // runs on without being reachable.
        if (!m_listener->listen(socketPath(dataDir)))
            qCWarning(base::log::app) << "no activation channel at" << socketPath(dataDir);
        qCInfo(base::log::app) << "holding the data folder" << dataDir;
        return Outcome::First;
    case base::FolderLock::Outcome::Held:
        qCInfo(base::log::app) << "data folder held by process" << m_lock->holderProcessId();
        m_lock.reset();
        if (!askToActivate(socketPath(dataDir)))
            qCWarning(base::log::app) << "the running Darvel did not answer";
        // Returned even when the request went unanswered, since the folder is still held by
        // another process.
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
    // Reset only after errorString() has been read for the log.
    m_lock.reset();
    return Outcome::Failed;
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
    // A modal dialog comes first because it blocks input to the windows behind it.
    QWidget* target = QApplication::activeModalWidget();
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
                continue;
            // Frm1 wins wherever it stands in the list; otherwise the first visible window that is
            // no tooltip or popup is taken.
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
    // raise() does not restore a minimized window. showNormal() is kept to that case because it
    // would also end a maximized or full-screen state.
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
    qCInfo(base::log::app) << "window brought to the front:" << target->objectName();
}

} // namespace darvel::app
