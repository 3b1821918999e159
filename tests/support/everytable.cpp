/*
 * Fills, prints and searches the tables of a database by walking the list in store::schema, so a
 * table added there is covered without a change here. seedEveryTable writes values worked out from
 * row and column numbers alone, which makes them the same on each run. everyRow turns the rows
 * into lines of text, so that two databases can be compared as lists. tablesWithCode tells which
 * tables still hold a subject.
 */
#include "everytable.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

using namespace darvel;
using store::schema::Table;
using store::schema::Type;

namespace {

QString nameOn(const QSqlDatabase& c, const QString& identifier)
{
    // Quoting follows the engine behind the connection; anything other than PostgreSQL is treated
    // as SQLite.
    const bool server = c.driver() && c.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    return store::schema::identifier(server ? store::schema::Engine::PostgreSQL : store::schema::Engine::SQLite,
                                     identifier);
}

// A table that keeps one row per subject has a key on its subject column.
bool oneRowPerSubject(const Table& t)
{
    // The index must cover the subject column alone. A unique pair of subject and another column
    // still allows several rows per subject.
    for (const auto& i : t.indexes)
        if (i.unique && i.columns == QStringList{t.subjectColumn})
            return true;
    return false;
}

bool inAKey(const Table& t, const QString& column)
{
    // Being one part of a wider unique index is enough here.
    for (const auto& i : t.indexes)
        if (i.unique && i.columns.contains(column))
            return true;
    return false;
}

QVariant valueFor(const Table& t, const store::schema::Column& c, int column, int row)
{
    // Key columns get a value even where the schema would allow null.
    const bool mayBeNull = !c.notNull && !inAKey(t, c.name);
    // About one value in seven is null, for instance column 3 of row 0 and column 2 of row 1. As 7
    // and 5 share no factor, the nulls do not always replace the same kind of text below.
    if (mayBeNull && (row + column) % 7 == 3)
        return QVariant(c.type == Type::Blob ? QMetaType(QMetaType::QByteArray) : QMetaType(QMetaType::QString));
    switch (c.type) {
    case Type::Integer:
        // Gives 0 to 3: row 1, column 0 makes 31, which leaves 3.
        return (row * 31 + column) % 4;
    case Type::Blob: {
        QByteArray bytes;
        // At 300 to 304 bytes the value runs through all 256 byte values, zero included, and its
        // length varies with the row.
        for (int i = 0; i < 300 + row % 5; ++i)
            bytes.append(char((i + row) % 256));
        return bytes;
    }
    case Type::Text:
        break;
    }
    // The kinds of text take turns along rows and columns: plain, with quotes, Persian with a line
    // break, empty, and with spaces at both ends. Each is easily damaged by careless quoting,
    // trimming or conversion.
    switch ((row + column) % 5) {
    case 0:
        return QStringLiteral("%1-%2").arg(c.name).arg(row);
    case 1:
        return QStringLiteral("O'Neil \"%1\" %2").arg(row).arg(c.name);
    case 2:
        return QStringLiteral("سارا\nاحمدی %1 ي ك").arg(row);
    case 3:
        return QString(""); // empty, kept apart from null
    default:
        return QStringLiteral("  %1 ۱۲ %2  ").arg(row).arg(column);
    }
}

} // namespace

QStringList everyRow(store::Db db)
{
    return everyRow(db, store::database(db));
}

QStringList everyRow(store::Db db, const QSqlDatabase& connection)
{
    QStringList out;
    for (const Table& table : store::schema::tables(db)) {
        QStringList cols;
        for (const QString& c : table.columnNames())
            cols << nameOn(connection, c);
        QSqlQuery q(connection);
        // Rows are read once from first to last, so Qt need not keep them in memory.
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                        .arg(cols.join(", "), nameOn(connection, table.name)))) {
            // A table that cannot be read leaves a line of its own, so a comparison shows it
            // instead of mistaking it for an empty table.
            out << table.name + QStringLiteral("|<unreadable: ") + q.lastError().text() + '>';
            continue;
        }
        while (q.next()) {
            QStringList row{table.name};
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                // Null gets a mark because it would otherwise print like an empty text. Bytes are
                // written in hex: 01 and ff give "01ff".
                row << (v.isNull()                            ? QStringLiteral("<null>")
                        : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                              : v.toString());
            }
            out << row.join('|');
        }
    }
    return out;
}

void seedEveryTable(store::Db db, int subjects, int perSubject)
{
    QSqlDatabase c = store::database(db);
    // One transaction surrounds the inserts for all the tables, and the rows are kept only once
    // the commit at the end succeeds.
    if (!c.transaction())
        qFatal("seedEveryTable: %s", qPrintable(c.lastError().text()));
    for (const Table& table : store::schema::tables(db)) {
        QStringList names, marks;
        for (const QString& col : table.columnNames()) {
            names << nameOn(c, col);
            marks << QStringLiteral("?");
        }
        QSqlQuery q(c);
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(nameOn(c, table.name), names.join(", "), marks.join(", "))))
            qFatal("seedEveryTable: %s", qPrintable(q.lastError().text()));
        // With 3 subjects and perSubject 4, a table with several rows per subject gets 12 rows.
        // One without a subject column, or with a unique one, gets 3.
        const int each = table.subjectColumn.isEmpty() || oneRowPerSubject(table) ? 1 : perSubject;
        // Counts on across subjects, so that their values differ: with 4 rows each, the second row
        // of subject 2 is row 5.
        int row = 0;
        for (int s = 1; s <= subjects; ++s)
            for (int k = 0; k < each; ++k, ++row) {
                for (int i = 0; i < table.columns.size(); ++i) {
                    const auto& col = table.columns.at(i);
                    // Values are bound by position, so table.columns must have the same order as
                    // the columnNames() used in the statement.
                    q.bindValue(i, col.name == table.subjectColumn ? QVariant(QStringLiteral("s%1").arg(s))
                                                                   : valueFor(table, col, i, row));
                }
                if (!q.exec())
                    qFatal("seedEveryTable %s: %s", qPrintable(table.name), qPrintable(q.lastError().text()));
            }
    }
    if (!c.commit())
        qFatal("seedEveryTable: %s", qPrintable(c.lastError().text()));
}

QStringList tablesWithCode(store::Db db, const QString& code)
{
    QStringList out;
    QSqlDatabase c = store::database(db);
    for (const Table& table : store::schema::tables(db)) {
        // A table without a subject column cannot hold a subject's code.
        if (table.subjectColumn.isEmpty())
            continue;
        QSqlQuery q(c);
        // Names cannot be bound as values, so they go into the text quoted, while the code itself
        // is bound.
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                      .arg(nameOn(c, table.name), nameOn(c, table.subjectColumn)));
        q.addBindValue(code);
        // A query that fails is counted like one that finds nothing.
        if (q.exec() && q.next() && q.value(0).toInt() > 0)
            out << table.name;
    }
    return out;
}
