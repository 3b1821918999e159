/*
 * Carries out the file operations of files.h with direct POSIX calls, on paths encoded by
 * QFile::encodeName. Failures come back as false, except in syncFolder, which reports none.
 */
#include "files.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace darvel::base {

bool syncFile(QFileDevice& file)
{
    return ::fsync(file.handle()) == 0;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    // rename() replaces an existing target in one step, so the name never goes missing, but both
    // paths must be on the same file system.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool linkFile(const QString& file, const QString& link)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0;
}

bool createOwnerOnlyFile(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name exists, even as a symbolic link.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The umask only takes bits away; fchmod makes the mode exact whatever it is.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // errno is read before close(), which may overwrite it.
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

} // namespace darvel::base
