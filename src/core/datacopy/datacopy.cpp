#include "datacopy.h"

#include "eventpacer.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace darvel::datacopy {

namespace {

std::function<bool(testing::Step)> g_stopAfter;
std::function<qint64(const QString&)> g_freeSpace;
std::function<int(qint64)> g_writeFault;

bool stopAfter(testing::Step step)
{
    return g_stopAfter && g_stopAfter(step);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(strerror(code));
}

qint64 freeSpace(const QString& folder)
{
    if (g_freeSpace)
        return g_freeSpace(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

// A write that failed because the disk is full says so, with the room it needs; QFile's
// own text is kept after it, since it holds the system's description.
QString writeFailure(QFileDevice& destination, int code, qint64 remaining)
{
    const QString folder = QFileInfo(destination.fileName()).absolutePath();
    const QString system = code != 0 ? systemText(code) : destination.errorString();
#ifdef ENOSPC
    if (code == ENOSPC)
        return diskFullText(folder, remaining, freeSpace(folder)) + QStringLiteral("\n") + system;
#endif
    return system;
}

// The copy still walks the file in steps of copyChunk bytes and lets the window's events
// run before each step, but it reads and writes whole blocks of ioBlock bytes, so that a
// large database costs a few hundred system calls, not hundreds of thousands.
constexpr qint64 ioBlock = 260 * copyChunk; // just over 1 MB, a whole number of steps

bool copyChunks(QFile& source, QFileDevice& destination, const Between& between, QString* error)
{
    const qint64 total = source.size();
    qint64 position = 0;
    std::vector<char> block(size_t(qMin(total, ioBlock)));
    while (position < total) {
        const qint64 blockSize = qMin(total - position, ioBlock);
        qint64 filled = 0;
        while (filled < blockSize) {
            const qint64 got = source.read(block.data() + filled, blockSize - filled);
            if (got <= 0) {
                *error = got < 0 ? source.errorString() : QStringLiteral("the file became shorter while it was copied");
                return false;
            }
            filled += got;
        }
        for (qint64 step = 0; step < blockSize; step += copyChunk) {
            if (between)
                between();
            // A fault that stands for the disk filling up strikes at a step, as a real one
            // would: the steps before it are written, the rest is not.
            const int injected = g_writeFault ? g_writeFault(position + step) : 0;
            if (injected != 0) {
                destination.write(block.data(), step);
                *error = writeFailure(destination, injected, total - position - step);
                return false;
            }
        }
        errno = 0;
        if (destination.write(block.data(), blockSize) != blockSize) {
            *error = writeFailure(destination, errno, total - position);
            return false;
        }
        position += blockSize;
    }
    return true;
}

// Pushes the file's bytes to the disk, so that a rename that follows never exposes a
// file whose content is still only in memory.
bool syncToDisk(QFileDevice& file, QString* error)
{
    errno = 0;
    if (!file.flush()) {
        *error = writeFailure(file, errno, 0);
        return false;
    }
    errno = 0;
    if (!base::syncFile(file)) {
        const int code = errno;
        *error = writeFailure(file, code, 0);
        return false;
    }
    return true;
}

// Flushes a folder's entries, so that a rename in it survives a power cut.
void syncFolder(const QString& folder)
{
    base::syncFolder(folder);
}

bool openSource(QFile& source, QString* error)
{
    if (QFileInfo(source.fileName()).isDir()) {
        *error = QStringLiteral("«%1» یک پوشه است، نه فایل.").arg(QDir::toNativeSeparators(source.fileName()));
        return false;
    }
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    return true;
}

bool roomFor(const QString& destination, qint64 needed, QString* error)
{
    const QString folder = QFileInfo(destination).absolutePath();
    const qint64 free = freeSpace(folder);
    if (free >= 0 && free < needed) {
        *error = diskFullText(folder, needed, free);
        return false;
    }
    return true;
}

QString temporaryName(const QString& path)
{
    return path + QStringLiteral(".darvel-copy");
}

// Writes the source into a temporary file beside target and flushes it to disk; the
// target itself is not touched. The temporary file is gone again after a failure.
bool writeBeside(QFile& source, const QString& target, const Between& between, QString* error)
{
    if (!roomFor(target, source.size(), error))
        return false;
    QFile out(temporaryName(target));
    out.remove();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = out.errorString();
        return false;
    }
    // A new copy of a health record is private whatever the umask; a file that is
    // replaced keeps the mode its owner gave it.
    const QFileInfo existing(target);
    out.setPermissions(existing.exists() ? existing.permissions()
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser);
    if (!copyChunks(source, out, between, error) || !syncToDisk(out, error)) {
        out.close();
        out.remove();
        return false;
    }
    out.close();
    return true;
}

// Renames over an existing file in one step: the target name always names a whole file.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    return base::replaceFile(from, to, error);
}

// Keeps the current database under keptCopy: a hard link costs no room and no time; a
// disk without links gets a flushed copy instead.
bool keepCurrent(const QString& database, const QString& keptCopy, QString* error)
{
    QFile::remove(keptCopy);
    if (base::linkFile(database, keptCopy))
        return true;
    QFile current(database);
    if (!openSource(current, error) || !writeBeside(current, keptCopy, {}, error))
        return false;
    return renameOver(temporaryName(keptCopy), keptCopy, error);
}

} // namespace

Between windowEvents()
{
    return [pacer = std::make_shared<base::EventPacer>()] { (*pacer)(); };
}

namespace {

// A size as a clinician reads it: "۳۶٫۰ کیلوبایت".
QString sizeText(qint64 bytes)
{
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const char* const units[] = {"بایت", "کیلوبایت", "مگابایت", "گیگابایت", "ترابایت"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return (unit == 0 ? persian.toString(bytes) : persian.toString(value, 'f', 1)) + QLatin1Char(' ')
           + QString::fromUtf8(units[unit]);
}

} // namespace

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

bool copyDataFile(const QString& source, const QString& destination, const Between& between, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QFile in(source);
    if (!openSource(in, error))
        return false;
    const QFileInfo target(destination);
    if (target.exists() && !target.isFile()) {
        QFile out(destination);
        if (target.isDir()) {
            *error = QStringLiteral("«%1» یک پوشه است، نه فایل.").arg(QDir::toNativeSeparators(destination));
            return false;
        }
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = out.errorString();
            return false;
        }
        return copyChunks(in, out, between, error) && syncToDisk(out, error);
    }
    if (!writeBeside(in, destination, between, error))
        return false;
    if (!renameOver(temporaryName(destination), destination, error)) {
        QFile::remove(temporaryName(destination));
        return false;
    }
    syncFolder(target.absolutePath());
    return true;
}

bool replaceDataFile(const QString& source, const QString& database, const QString& keptCopy, const Between& between,
                     QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QFile in(source);
    if (!openSource(in, error))
        return false;
    if (!writeBeside(in, database, between, error))
        return false;
    in.close();
    if (stopAfter(testing::Step::CopyWritten))
        return false;
    const QString copy = temporaryName(database);
    if (QFileInfo::exists(database)) {
        if (!keepCurrent(database, keptCopy, error)) {
            QFile::remove(copy);
            return false;
        }
        syncFolder(QFileInfo(keptCopy).absolutePath());
    }
    if (stopAfter(testing::Step::KeptCopyMade))
        return false;
    if (!renameOver(copy, database, error)) {
        QFile::remove(copy);
        return false;
    }
    if (stopAfter(testing::Step::Renamed))
        return false;
    syncFolder(QFileInfo(database).absolutePath());
    if (stopAfter(testing::Step::FolderFlushed))
        return false;
    return true;
}

bool backupDataFile(const QString& database, const QString& destination, const Between& between, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (!QFileInfo(database).isFile())
        return copyDataFile(database, destination, between, error); // reports the missing file
    const QString name = QStringLiteral("darvel-backup-snapshot");
    bool ok = false;
    {
        QSqlDatabase snapshot = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        snapshot.setDatabaseName(database);
        snapshot.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlQuery q(snapshot);
        // The read lock taken by the first read holds until the transaction ends; a writer
        // that wants to commit waits for it. A journal left by a crash is rolled back first.
        if (!snapshot.open() || !q.exec(QStringLiteral("BEGIN"))
            || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
            *error = snapshot.lastError().text();
            if (q.lastError().isValid())
                *error = q.lastError().text();
        } else {
            ok = copyDataFile(database, destination, between, error);
        }
        q.finish();
        q.exec(QStringLiteral("ROLLBACK"));
        snapshot.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString clockText(const QTime& time)
{
    return QStringLiteral("%1.%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString defaultBackupName(const QString& solarDate, const QString& clock)
{
    return QStringLiteral("در تاريخ") + solarDate + QStringLiteral(" ساعت)") + clock + QStringLiteral(")")
           + QStringLiteral(".mdbB");
}

} // namespace darvel::datacopy

namespace darvel::datacopy::testing {

void setStopAfter(std::function<bool(Step)> handler)
{
    g_stopAfter = std::move(handler);
}

void setFreeSpaceProbe(std::function<qint64(const QString&)> probe)
{
    g_freeSpace = std::move(probe);
}

void setWriteFault(std::function<int(qint64)> fault)
{
    g_writeFault = std::move(fault);
}

void reset()
{
    g_stopAfter = {};
    g_freeSpace = {};
    g_writeFault = {};
}

} // namespace darvel::datacopy::testing
