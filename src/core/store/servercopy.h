#pragma once

#include "database.h"

#include <QSqlDatabase>
#include <QString>

namespace darvel::store {

// Copies every row of the part's tables, in stored order and with every value as it is
// (an empty answer stays apart from a missing one), from one connection to the other,
// inside the transaction the caller holds on the target. With replace the target's rows
// go first. Fails unless the target then holds as many rows as the source, table by table.
bool copyRows(Db db, const QSqlDatabase& from, const QSqlDatabase& to, bool replace, QString* error);

// Writes a backup file of the server's records (the same file a backup of the data
// folder's database gives) from one moment of the server: a repeatable-read snapshot, so
// that writes from other workstations during the copy are either all in it or not at all.
// The file gets its name only once it is whole.
bool backupServer(Db db, const QString& file, QString* error);

// Replaces the server's records with those of a checked backup file, in one transaction:
// the server holds either all its old rows or all the file's.
bool restoreServer(Db db, const QString& file, QString* error);
// The same for a file already checked (the restore checks it off the window's thread).
bool replaceServerRows(Db db, const QString& file, QString* error);

// Moving a clinic. The data folder's darvel.ini names the server. To the server: the
// folder's main database and logo go into a server database with no subjects, answers or
// logo yet. From the server: into a data folder without its own databases. Refused with
// the reason otherwise; a summary of the rows copied on success.
bool copyToServer(const QString& dataDir, QString* summary, QString* error);
bool copyFromServer(const QString& dataDir, QString* summary, QString* error);

} // namespace darvel::store
