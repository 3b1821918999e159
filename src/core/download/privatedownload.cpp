#include "privatedownload.h"

#include "logging.h"
#include "persiantext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace darvel::download {

// What keeps a sealed file from being written until the updater ends.
struct PrivateDownload::Held {
#ifdef Q_OS_WIN
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Held()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
#endif
};

PrivateDownload::PrivateDownload() = default;
PrivateDownload::~PrivateDownload() = default;

QString PrivateDownload::folderPrefix()
{
    return QStringLiteral("download-");
}

QString PrivateDownload::filePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(m_fileName);
}

bool PrivateDownload::create(const QString& parent, const QString& fileName, QString* error)
{
    remove();
    // A new folder of a name nobody can guess, for its owner alone (mkdtemp's 0700).
    QTemporaryDir dir(QDir(parent).filePath(folderPrefix() + QStringLiteral("XXXXXXXX")));
    if (!dir.isValid()) {
        *error = dir.errorString();
        return false;
    }
    dir.setAutoRemove(false);
    m_folder = dir.path();
    m_fileName = fileName;
    qCInfo(base::log::update) << "downloading into" << m_folder;
    return true;
}

bool PrivateDownload::seal(qint64 writtenBytes, QString* error)
{
    const QString path = filePath();
    QFile file(path);
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("فایل دانلودشده را نمی‌توان فقط‌خواندنی کرد: ")
                 + file.errorString();
        return false;
    }
#ifdef Q_OS_WIN
    // Read access for the updater, and no one may open the file for writing or delete it
    // while this handle is open; the setup program's own start only reads it.
    m_held = std::make_unique<Held>();
    m_held->handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_held->handle == INVALID_HANDLE_VALUE) {
        *error =
            QStringLiteral("فایل دانلودشده را نمی‌توان برای اجرا نگه داشت.");
        return false;
    }
    LARGE_INTEGER size;
    const qint64 onDisk = GetFileSizeEx(m_held->handle, &size) ? qint64(size.QuadPart) : -1;
#else
    const qint64 onDisk = QFileInfo(path).size();
#endif
    if (onDisk != writtenBytes) {
        *error = QStringLiteral("فایل دانلودشده %1 بایت دارد، نه %2 بایتی که نوشته شد.")
                     .arg(base::displayNumber(onDisk), base::displayNumber(writtenBytes));
        return false;
    }
    return true;
}

void PrivateDownload::remove()
{
    m_held.reset();
    if (m_folder.isEmpty())
        return;
    QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(m_folder).removeRecursively();
    m_folder.clear();
}

void PrivateDownload::removeLeftovers(const QString& parent)
{
    QDir dir(parent);
    const QStringList leftovers =
        dir.entryList({folderPrefix() + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : leftovers) {
        QDir folder(dir.filePath(name));
        // A sealed file is read-only; on Windows a folder is removed only once its files may be.
        for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden))
            QFile::setPermissions(folder.filePath(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (folder.removeRecursively())
            qCInfo(base::log::update) << "removed the leftover download" << folder.path();
        else
            qCWarning(base::log::update) << "cannot remove the leftover download" << folder.path();
    }
}

} // namespace darvel::download
