#include "workfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace darvel::base {

namespace {
const QString prefix = QStringLiteral("darvel-work-");
const QString ownerFile = QStringLiteral("owner.lock");

// This process's own folders: its lock on a folder is not asked of itself.
QMutex ownMutex;
QSet<QString>& ownFolders()
{
    static QSet<QString> folders;
    return folders;
}
} // namespace

WorkFolder::WorkFolder() : m_dir(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("XXXXXX")))
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    auto lock = std::make_unique<FolderLock>(m_dir.filePath(ownerFile));
    if (lock->acquire() != FolderLock::Outcome::Acquired) {
        m_error = lock->errorString();
        return;
    }
    m_lock = std::move(lock);
    QMutexLocker locker(&ownMutex);
    ownFolders().insert(QFileInfo(m_dir.path()).fileName());
}

WorkFolder::~WorkFolder()
{
    m_lock.reset(); // before the folder goes, the lock file in it with it
    QMutexLocker locker(&ownMutex);
    ownFolders().remove(QFileInfo(m_dir.path()).fileName());
}

int removeLeftoverWorkFolders()
{
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QFileInfo& entry : temp.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        {
            QMutexLocker locker(&ownMutex);
            if (ownFolders().contains(entry.fileName()))
                continue;
        }
        const QString lockFile = QDir(entry.filePath()).filePath(ownerFile);
        bool unheld = false;
        if (QFileInfo::exists(lockFile)) {
            FolderLock probe(lockFile);
            unheld = probe.acquire() == FolderLock::Outcome::Acquired;
        } else {
            // made a moment ago and not yet locked, or left between the two
            unheld = entry.lastModified().secsTo(QDateTime::currentDateTime()) > 60;
        }
        if (unheld && QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    // Earlier versions made the workbook of an export, or the preview's copy of the table, in a
    // folder named after the program; a folder that holds nothing else is such a leftover.
    for (const QFileInfo& entry :
         temp.entryInfoList({QStringLiteral("Darvel-??????")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QStringList inside =
            QDir(entry.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const bool leftover = !inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](const QString& name) {
            return name == QLatin1String("export.xlsx") || name == QLatin1String("table.pdf");
        });
        if (leftover && entry.lastModified().secsTo(QDateTime::currentDateTime()) > 60
            && QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace darvel::base
