#include "folderlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace darvel::base {

namespace {

std::function<void(FolderLock::Step)> g_afterStep;

void after(FolderLock::Step step)
{
    if (g_afterStep)
        g_afterStep(step);
}

QByteArray holderText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8()
           + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

#ifndef Q_OS_WIN
QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The kernel's lock on the open file; false with errno when it is not ours. Where the
// file system has no flock (some network shares), a POSIX record lock stands in.
bool lockOpenFile(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return false;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0)
        return true;
    if (errno == EACCES)
        errno = EWOULDBLOCK;
    return false;
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}
#endif

} // namespace

#ifdef Q_OS_WIN
const FolderLock::Handle FolderLock::invalidHandle = INVALID_HANDLE_VALUE;
#else
const FolderLock::Handle FolderLock::invalidHandle = -1;
#endif

FolderLock::FolderLock(QString fileName) : m_fileName(std::move(fileName)), m_handle(invalidHandle) {}

void FolderLock::setAfterStepForTesting(std::function<void(Step)> handler)
{
    g_afterStep = std::move(handler);
}

qint64 FolderLock::holderProcessId() const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine(32).trimmed().toLongLong();
}

#ifdef Q_OS_WIN

FolderLock::Outcome FolderLock::acquire()
{
    if (isHeld())
        return Outcome::Acquired;
    // Open for writing and shared for reading only: while this handle is open no other
    // process can open the file for writing, and the system closes it when the process ends.
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<const wchar_t*>(m_fileName.utf16()), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            return Outcome::Held;
        m_error = QStringLiteral("Windows error %1").arg(code);
        return Outcome::Failed;
    }
    after(Step::Opened);
    after(Step::Locked);
    ::SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    ::SetEndOfFile(handle);
    after(Step::Emptied);
    const QByteArray text = holderText();
    DWORD written = 0;
    ::WriteFile(handle, text.constData(), DWORD(text.size()), &written, nullptr);
    after(Step::Written);
    m_handle = handle;
    ::DeleteFileW(reinterpret_cast<const wchar_t*>((m_fileName + QStringLiteral(".rmlock")).utf16()));
    return Outcome::Acquired;
}

FolderLock::~FolderLock()
{
    if (!isHeld())
        return;
    ::CloseHandle(m_handle);
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(m_fileName.utf16()));
}

#else

FolderLock::Outcome FolderLock::acquire()
{
    if (isHeld())
        return Outcome::Acquired;
    const QByteArray path = QFile::encodeName(m_fileName);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            m_error = systemText(errno);
            return Outcome::Failed;
        }
        after(Step::Opened);
        if (!lockOpenFile(fd)) {
            const int code = errno;
            ::close(fd);
            if (code == EINTR)
                continue;
            if (code == EWOULDBLOCK)
                return Outcome::Held;
            m_error = systemText(code);
            return Outcome::Failed;
        }
        after(Step::Locked);
        // A holder that was ending removed the file after it was opened here: this lock is on
        // a file no later start will find, so take the one that has the name now.
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        const QByteArray text = holderText();
        bool written = ::ftruncate(fd, 0) == 0;
        after(Step::Emptied);
        written = written && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size());
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        after(Step::Written);
        Q_UNUSED(written); // the words are for messages; the lock holds without them
        m_handle = fd;
        // An older start took its lock by the file's presence and cleared a stale one under a
        // second lock file; one it left behind means nothing now.
        ::unlink((path + ".rmlock").constData());
        return Outcome::Acquired;
    }
    m_error = QStringLiteral("the lock file kept changing");
    return Outcome::Failed;
}

FolderLock::~FolderLock()
{
    if (!isHeld())
        return;
    // Removed while still locked: a start that opened it meanwhile finds it gone and takes
    // the new one.
    ::unlink(QFile::encodeName(m_fileName).constData());
    ::close(m_handle);
}

#endif

} // namespace darvel::base
