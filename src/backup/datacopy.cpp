#include "datacopy.h"

#include "eventpacer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace darvel::backup {

namespace {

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
        for (qint64 step = 0; step < blockSize; step += copyChunk)
            if (between)
                between();
        if (destination.write(block.data(), blockSize) != blockSize) {
            *error = destination.errorString();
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
    if (!file.flush()) {
        *error = file.errorString();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
#elif defined(Q_OS_WIN)
    if (::_commit(file.handle()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
#endif
    return true;
}

bool openSource(QFile& source, QString* error)
{
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    return true;
}

// Writes the source into a temporary file beside target, on disk but not yet renamed.
bool writeBeside(QFile& source, QSaveFile& target, const Between& between, QString* error)
{
    const bool isNew = !QFileInfo::exists(target.fileName());
    if (!target.open(QIODevice::WriteOnly)) {
        *error = target.errorString();
        return false;
    }
    // A new copy of a health record is private whatever the umask; a file that is
    // replaced keeps the mode its owner gave it (QSaveFile carries it over).
    if (isNew)
        target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                              | QFileDevice::WriteUser);
    if (!copyChunks(source, target, between, error) || !syncToDisk(target, error)) {
        target.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

Between windowEvents()
{
    return [pacer = std::make_shared<store::EventPacer>()] { (*pacer)(); };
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
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = out.errorString();
            return false;
        }
        return copyChunks(in, out, between, error) && syncToDisk(out, error);
    }
    QSaveFile out(destination);
    if (!writeBeside(in, out, between, error))
        return false;
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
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
    QSaveFile out(database);
    if (!writeBeside(in, out, between, error))
        return false;
    const bool hadDatabase = QFileInfo::exists(database);
    if (hadDatabase) {
        QFile::remove(keptCopy);
        QFile current(database);
        if (!current.rename(keptCopy)) {
            *error = current.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        if (hadDatabase)
            QFile::rename(keptCopy, database);
        return false;
    }
    return true;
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

} // namespace darvel::backup
