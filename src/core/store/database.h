#pragma once

#include "schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace darvel::store {

// Where a database lies relative to the data folder, e.g. "DBDarvel/DBDarvel.mdb".
QString relativePath(Db db);
QString filePath(Db db, const QString& dataDir);
QString connectionName(Db db);
quint32 applicationId(Db db);

// The tables of a database, in their schema's order (schema.h has the whole definition).
QStringList tableNames(Db db);
// Makes a database file of our current schema with no rows at all, open under the given
// connection (for a copy that brings every row itself).
bool createEmptyFile(Db db, const QString& path, const QString& connection, QString* error);

// The columns of a table, in their stored order; empty for an unknown table.
// Table names are matched without regard to case.
QStringList columns(Db db, const QString& table);
// The canonical spelling of a table or field name, or an empty string when unknown.
QString canonicalTable(Db db, const QString& table);
QString canonicalField(Db db, const QString& table, const QString& field);
QString quoted(const QString& identifier);
// The same for a statement on the given database: the server spells our names in lower case.
QString quoted(Db db, const QString& identifier);

// Whether the database's records are on a PostgreSQL server (darvel.ini [database]) rather
// than in the data folder's file, and that server's name for messages ("host:port/dbname").
bool isOnServer(Db db);
QString serverName(Db db);

// What each workstation keeps for itself while the records are on a server (the theme):
// workstation.ini in the data folder the flags database was opened in.
QVariant workstationValue(const QString& key);
bool setWorkstationValue(const QString& key, const QVariant& value, QString* error);

// One item's texts for a fresh QUS row: heading, then the four statements.
using QusRows = QVector<QStringList>;

// Opens the database of the data folder under its own connection, creating it with its
// settings rows when the file is missing. With driver=postgresql in darvel.ini the main
// records and the logo are on that server instead, in a database that must be empty or
// Darvel's own; the flags database always stays in the data folder. An existing file is used only when it is one
// of ours; anything else (another engine's file, a damaged or empty file) is refused
// and left exactly as it was.
bool openDatabase(Db db, const QString& dataDir, QString* error, const QusRows& qusSeed = {});
// The same for a command that only reads what is there: a missing file, or a server database
// without Darvel's records, is refused instead of created.
bool openExistingDatabase(Db db, const QString& dataDir, QString* error);
bool isOpen(Db db);
// The connection; a server connection that was lost is opened again first (the user is
// told when that fails).
QSqlDatabase database(Db db);
// A failed statement as the user reads it: in Persian, why (the server lost or silent, the
// disk full, the file read-only, ...), with the engine's own words after it as the detail.
QString failureMessage(Db db, const QSqlError& error);
// Tells the user of a failed read through the trouble handler (serverconnection.h), once per
// action: for the reads a window cannot tell from "no rows".
void reportFailure(Db db, const QSqlError& error);
void closeDatabase(Db db);
void closeAll();

// Checks that a file is a whole, undamaged database of the given kind, without changing it.
bool checkDatabaseFile(Db db, const QString& path, QString* why);

// Whether a Transaction is open on the database: a statement in it is part of a larger
// write, which only its owner may run again.
bool inTransaction(Db db);

// A transaction on one database; rolled back unless committed.
class Transaction final {
public:
    explicit Transaction(Db db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool isActive() const { return m_active; }
    // Why the transaction could not begin, as the user reads it.
    QString error() const { return m_error; }
    bool commit(QString* error = nullptr);
    void rollback();

private:
    QSqlDatabase m_db;
    Db m_which;
    bool m_active = false;
    QString m_error;
};

} // namespace darvel::store
