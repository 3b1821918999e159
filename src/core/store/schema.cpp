/*
 * Builds the table definitions once and turns them into SQL for SQLite or PostgreSQL. The lists
 * come from three builder functions and are kept by tables(). From them version() takes the
 * highest since, tablesAt() cuts copies back to an older version, and migrationStatements() picks
 * what one version added and words it through createTable(), addColumn() and createIndex().
 * Changing a definition therefore changes lookups, versions and statements together.
 */
#include "schema.h"

#include <algorithm>

namespace darvel::store::schema {

namespace {

Column text(const QString& name, int since = 1)
{
    return Column{name, Type::Text, false, QString(), since};
}

Column integer(const QString& name, int since = 1)
{
    return Column{name, Type::Integer, false, QString(), since};
}

// The thirteen answer columns, named by the item numbers "1" to "13".
QVector<Column> items(Type type, int since)
{
    QVector<Column> out;
    // The names are plain digits, so they work as column names only when quoted, which
    // identifier() does.
    for (int i = 1; i <= 13; ++i)
        out << Column{QString::number(i), type, false, QString(), since};
    return out;
}

QVector<Table> mainTables()
{
    Table ide{QStringLiteral("IDE"),
              {text("Code"), text("FName"), text("LName"), text("Sen"), text("Jens"), text("Taahol"), text("Tahsil"),
               text("Date"), text("Time"), text("Group"), text("Kol"), text("comment")},
              // Every field the windows narrow or sort by is indexed, so a lookup costs the same
              // with a million subjects as with a thousand.
              {{QStringLiteral("IDE_Code"), {"Code"}, true, 1},
               {QStringLiteral("IDE_Group"), {"Group"}, false, 2},
               {QStringLiteral("IDE_FName"), {"FName"}, false, 2},
               {QStringLiteral("IDE_LName"), {"LName"}, false, 2}}};
    ide.subjectColumn = QStringLiteral("Code");

    Table answer{QStringLiteral("Answer"), {text("Code")}, {{QStringLiteral("Answer_Code"), {"Code"}, true, 1}}};
    answer.columns << items(Type::Text, 1);
    answer.subjectColumn = QStringLiteral("Code");

    // Held as settings, so copyToServer() does not ask for it to be empty on the server and
    // replaces its rows.
    Table qus{QStringLiteral("QUS"),
              {integer("ID"), text("QU1"), text("QU2"), text("QU3"), text("QU4"), text("QU5")},
              {},
              Holds::Settings};
    qus.seededWithItems = true;

    Table theme{QStringLiteral("Theme"), {text("TH"), text("Name"), text("Adress")}, {}, Holds::Settings};
    theme.seedRows = {{QStringLiteral("1"), QString(""), QString("")}};

    // Every scoring kept, oldest first, in the table's own key order; Latest marks a subject's
    // newest entry so that its flag is found through an index.
    Table history{QStringLiteral("History"),
                  {Column{QStringLiteral("Code"), Type::Text, true, QString(), 3},
                   Column{QStringLiteral("Moment"), Type::Text, true, QString(), 3}, text("SolarDate", 3),
                   text("SolarTime", 3)},
                  {{QStringLiteral("History_Code"), {"Code"}, false, 3},
                   {QStringLiteral("History_Flagged"), {"Flag", "Latest", "Code"}, false, 3}}};
    history.columns << items(Type::Integer, 3);
    history.columns << integer("Total", 3) << text("Band", 3)
                    << Column{QStringLiteral("Flag"), Type::Integer, true, QStringLiteral("0"), 3}
                    << Column{QStringLiteral("Latest"), Type::Integer, true, QStringLiteral("1"), 3};
    history.subjectColumn = QStringLiteral("Code");
    history.since = 3;

    return {ide, answer, qus, theme, history};
}

QVector<Table> flagsTables()
{
    Table theme{QStringLiteral("Theme"), {integer("check1")}, {}, Holds::Settings};
    theme.seedRows = {{0}};
    // The clinic password (an Argon2id hash, empty when none is set) and the idle lock live
    // here, apart from the records: deleting the row removes a forgotten password and leaves
    // every record as it was.
    Table password{QStringLiteral("Password"),
                   {text("Hash", 2), integer("IdleMinutes", 2), integer("FailedTries", 2), integer("WaitUntil", 2)},
                   {},
                   Holds::Settings};
    password.since = 2;
    return {theme, password};
}

QVector<Table> logoTables()
{
    return {Table{QStringLiteral("test"), {Column{QStringLiteral("Establishment_Logo"), Type::Blob}}}};
}

QString typeName(Engine engine, Type type)
{
    switch (type) {
    case Type::Text:
        return engine == Engine::SQLite ? QStringLiteral("TEXT") : QStringLiteral("text");
    case Type::Integer:
        return engine == Engine::SQLite ? QStringLiteral("INTEGER") : QStringLiteral("integer");
    case Type::Blob:
        return engine == Engine::SQLite ? QStringLiteral("BLOB") : QStringLiteral("bytea");
    }
    return {};
}

QString columnDefinition(Engine engine, const Column& c)
{
    QString s = identifier(engine, c.name) + ' ' + typeName(engine, c.type);
    if (c.notNull)
        s += QStringLiteral(" NOT NULL");
    // Pasted in as it stands: on SQLite the column Flag becomes "Flag" INTEGER NOT NULL DEFAULT 0.
    // A text default would have to bring its own SQL quotes.
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return s;
}

} // namespace

QStringList Table::columnNames(int atVersion) const
{
    QStringList out;
    for (const Column& c : columns)
        if (atVersion < 0 || c.since <= atVersion)
            out << c.name;
    return out;
}

// The pointer leads into this Table's own columns and lasts no longer than the Table does, which
// matters for the copies tablesAt() returns.
const Column* Table::column(const QString& name) const
{
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QVector<Table>& tables(Db db)
{
    // Built on the first call and kept until the program ends, so the references and pointers
    // given out by tables() and table() stay valid. C++ lets one thread build them while others
    // wait.
    static const QVector<Table> main = mainTables();
    static const QVector<Table> flags = flagsTables();
    static const QVector<Table> logo = logoTables();
    switch (db) {
    case Db::Main:
        return main;
    case Db::Flags:
        return flags;
    case Db::Logo:
        return logo;
    }
    return logo;
}

// Derived and not written down: the highest since of any table, column or index. Main gives 3
// through History, Flags 2 through Password, Logo 1. A new part with a higher since raises the
// version by itself.
int version(Db db)
{
    int v = 0;
    for (const Table& t : tables(db)) {
        v = std::max(v, t.since);
        for (const Column& c : t.columns)
            v = std::max(v, c.since);
        for (const Index& i : t.indexes)
            v = std::max(v, i.since);
    }
    return v;
}

const Table* table(Db db, const QString& name)
{
    for (const Table& t : tables(db))
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QVector<Table> tablesAt(Db db, int atVersion)
{
    QVector<Table> out;
    for (const Table& t : tables(db)) {
        if (t.since > atVersion)
            continue;
        // A copy is trimmed, as the kept definitions must stay whole. For Main at version 1,
        // History is skipped and IDE keeps its twelve columns but only the index IDE_Code.
        Table then = t;
        then.columns.erase(std::remove_if(then.columns.begin(), then.columns.end(),
                                          [&](const Column& c) { return c.since > atVersion; }),
                           then.columns.end());
        then.indexes.erase(std::remove_if(then.indexes.begin(), then.indexes.end(),
                                          [&](const Index& i) { return i.since > atVersion; }),
                           then.indexes.end());
        out << then;
    }
    return out;
}

QString identifier(Engine engine, const QString& name)
{
    // Lowered before quoting, since PostgreSQL keeps the case of a quoted name: IDE becomes "ide"
    // there and "IDE" on SQLite. The quotes are needed too, as Group is an SQL keyword.
    QString s = engine == Engine::PostgreSQL ? name.toLower() : name;
    s.replace('"', QStringLiteral("\"\""));
    return '"' + s + '"';
}

QString createTable(Engine engine, const Table& t, int atVersion)
{
    QStringList defs;
    // SQLite has a rowid without being asked. The server needs the column declared, because
    // copyRows() reads each table in rowid order on either engine.
    if (engine == Engine::PostgreSQL)
        defs << QStringLiteral("rowid bigint generated by default as identity primary key");
    for (const Column& c : t.columns)
        if (atVersion < 0 || c.since <= atVersion)
            defs << columnDefinition(engine, c);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(identifier(engine, t.name), defs.join(", "));
}

QString createIndex(Engine engine, const Table& t, const Index& index)
{
    QStringList cols;
    for (const QString& c : index.columns)
        cols << identifier(engine, c);
    // SQLite ends every index with the rowid, so an index also gives its rows in stored order
    // within one value (what keyset paging and the name lists step through); the server's
    // index says so. A key keeps its columns alone.
    if (engine == Engine::PostgreSQL && !index.unique)
        cols << QStringLiteral("rowid");
    // For IDE_Group the server gets ("group", rowid) and SQLite ("Group"). The unique IDE_Code
    // stays on its one column, since a rowid in the key would let two rows share a code.
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), identifier(engine, index.name),
             identifier(engine, t.name), cols.join(", "));
}

QString addColumn(Engine engine, const Table& t, const Column& column)
{
    // SQLite accepts a NOT NULL column here only with a default that is not null, so such a later
    // column needs a defaultValue.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(identifier(engine, t.name), columnDefinition(engine, column));
}

QStringList migrationStatements(Db db, Engine engine, int atVersion)
{
    QStringList out;
    for (const Table& t : tables(db)) {
        // A new table is made with the columns up to this version alone; a later column would
        // otherwise be there already when its own step tries to add it.
        if (t.since == atVersion)
            out << createTable(engine, t, atVersion);
        else if (t.since < atVersion)
            for (const Column& c : t.columns)
                if (c.since == atVersion)
                    out << addColumn(engine, t, c);
        // Indexes come after the table and its new columns, as they may name either. For Main,
        // version 2 gives three statements, the indexes on Group, FName and LName; version 3 gives
        // History and its two indexes.
        if (t.since <= atVersion)
            for (const Index& i : t.indexes)
                if (i.since == atVersion)
                    out << createIndex(engine, t, i);
    }
    return out;
}

// For Main, version 1 gives IDE, Answer, QUS and Theme, version 2 nothing and version 3 History.
QVector<const Table*> tablesMadeAt(Db db, int atVersion)
{
    QVector<const Table*> out;
    for (const Table& t : tables(db))
        if (t.since == atVersion)
            out << &t;
    return out;
}

} // namespace darvel::store::schema
