#include "datacopy.h"

#include "copysteps.h"
#include "eventpacer.h"
#include "files.h"
#include "privatefile.h"
#include "safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <memory>
#include <vector>

namespace darvel::datacopy {

namespace {

std::function<bool(testing::Step)> g_stopAfter;
std::function<int(qint64)> g_writeFault;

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
                *error = got < 0 ? source.errorString()
                                 : QStringLiteral("فایل در میانه‌ی رونوشت کوتاه‌تر شد.");
                return false;
            }
            filled += got;
        }
        for (qint64 step = 0; step < blockSize; step += copyChunk) {
            if (between)
                between();
            // A fault that stands for the disk filling up strikes at a step, as a real one
            // would: the steps before it are written, the rest is not.
            const int injected = detail::injectedWriteFault(position + step);
            if (injected != 0) {
                destination.write(block.data(), step);
                *error = detail::writeFailure(destination, injected, total - position - step);
                return false;
            }
        }
        errno = 0;
        if (destination.write(block.data(), blockSize) != blockSize) {
            *error = detail::writeFailure(destination, errno, total - position);
            return false;
        }
        position += blockSize;
    }
    return true;
}

// Renames over an existing file in one step: the target name always names a whole file.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    return base::replaceFile(from, to, error);
}

// Writes the source into a temporary file beside target and flushes it to disk; the
// target itself is not touched. The temporary file is gone again after a failure.
bool writeBeside(QFile& source, const QString& target, const Between& between, QString* error)
{
    if (!detail::roomFor(target, source.size(), error))
        return false;
    QFile out;
    if (!detail::openBeside(out, target, error))
        return false;
    if (!copyChunks(source, out, between, error) || !detail::syncToDisk(out, error)) {
        out.close();
        out.remove();
        return false;
    }
    out.close();
    return true;
}

// Keeps the current database under keptCopy: a hard link costs no room and no time; a
// disk without links gets a flushed copy instead.
bool keepCurrent(const QString& database, const QString& keptCopy, QString* error)
{
    // A journal beside an earlier kept copy belongs to that copy alone.
    QFile::remove(keptCopy);
    QFile::remove(keptCopy + QStringLiteral("-journal"));
    if (base::linkFile(database, keptCopy))
        return true;
    QFile current(database);
    if (!detail::openSource(current, error) || !writeBeside(current, keptCopy, {}, error))
        return false;
    return renameOver(detail::besideName(keptCopy), keptCopy, error);
}

} // namespace

namespace detail {

bool stopAfter(testing::Step step)
{
    return g_stopAfter && g_stopAfter(step);
}

int injectedWriteFault(qint64 position)
{
    return g_writeFault ? g_writeFault(position) : 0;
}

QString writeFailure(const QFileDevice& destination, int code, qint64 remaining)
{
    const QString folder = QFileInfo(destination.fileName()).absolutePath();
    const QString system = code != 0 ? base::systemErrorText(code) : destination.errorString();
    if (base::isDiskFull(code))
        return base::diskFullText(folder, remaining, base::freeSpace(folder)) + QStringLiteral("\n") + system;
    return system;
}

bool roomFor(const QString& destination, qint64 needed, QString* error)
{
    const QString folder = QFileInfo(destination).absolutePath();
    const qint64 free = base::freeSpace(folder);
    if (free >= 0 && free < needed) {
        *error = base::diskFullText(folder, needed, free);
        return false;
    }
    return true;
}

QString besideName(const QString& path)
{
    return path + QStringLiteral(".darvel-copy");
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

bool syncToDisk(QFileDevice& file, QString* error)
{
    if (base::flushToDisk(file))
        return true;
    *error = writeFailure(file, errno, 0);
    return false;
}

bool openBeside(QFile& out, const QString& target, QString* error)
{
    out.setFileName(besideName(target));
    out.remove();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = out.errorString();
        return false;
    }
    // A file that is replaced keeps the mode its owner gave it; a new one is private.
    const QFileInfo existing(target);
    if (existing.exists())
        out.setPermissions(existing.permissions());
    else
        base::makeOwnerOnly(out);
    return true;
}

bool writeBeside(QFile& source, const QString& target, const Between& between, QString* error)
{
    return datacopy::writeBeside(source, target, between, error);
}

bool putInPlace(const QString& database, const QString& keptCopy, QString* error,
                const std::function<void()>& beforeRename, const std::function<void()>& undo)
{
    const QString copy = besideName(database);
    if (QFileInfo::exists(database)) {
        if (!keepCurrent(database, keptCopy, error)) {
            QFile::remove(copy);
            return false;
        }
        base::flushFolder(QFileInfo(keptCopy).absolutePath());
    }
    if (stopAfter(testing::Step::KeptCopyMade))
        return false;
    if (beforeRename)
        beforeRename();
    if (!renameOver(copy, database, error)) {
        QFile::remove(copy);
        if (undo)
            undo();
        return false;
    }
    if (stopAfter(testing::Step::Renamed))
        return false;
    base::flushFolder(QFileInfo(database).absolutePath());
    return !stopAfter(testing::Step::FolderFlushed);
}

} // namespace detail

Between windowEvents()
{
    return [pacer = std::make_shared<base::EventPacer>()] { (*pacer)(); };
}

bool copyDataFile(const QString& source, const QString& destination, const Between& between, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QFile in(source);
    if (!detail::openSource(in, error))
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
        return copyChunks(in, out, between, error) && detail::syncToDisk(out, error);
    }
    if (!writeBeside(in, destination, between, error))
        return false;
    if (!renameOver(detail::besideName(destination), destination, error)) {
        QFile::remove(detail::besideName(destination));
        return false;
    }
    base::flushFolder(target.absolutePath());
    return true;
}

bool replaceDataFile(const QString& source, const QString& database, const QString& keptCopy, const Between& between,
                     QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QFile in(source);
    if (!detail::openSource(in, error))
        return false;
    if (!writeBeside(in, database, between, error))
        return false;
    in.close();
    if (detail::stopAfter(testing::Step::CopyWritten))
        return false;
    return detail::putInPlace(database, keptCopy, error);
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
    base::testing::setFreeSpaceProbe(std::move(probe));
}

void setWriteFault(std::function<int(qint64)> fault)
{
    g_writeFault = std::move(fault);
}

void reset()
{
    g_stopAfter = {};
    g_writeFault = {};
    base::testing::setFreeSpaceProbe({});
}

} // namespace darvel::datacopy::testing
