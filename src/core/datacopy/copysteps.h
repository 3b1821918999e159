#pragma once

#include "datacopy.h"

#include <QFile>
#include <QString>

// The pieces of a copy that the plain copy, the encrypted backup and the restore share.
namespace darvel::datacopy::detail {

// True when a test asked to stop right after this step.
bool stopAfter(testing::Step step);
// The errno a test makes the write at this byte position fail with; 0 for none.
int injectedWriteFault(qint64 position);

// Why a write failed: a full disk says so, with the room it needs, before the system's words.
QString writeFailure(const QFileDevice& destination, int code, qint64 remaining);
// Refuses a copy of that many bytes into the destination's folder when the disk has less room.
bool roomFor(const QString& destination, qint64 needed, QString* error);

// The temporary name beside a file under which its replacement is written: "….darvel-copy".
QString besideName(const QString& path);
bool openSource(QFile& source, QString* error);
// Flushes a written file to the disk, with the reason when that fails.
bool syncToDisk(QFileDevice& file, QString* error);
// Opens the temporary file beside target for writing, private (or with the mode of the
// target it will replace).
bool openBeside(QFile& out, const QString& target, QString* error);

// Writes the open source into the temporary file beside target and flushes it, after a
// check that the disk has room; the target is not touched. Nothing is left on failure.
bool writeBeside(QFile& source, const QString& target, const Between& between, QString* error);

// Puts the copy already written and flushed beside the database in its place: the current
// database is kept as keptCopy, then the copy is renamed over it and the folder flushed.
// beforeRename runs once the kept copy is made; undo, when the rename then fails. On
// failure the copy is removed and the database is as it was.
bool putInPlace(const QString& database, const QString& keptCopy, QString* error,
                const std::function<void()>& beforeRename = {}, const std::function<void()>& undo = {});

} // namespace darvel::datacopy::detail
