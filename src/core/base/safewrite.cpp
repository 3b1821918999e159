/*
 * Gives writers of record files their flushes, free-space check and disk-full message on top of
 * the platform calls in files.h. A writer needs flushToDisk before it renames or links a file and
 * flushFolder afterwards: the first settles the content, the second the name. Two hooks shared by
 * all callers, without a lock, let tests replace the free-space answer and observe folder flushes.
 */
#include "safewrite.h"

#include "files.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace darvel::base {

namespace {

std::function<qint64(const QString&)> g_freeSpace;
std::function<void(const QString&)> g_folderFlushed;

// A size as a clinician reads it: "۳۶٫۰ کیلوبایت".
QString sizeText(qint64 bytes)
{
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const char* const units[] = {"بایت", "کیلوبایت", "مگابایت", "گیگابایت", "ترابایت"};
    double value = double(bytes);
    int unit = 0;
    // 36864 bytes are divided once and shown as 36.0 of the second unit. The last unit takes
    // whatever is larger.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return (unit == 0 ? persian.toString(bytes) : persian.toString(value, 'f', 1)) + QLatin1Char(' ')
           + QString::fromUtf8(units[unit]);
}

} // namespace

bool flushToDisk(QFileDevice& file)
{
    // Cleared so that an older error is not taken for this one. flush() must come first: syncFile
    // reaches only bytes that have left Qt's buffer.
    errno = 0;
    if (!file.flush())
        return false;
    return syncFile(file);
}

void flushFolder(const QString& folder)
{
    syncFolder(folder);
    if (g_folderFlushed)
        g_folderFlushed(folder);
}

qint64 freeSpace(const QString& folder)
{
    if (g_freeSpace)
        return g_freeSpace(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

bool isDiskFull(int code)
{
#ifdef EDQUOT
    if (code == EDQUOT)
        return true;
#endif
    return code == ENOSPC;
}

QString diskFullText(const QString& folder, qint64 needed, qint64 free)
{
    QString text =
        QStringLiteral(
            "دیسکِ پوشه‌ی \u2066%1\u2069 پر است: برای این کار دست‌کم %2 جای خالی لازم "
            "است")
            .arg(QDir::toNativeSeparators(folder), sizeText(qMax<qint64>(needed, 1)));
    if (free >= 0)
        text += QStringLiteral(" و فقط %1 خالی است").arg(sizeText(free));
    return text + QStringLiteral(". جایی از دیسک را خالی کنید یا دیسک دیگری را انتخاب کنید.");
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void testing::setFolderFlushObserver(std::function<void(const QString&)> observer)
{
    g_folderFlushed = std::move(observer);
}

void testing::setFreeSpaceProbe(std::function<qint64(const QString&)> probe)
{
    g_freeSpace = std::move(probe);
}

} // namespace darvel::base
