/*
 * Carries out the file operations of files.h with Win32 calls, turning Qt paths into native wide
 * strings. Where callers look at errno, the Windows error is translated to it; elsewhere it
 * becomes a message.
 */
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QThread>

#include <cerrno>

#include <io.h>
#include <windows.h>

namespace darvel::base {

namespace {

// The pointer leads into the string's own buffer, so it is good only while that string lives
// unchanged.
const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

QString systemMessage(DWORD code)
{
    // FormatMessageW allocates this buffer itself, which is why LocalFree releases it.
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(code);
    ::LocalFree(text);
    return out;
}

bool heldByAnother(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

} // namespace

bool syncFile(QFileDevice& file)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle))
        return true;
    // ENOSPC is the code isDiskFull() looks for, so a full disk is recognised as on other systems.
    errno = ::GetLastError() == ERROR_DISK_FULL || ::GetLastError() == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
    return false;
}

void syncFolder(const QString&) {}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    // A virus scanner or the search indexer holds a new file for a moment; a program the
    // user left open holds it until it is closed.
    DWORD code = 0;
    // Twenty tries with 100 ms after each refused one give a holder about two seconds to let go.
    // Any other error ends the loop at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::MoveFileExW(native(source), native(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        code = ::GetLastError();
        if (!heldByAnother(code))
            break;
        QThread::msleep(100);
    }
    if (error)
        *error = heldByAnother(code) ? heldFileMessage(to) : systemMessage(code);
    return false;
}

bool linkFile(const QString& file, const QString& link)
{
    // CreateHardLinkW takes the new name first, the reverse of this function's order. The
    // temporary strings live until the call returns.
    return ::CreateHardLinkW(native(QDir::toNativeSeparators(link)), native(QDir::toNativeSeparators(file)), nullptr);
}

bool createOwnerOnlyFile(const QString& path, QString* error)
{
    QFile f(path);
    // NewOnly makes the open fail when the file exists, so existing content is never emptied.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace darvel::base
