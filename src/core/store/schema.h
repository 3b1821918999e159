#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace darvel::store {

// The three single-file databases of the data folder.
enum class Db { Main, Flags, Logo };

// The one description of every table, column, type, key and index of the three databases.
// The migrations, each engine's statements, the checks of a file before it is used or
// restored, the copies to and from a server, the backups and the summaries all read it, so a
// table added here once travels everywhere.
//
// Every part carries the schema version that brought it (`since`): a database at version v
// holds exactly the parts with since <= v, and migrating it to v + 1 adds the parts with
// since == v + 1. A part is never removed or changed once it has shipped; a later change is
// a new part.
namespace schema {

enum class Type { Text, Integer, Blob };

struct Column {
    QString name;
    Type type = Type::Text;
    bool notNull = false;
    QString defaultValue; // an SQL literal ("0"); empty when the column has no default
    int since = 1;
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
    int since = 1;
};

// What a table's rows are: the clinic's records (subjects, answers, scorings, the logo),
// which a copy onto a server never writes over, or settings that every database is born with.
enum class Holds { Records, Settings };

struct Table {
    QString name;
    QVector<Column> columns;
    QVector<Index> indexes;
    Holds holds = Holds::Records;
    // The column that names the subject a row belongs to, when its rows belong to subjects:
    // every write of such a row names the subject as well as the row.
    QString subjectColumn;
    // The rows a new database gets when the table is made (values in column order). The item
    // texts are the exception: they come from the item bank, which the store does not know.
    QVector<QVariantList> seedRows;
    bool seededWithItems = false;
    int since = 1;

    // Column names in stored order; with a version, only the columns a database of that
    // version holds.
    QStringList columnNames(int version = -1) const;
    // Matched without regard to case.
    const Column* column(const QString& name) const;
};

// The tables of a database in their stored order, with every column and index they have now.
const QVector<Table>& tables(Db db);
// The schema version a database of ours holds when it is up to date.
int version(Db db);
// The table of that name (matched without regard to case), or null.
const Table* table(Db db, const QString& name);
// The tables a database of the given version holds, each with the columns and indexes it
// had then (a table that came later is left out).
QVector<Table> tablesAt(Db db, int version);

// Each engine's own form of the definition: SQLite keeps our spelling and its implicit rowid;
// the server spells every name in lower case (so that quoted and unquoted names alike find
// it), gives each table an explicit "rowid" key column, and ends each index that is not a key
// with that column, as SQLite's indexes end with their rowid.
enum class Engine { SQLite, PostgreSQL };
QString identifier(Engine engine, const QString& name);
QString createTable(Engine engine, const Table& table, int version = -1);
QString createIndex(Engine engine, const Table& table, const Index& index);
QString addColumn(Engine engine, const Table& table, const Column& column);

// The statements that take a database from version - 1 to version: its new tables, its new
// columns in older tables, its new indexes (the settings rows are the migration's own).
QStringList migrationStatements(Db db, Engine engine, int version);
// The tables a migration to the version makes (the ones whose rows it seeds).
QVector<const Table*> tablesMadeAt(Db db, int version);

} // namespace schema
} // namespace darvel::store
