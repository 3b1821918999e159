#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace darvel::backup {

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

// Puts a copy of the source in place of the database file: the copy is written under a
// temporary name beside it and flushed to disk, the current file is kept as keptCopy
// (replacing an earlier one), then the copy is renamed into place. On failure the
// database file is as it was.
bool replaceDataFile(const QString& source, const QString& database, const QString& keptCopy, const Between& between,
                     QString* error);

// The backup file name the save dialog proposes, e.g. "در تاريخ1397.1.1 ساعت)13.07).mdbB".
QString clockText(const QTime& time); // "13.07", "9.05"
QString defaultBackupName(const QString& solarDate, const QString& clock);

} // namespace darvel::backup
