#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace darvel::datacopy {

// The chunk in which data files are copied: memory stays flat whatever the file's size.
constexpr qint64 copyChunk = 4048;

// Called between chunks (the window lets its pending events run there).
using Between = std::function<void()>;

// Lets the window's pending events run between chunks, paced (see base::EventPacer).
Between windowEvents();

// Copies the whole source over the destination in chunks. A regular destination file is
// replaced only once the copy is complete and on disk: the bytes go to a temporary file
// beside it, which is then renamed over it, so a copy that fails part-way leaves the
// destination as it was. A destination that is not a regular file (a device) is written
// directly. The source is opened first, so a source that cannot be read leaves the
// destination untouched.
bool copyDataFile(const QString& source, const QString& destination, const Between& between, QString* error);

// Puts a copy of the source in place of the database file. There is never a moment
// without a whole database under its name: the copy is written under a temporary name
// beside it and flushed to disk, the current file is kept as keptCopy by a hard link (or
// a flushed copy where the disk has no links), then the copy is renamed straight over
// the database and the folder is flushed. On failure the database file is as it was.
bool replaceDataFile(const QString& source, const QString& database, const QString& keptCopy, const Between& between,
                     QString* error);

// Copies a database file out while holding a read transaction on it, so that another
// connection (another copy of Darvel) cannot commit while the bytes are read: the copy
// holds one moment of the database, never half of a commit.
bool backupDataFile(const QString& database, const QString& destination, const Between& between, QString* error);

// The backup file name the save dialog proposes, e.g. "در تاريخ1397.1.1 ساعت)13.07).mdbB".
QString clockText(const QTime& time); // "13.07", "9.05"
QString defaultBackupName(const QString& solarDate, const QString& clock);

namespace testing {
// The steps of replaceDataFile, in order, and of a restore (restore.h), which holds the
// database first and checks its copy before it keeps the current file.
enum class Step { DatabaseHeld, CopyWritten, Checked, KeptCopyMade, Renamed, FolderFlushed };
// Stops replaceDataFile or a restore right after a step when the handler returns true, as
// a crash there would: nothing after it runs and nothing is cleaned up. The handler may run
// on the restore's own thread.
void setStopAfter(std::function<bool(Step)> handler);
// Replaces the free-space probe of the folder a copy is written into (base::freeSpace).
void setFreeSpaceProbe(std::function<qint64(const QString& folder)> probe);
// Makes the write at a byte position fail with the returned errno (0: no failure).
void setWriteFault(std::function<int(qint64 position)> fault);
void reset();
} // namespace testing

} // namespace darvel::datacopy
