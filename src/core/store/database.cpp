#include "database.h"

#include "datafolder.h"
#include "failure.h"
#include "files.h"
#include "logging.h"
#include "serverconnection.h"
#include "serversettings.h"
#include "serverwatch.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace darvel::store {

namespace {

using schema::Table;

bool onServer(const QSqlQuery& q)
{
    return q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

schema::Engine engineOf(const QSqlQuery& q)
{
    return onServer(q) ? schema::Engine::PostgreSQL : schema::Engine::SQLite;
}

// The rows a table is born with: the settings row, or the thirteen item texts of the item bank
// (empty texts when none are given).
QVector<QVariantList> seedRows(const Table& t, const QusRows& qusSeed)
{
    QVector<QVariantList> rows = t.seedRows;
    if (t.seededWithItems)
        for (int id = 1; id <= 13; ++id) {
            const QStringList texts = id <= qusSeed.size() ? qusSeed.at(id - 1) : QStringList();
            QVariantList row{id};
            for (int i = 0; i < 5; ++i)
                row << (i < texts.size() ? texts.at(i) : QString(""));
            rows << row;
        }
    return rows;
}

// One schema step, read from the schema: the version's tables, columns and indexes, then the
// rows its new tables are born with. The caller holds the transaction.
bool migrateTo(Db db, int version, QSqlQuery& q, const QusRows& qusSeed)
{
    const schema::Engine engine = engineOf(q);
    for (const QString& statement : schema::migrationStatements(db, engine, version))
        if (!q.exec(statement))
            return false;
    for (const Table* t : schema::tablesMadeAt(db, version)) {
        const QVector<QVariantList> rows = seedRows(*t, qusSeed);
        if (rows.isEmpty())
            continue;
        QStringList names, marks;
        for (const QString& c : t->columnNames(version)) {
            names << schema::identifier(engine, c);
            marks << QStringLiteral("?");
        }
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(schema::identifier(engine, t->name), names.join(", "), marks.join(", "))))
            return false;
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row.at(i));
            if (!q.exec())
                return false;
        }
    }
    return true;
}

QString describe(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Reads the SQLite header without opening the file as a database.
bool readHeader(const QString& path, quint32* appId, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("فایل «%1» خوانده نمی‌شود: %2").arg(describe(path), f.errorString());
        return false;
    }
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        *why =
            QStringLiteral(
                "فایل «%1» پایگاه داده‌ی دارول نیست (قالب آن شناخته نشد یا فایل خالی یا ناقص است).")
                .arg(describe(path));
        return false;
    }
    *appId = qFromBigEndian<quint32>(head.constData() + 68);
    return true;
}

// What a database holds of its tables: each table's columns and the names of its indexes, in
// lower case (the server spells them so; SQLite matches them without regard to case).
struct Present {
    QHash<QString, QSet<QString>> columns;
    QSet<QString> indexes;
};

Present presentInFile(const QSqlDatabase& file)
{
    Present p;
    QSqlQuery q(file);
    QStringList tables;
    if (q.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index')")))
        while (q.next()) {
            if (q.value(0).toString() == QLatin1String("table"))
                tables << q.value(1).toString();
            else
                p.indexes.insert(q.value(1).toString().toLower());
        }
    for (const QString& t : tables) {
        QSet<QString>& cols = p.columns[t.toLower()];
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(t))))
            while (q.next())
                cols.insert(q.value(1).toString().toLower());
    }
    return p;
}

bool presentOnServer(QSqlQuery& q, Present* p, QString* why)
{
    if (!q.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                               "WHERE table_schema = current_schema()"))) {
        *why = q.lastError().text();
        return false;
    }
    while (q.next())
        p->columns[q.value(0).toString()].insert(q.value(1).toString());
    if (!q.exec(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))) {
        *why = q.lastError().text();
        return false;
    }
    while (q.next())
        p->indexes.insert(q.value(0).toString());
    return true;
}

// The first part of the schema of the given version that the database lacks: a table, a
// column of a table, or a key (an index that keeps a value unique); empty when it has them all.
// An index that only makes a lookup quick is made again by the next start when missing.
struct Missing {
    QString table, column, key;
    bool any() const { return !table.isEmpty(); }
};

Missing firstMissing(Db db, int version, const Present& p)
{
    for (const Table& t : schema::tablesAt(db, version)) {
        const auto cols = p.columns.constFind(t.name.toLower());
        if (cols == p.columns.constEnd())
            return {t.name, {}, {}};
        for (const schema::Column& c : t.columns)
            if (!cols->contains(c.name.toLower()))
                return {t.name, c.name, {}};
        for (const schema::Index& i : t.indexes)
            if (i.unique && !p.indexes.contains(i.name.toLower()))
                return {t.name, {}, i.name};
    }
    return {};
}

// A file of 0 bytes beside its journal is what a creation cut off before its first page
// was written leaves: the journal then records a database of 0 pages (or is no journal
// at all, because its head never reached the disk). Such a file holds nothing to keep.
// A 0-byte file without a journal is not ours to judge and stays refused.
bool interruptedCreation(const QString& path)
{
    if (QFileInfo(path).size() != 0)
        return false;
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.exists() || !journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = journal.read(20);
    static const char magic[] = {char(0xd9), char(0xd5), char(0x05), char(0xf9),
                                 char(0x20), char(0xa1), char(0x63), char(0xd7)};
    if (head.size() < 20 || !head.startsWith(QByteArray(magic, 8)))
        return true;
    return qFromBigEndian<quint32>(head.constData() + 16) == 0;
}

// Pushes a file and then its folder's entries to the disk.
void syncFileAndFolder(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        base::syncFile(file);
    base::syncFolder(QFileInfo(path).absolutePath());
}

// The server keeps the parts of the store side by side in one database, so each part's
// schema version has its own row in our table; the mark tells our database from another's.
const QString storeTable = QStringLiteral("darvel_store");
const QString storeMark = QStringLiteral("Darvel");

QString partName(Db db)
{
    return db == Db::Logo ? QStringLiteral("logo") : QStringLiteral("main");
}

// Milliseconds on a clock that a change of the system's time does not move.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

struct ServerState {
    ServerSettings settings;
    qint64 lastFailedConnect = -1; // a failed reconnect is not repeated at once
    QString connectFailure;        // the server's words when the last reconnect failed
    qint64 lastUse = 0;            // when the connection was last handed out
};

// The user is told once per action, not once per statement.
void report(const QString& message)
{
    static qint64 last = -1;
    const qint64 now = monotonicMs();
    if (last >= 0 && now - last < 3000)
        return;
    last = now;
    reportServerTrouble(message);
}

// After a failed or given-up connection: open it again, watched.
bool reconnect(Db db, QSqlDatabase& sql);

QHash<int, ServerState>& serverStates()
{
    static QHash<int, ServerState> states;
    return states;
}

bool refuse(QString* error, const QString& why, Db)
{
    *error = why;
    return false;
}

// Reads our table's version for the part; -1 when the database is not Darvel's.
int serverVersion(QSqlQuery& q, Db db, bool* foreign, QString* why)
{
    *foreign = false;
    if (!q.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(storeTable)) || !q.next()) {
        *why = q.lastError().text();
        return -1;
    }
    if (!q.value(0).toBool()) {
        // No table of ours: an empty database becomes ours, one holding anything else is not.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                   "current_schema()"))
            || !q.next()) {
            *why = q.lastError().text();
            return -1;
        }
        *foreign = q.value(0).toInt() > 0;
        return 0;
    }
    if (!q.exec(QStringLiteral("SELECT mark, version, part FROM %1").arg(storeTable))) {
        *foreign = true;
        return -1;
    }
    int version = 0;
    while (q.next()) {
        if (q.value(0).toString() != storeMark) {
            *foreign = true;
            return -1;
        }
        if (q.value(2).toString() == partName(db))
            version = q.value(1).toInt();
    }
    return version;
}

bool connectServer(Db db, const ServerSettings& server, QString* error, const QusRows& qusSeed, bool create)
{
    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName(db));
    if (!sql.isValid())
        return refuse(
            error,
            QStringLiteral(
                "برای کار با سرور پایگاه داده، راه‌انداز QPSQL (بسته‌ی libqt6sql6-psql) نصب نیست."),
            db);
    sql.setHostName(server.host);
    sql.setPort(server.port);
    sql.setDatabaseName(server.dbname);
    if (!server.user.isEmpty())
        sql.setUserName(server.user);
    sql.setConnectOptions(server.connectOptions());
    if (!sql.open())
        return refuse(error, serverTrouble(server, sql.lastError().text()), db);
    serverStates().insert(int(db), ServerState{server});
    serverwatch::watch(sql, server.replyTimeout);

    const QString where = server.name();
    QSqlQuery q(sql);
    q.exec(QStringLiteral("SET client_min_messages = warning"));
    const int current = schema::version(db);
    bool foreign = false;
    QString why;
    int version = serverVersion(q, db, &foreign, &why);
    if (foreign)
        return refuse(
            error,
            QStringLiteral(
                "پایگاه داده‌ی «%1» روی سرور از آن دارول نیست؛ به آن دست زده نشد.")
                .arg(where),
            db);
    if (version < 0)
        return refuse(error, serverTrouble(server, why), db);
    if (version == 0 && !create)
        return refuse(
            error,
            QStringLiteral(
                "در پایگاه داده‌ی «%1» روی سرور هنوز پرونده‌ای از دارول نیست.")
                .arg(where),
            db);
    if (version > current)
        return refuse(
            error,
            QStringLiteral(
                "پایگاه داده‌ی «%1» با نسخه‌ی تازه‌تری از دارول ساخته شده است.")
                .arg(where),
            db);
    if (version < current) {
        // Two workstations starting on a new database at once: the second waits for the
        // first's schema, then finds it there.
        const serverwatch::LongWork schemaSteps;
        Transaction t(db);
        QSqlQuery step(sql);
        bool ok = t.isActive() && step.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4452564)"));
        if (ok) {
            version = serverVersion(step, db, &foreign, &why);
            ok = version >= 0 && !foreign;
        }
        ok = ok
             && step.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (part TEXT PRIMARY KEY, mark TEXT NOT NULL, "
                                         "version INTEGER NOT NULL)")
                              .arg(storeTable));
        for (int v = version; ok && v < current; ++v) {
            ok = migrateTo(db, v + 1, step, qusSeed)
                 && step.prepare(QStringLiteral("INSERT INTO %1 (part, mark, version) "
                                                "VALUES (?, ?, ?) ON CONFLICT (part) "
                                                "DO UPDATE SET version = excluded.version")
                                     .arg(storeTable));
            if (ok) {
                step.addBindValue(partName(db));
                step.addBindValue(storeMark);
                step.addBindValue(v + 1);
                ok = step.exec();
            }
        }
        QString failure = step.lastError().text();
        if (!ok || !t.commit(&failure)) {
            t.rollback();
            if (foreign)
                failure = QStringLiteral("پایگاه داده از آن دارول نیست");
            return refuse(error,
                          QStringLiteral("پایگاه داده‌ی «%1» روی سرور آماده نشد: %2")
                              .arg(where, failure),
                          db);
        }
    }
    Present present;
    if (!presentOnServer(q, &present, &why))
        return refuse(error, serverTrouble(server, why), db);
    const Missing missing = firstMissing(db, schema::version(db), present);
    if (!missing.column.isEmpty())
        return refuse(
            error,
            QStringLiteral("در جدول %2 پایگاه داده‌ی «%1» روی سرور ستون %3 نیست.")
                .arg(where, missing.table, missing.column),
            db);
    if (!missing.key.isEmpty())
        return refuse(
            error,
            QStringLiteral("در جدول %2 پایگاه داده‌ی «%1» روی سرور کلید %3 نیست.")
                .arg(where, missing.table, missing.key),
            db);
    if (missing.any())
        return refuse(error,
                      QStringLiteral("در پایگاه داده‌ی «%1» روی سرور جدول %2 نیست.")
                          .arg(where, missing.table),
                      db);
    return true;
}

// A refused server leaves no connection behind; it is closed once nothing holds it any more.
bool openServer(Db db, const ServerSettings& server, QString* error, const QusRows& qusSeed, bool create = true)
{
    if (connectServer(db, server, error, qusSeed, create))
        return true;
    closeDatabase(db);
    return false;
}

} // namespace

namespace {
QString& workstationDir()
{
    static QString dir;
    return dir;
}
} // namespace

QVariant workstationValue(const QString& key)
{
    if (workstationDir().isEmpty())
        return {};
    QSettings ini(QDir(workstationDir()).filePath(QStringLiteral("workstation.ini")), QSettings::IniFormat);
    return ini.value(key);
}

bool setWorkstationValue(const QString& key, const QVariant& value, QString* error)
{
    // before a data folder is open there is no workstation file, and the working folder is not one
    if (workstationDir().isEmpty()) {
        if (error)
            *error = QStringLiteral("پوشه‌ی داده‌ها هنوز باز نشده است.");
        return false;
    }
    QSettings ini(QDir(workstationDir()).filePath(QStringLiteral("workstation.ini")), QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("فایل «%1» نوشته نشد.").arg(describe(ini.fileName()));
    return false;
}

bool isOnServer(Db db)
{
    return QSqlDatabase::contains(connectionName(db))
           && QSqlDatabase::database(connectionName(db), false).driverName() == QLatin1String("QPSQL");
}

QString serverName(Db db)
{
    return isOnServer(db) ? serverStates().value(int(db)).settings.name() : QString();
}

QString quoted(Db db, const QString& identifier)
{
    return quoted(isOnServer(db) ? identifier.toLower() : identifier);
}

QString relativePath(Db db)
{
    switch (db) {
    case Db::Main:
        return QStringLiteral("DBDarvel/DBDarvel.mdb");
    case Db::Flags:
        return QStringLiteral("DABSH.skn");
    case Db::Logo:
        return QStringLiteral("sample.mdb");
    }
    return {};
}

QString filePath(Db db, const QString& dataDir)
{
    return QDir(dataDir).filePath(relativePath(db));
}

QString connectionName(Db db)
{
    switch (db) {
    case Db::Main:
        return QStringLiteral("darvel-main");
    case Db::Flags:
        return QStringLiteral("darvel-flags");
    case Db::Logo:
        return QStringLiteral("darvel-logo");
    }
    return {};
}

quint32 applicationId(Db db)
{
    switch (db) {
    case Db::Main:
        return 0x4452564D; // "DRVM"
    case Db::Flags:
        return 0x44525653; // "DRVS"
    case Db::Logo:
        return 0x4452564C; // "DRVL"
    }
    return 0;
}

QStringList columns(Db db, const QString& table)
{
    const Table* t = schema::table(db, table);
    return t ? t->columnNames() : QStringList();
}

QString canonicalTable(Db db, const QString& table)
{
    const Table* t = schema::table(db, table);
    return t ? t->name : QString();
}

QString canonicalField(Db db, const QString& table, const QString& field)
{
    for (const QString& c : columns(db, table))
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace('"', QStringLiteral("\"\""));
    return '"' + s + '"';
}

bool checkDatabaseFile(Db db, const QString& path, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    if (QFileInfo(path).isDir()) {
        *why = QStringLiteral("«%1» یک پوشه است، نه فایل پشتیبان.").arg(describe(path));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("فایل «%1» پیدا نشد.").arg(describe(path));
        return false;
    }
    quint32 appId = 0;
    if (!readHeader(path, &appId, why))
        return false;
    if (appId != applicationId(db)) {
        *why =
            QStringLiteral(
                "فایل «%1» پایگاه داده‌ی دیگری است، نه پایگاه داده‌ی دارول.")
                .arg(describe(path));
        return false;
    }
    const QString conn = QStringLiteral("darvel-check-%1").arg(quintptr(why));
    bool ok = true;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        check.setDatabaseName(path);
        check.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!check.open()) {
            *why = QStringLiteral("فایل «%1» باز نمی‌شود: %2")
                       .arg(describe(path), check.lastError().text());
            ok = false;
        } else {
            QSqlQuery q(check);
            int version = 0;
            if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                version = q.value(0).toInt();
            if (version < 1) {
                *why = QStringLiteral("فایل «%1» ناقص است.").arg(describe(path));
                ok = false;
            } else if (version > schema::version(db)) {
                *why =
                    QStringLiteral(
                        "فایل «%1» با نسخه‌ی تازه‌تری از دارول ساخته شده است.")
                        .arg(describe(path));
                ok = false;
            } else if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()
                       || q.value(0).toString() != QLatin1String("ok")) {
                *why = QStringLiteral("فایل «%1» آسیب دیده است.").arg(describe(path));
                ok = false;
            } else {
                // Every table, column and key its version has: a file without one of them would
                // leave every window that reads it without its data, or fail at the first write
                // (an older file gets what came later when it is next opened).
                const Missing missing = firstMissing(db, version, presentInFile(check));
                if (!missing.column.isEmpty()) {
                    *why =
                        QStringLiteral(
                            "در جدول %2 فایل «%1» ستون %3 نیست؛ این فایل پایگاه داده‌ی دارول نیست.")
                            .arg(describe(path), missing.table, missing.column);
                    ok = false;
                } else if (!missing.key.isEmpty()) {
                    *why =
                        QStringLiteral(
                            "در جدول %2 فایل «%1» کلید %3 نیست؛ این فایل پایگاه داده‌ی دارول نیست.")
                            .arg(describe(path), missing.table, missing.key);
                    ok = false;
                } else if (missing.any()) {
                    *why = QStringLiteral("در فایل «%1» جدول %2 نیست.").arg(describe(path), missing.table);
                    ok = false;
                }
            }
        }
        check.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

namespace {

bool openConnection(Db db, const QString& file, QString* error)
{
    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName(db));
    sql.setDatabaseName(file);
    if (!sql.open()) {
        *error =
            QStringLiteral("فایل «%1» باز نمی‌شود: %2").arg(describe(file), sql.lastError().text());
        qCWarning(base::log::store) << "cannot open" << file << sql.lastError().text();
        closeDatabase(db);
        return false;
    }
    // The rollback journal keeps the main file a whole database whenever no write runs,
    // which is what the backup copies.
    QSqlQuery q(sql);
    q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    return true;
}

} // namespace

QStringList tableNames(Db db)
{
    QStringList names;
    for (const Table& t : schema::tables(db))
        names << t.name;
    return names;
}

bool createEmptyFile(Db db, const QString& path, const QString& connection, QString* error)
{
    QFile::remove(path);
    QString why;
    if (!createPrivateFile(path, &why)) {
        *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), why);
        return false;
    }
    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    sql.setDatabaseName(path);
    if (!sql.open()) {
        *error =
            QStringLiteral("فایل «%1» باز نمی‌شود: %2").arg(describe(path), sql.lastError().text());
        return false;
    }
    QSqlQuery q(sql);
    q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // The schema as it is now, without the settings rows: the copy brings its own.
    bool ok = sql.transaction();
    for (const Table& t : schema::tables(db)) {
        ok = ok && q.exec(schema::createTable(schema::Engine::SQLite, t));
        for (const schema::Index& i : t.indexes)
            ok = ok && q.exec(schema::createIndex(schema::Engine::SQLite, t, i));
    }
    ok = ok && q.exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId(db)))
         && q.exec(QStringLiteral("PRAGMA user_version=%1").arg(schema::version(db)));
    const QString failure = q.lastError().text();
    if (!ok || !sql.commit()) {
        sql.rollback();
        *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), failure);
        return false;
    }
    return true;
}

bool openDatabase(Db db, const QString& dataDir, QString* error, const QusRows& qusSeed)
{
    QString dummy;
    if (!error)
        error = &dummy;
    closeDatabase(db);
    serverStates().remove(int(db));
    if (db == Db::Flags)
        workstationDir() = dataDir;
    else {
        // The one place that decides where the records live; the display flags always
        // stay on the workstation.
        ServerSettings server;
        if (!ServerSettings::load(dataDir, &server, error))
            return false;
        if (server.enabled)
            return openServer(db, server, error, qusSeed);
    }
    const QString path = filePath(db, dataDir);
    if (QFileInfo::exists(path) && interruptedCreation(path)) {
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
    }
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        quint32 appId = 0;
        if (!readHeader(path, &appId, error)) {
            qCWarning(base::log::store) << "refused (not a database of ours)" << path;
            return false;
        }
        if (appId != applicationId(db)) {
            qCWarning(base::log::store) << "refused (another application's database)" << path;
            *error =
                QStringLiteral(
                    "فایل «%1» پایگاه داده‌ی دیگری است، نه پایگاه داده‌ی دارول؛ به آن دست زده نشد.")
                    .arg(describe(path));
            return false;
        }
    } else if (!makePrivateFolder(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("پوشه‌ی «%1» ساخته نمی‌شود.")
                     .arg(describe(QFileInfo(path).absolutePath()));
        return false;
    }

    // A new database is built under another name and gets its own name only when it is
    // whole, so that a start cut off half-way never leaves a file that blocks the next.
    const QString building = existed ? path : path + QStringLiteral(".creating");
    if (!existed) {
        QFile::remove(building + QStringLiteral("-journal"));
        QFile::remove(building);
        // SQLite gives its journal the main file's mode, so a private empty file made
        // here keeps the database and every journal private whatever the umask.
        QString why;
        if (!createPrivateFile(building, &why)) {
            qCWarning(base::log::store) << "cannot create" << building << why;
            *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), why);
            return false;
        }
    }
    if (!openConnection(db, building, error))
        return false;
    QSqlDatabase sql = database(db);
    QSqlQuery q(sql);
    q.exec(QStringLiteral("PRAGMA user_version"));
    const int version = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    if (existed && version == 0) {
        *error = QStringLiteral("فایل «%1» ناقص است.").arg(describe(path));
        closeDatabase(db);
        return false;
    }
    const int current = schema::version(db);
    if (version > current) {
        *error = QStringLiteral(
                     "فایل «%1» با نسخه‌ی تازه‌تری از دارول ساخته شده است.")
                     .arg(describe(path));
        closeDatabase(db);
        return false;
    }
    for (int v = version; v < current; ++v) {
        Transaction t(db);
        QSqlQuery step(sql);
        const bool ok = t.isActive() && migrateTo(db, v + 1, step, qusSeed)
                        && step.exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId(db)))
                        && step.exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1));
        QString why = step.lastError().text();
        if (!ok || !t.commit(&why)) {
            t.rollback();
            *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), why);
            qCWarning(base::log::store) << "schema step" << v + 1 << "failed on" << path << why;
            closeDatabase(db);
            if (!existed)
                QFile::remove(building);
            return false;
        }
    }
    qCInfo(base::log::store) << (existed ? "opened" : "created") << path << "schema version" << current;
    if (existed)
        return true;
    sql = QSqlDatabase();
    closeDatabase(db);
    syncFileAndFolder(building);
    if (!QFile::rename(building, path)) {
        *error = QStringLiteral("فایل «%1» ساخته نشد: نام آن گذاشته نشد.").arg(describe(path));
        QFile::remove(building);
        return false;
    }
    syncFileAndFolder(path);
    return openConnection(db, path, error);
}

bool openExistingDatabase(Db db, const QString& dataDir, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (db != Db::Flags) {
        ServerSettings server;
        if (!ServerSettings::load(dataDir, &server, error))
            return false;
        if (server.enabled) {
            closeDatabase(db);
            serverStates().remove(int(db));
            return openServer(db, server, error, {}, false);
        }
    }
    if (!QFileInfo::exists(filePath(db, dataDir))) {
        *error = QStringLiteral("پایگاه داده‌ی دارول در پوشه‌ی «%1» نیست.")
                     .arg(QDir::toNativeSeparators(dataDir));
        return false;
    }
    return openDatabase(db, dataDir, error);
}

bool isOpen(Db db)
{
    return QSqlDatabase::contains(connectionName(db)) && QSqlDatabase::database(connectionName(db), false).isOpen();
}

QSqlDatabase database(Db db)
{
    QSqlDatabase sql = QSqlDatabase::database(connectionName(db), false);
    if (!isOnServer(db))
        return sql;
    ServerState& state = serverStates()[int(db)];
    const qint64 now = monotonicMs();
    bool alive = serverConnectionAlive(sql);
    // A server that restarted is seen by its connection only at the next statement, which
    // then fails. A connection that was idle for a while is asked first, outside a transaction,
    // so that the action runs on a fresh connection instead of failing.
    if (alive && !inTransaction(db) && now - state.lastUse > 2000) {
        QSqlQuery probe(sql);
        alive = probe.exec(QStringLiteral("SELECT 1")) || serverConnectionAlive(sql);
    }
    state.lastUse = now;
    // A transaction's statements belong to it: they fail with it, and its owner decides.
    if (alive || inTransaction(db))
        return sql;
    // A reconnect that just failed is not tried again for a moment, so that one action waits
    // for the server once, not once per statement.
    if (state.lastFailedConnect >= 0 && now - state.lastFailedConnect < 3000)
        return sql;
    if (reconnect(db, sql)) {
        state.lastFailedConnect = -1;
        state.connectFailure.clear();
        return sql;
    }
    state.lastFailedConnect = monotonicMs();
    state.connectFailure = sql.lastError().text();
    qCWarning(base::log::store) << "server" << state.settings.name() << state.connectFailure;
    return sql;
}

namespace {
bool reconnect(Db db, QSqlDatabase& sql)
{
    serverwatch::forget(sql.connectionName());
    sql.close();
    if (!sql.open())
        return false;
    QSqlQuery(sql).exec(QStringLiteral("SET client_min_messages = warning"));
    serverwatch::watch(sql, serverStates().value(int(db)).settings.replyTimeout);
    return true;
}
} // namespace

QString failureMessage(Db db, const QSqlError& error)
{
    if (!isOnServer(db))
        return withDetail(failureSentence(classify(error)), error.text());
    const ServerState state = serverStates().value(int(db));
    const QString name = connectionName(db);
    const QSqlDatabase sql = QSqlDatabase::database(name, false);
    // What the user needs is why the server could not be used: the last reconnect's failure
    // says it better than the statement's "no connection".
    if (!serverConnectionAlive(sql) && !state.connectFailure.isEmpty())
        return serverTrouble(state.settings, state.connectFailure);
    const Failure failure = serverwatch::gaveUp(name) ? Failure::NoAnswer : classify(error);
    const QString sentence = failureSentence(failure, state.settings.host, state.settings.dbname,
                                             failure == Failure::NoAnswer ? state.settings.replyTimeout : 0);
    return withDetail(QStringLiteral("کار با سرور پایگاه داده‌ی «%1» انجام نشد: %2")
                          .arg(state.settings.name(), sentence),
                      error.text());
}

void reportFailure(Db db, const QSqlError& error)
{
    qCWarning(base::log::store) << "statement failed on" << connectionName(db) << error.text();
    report(failureMessage(db, error));
}

void closeDatabase(Db db)
{
    const QString name = connectionName(db);
    if (!QSqlDatabase::contains(name))
        return;
    serverwatch::forget(name);
    {
        QSqlDatabase sql = QSqlDatabase::database(name, false);
        sql.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void closeAll()
{
    closeDatabase(Db::Main);
    closeDatabase(Db::Flags);
    closeDatabase(Db::Logo);
}

namespace {
QSet<QString>& openTransactions()
{
    static QSet<QString> names;
    return names;
}
} // namespace

bool inTransaction(Db db)
{
    return openTransactions().contains(connectionName(db));
}

Transaction::Transaction(Db db) : m_db(database(db)), m_which(db)
{
    m_active = m_db.isOpen() && m_db.transaction();
    if (m_active)
        openTransactions().insert(m_db.connectionName());
    else
        m_error = failureMessage(db, m_db.lastError());
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit(QString* error)
{
    if (!m_active)
        return false;
    m_active = false;
    openTransactions().remove(m_db.connectionName());
    if (m_db.commit())
        return true;
    if (error)
        *error = failureMessage(m_which, m_db.lastError());
    m_db.rollback();
    return false;
}

void Transaction::rollback()
{
    if (m_active) {
        m_db.rollback();
        m_active = false;
        openTransactions().remove(m_db.connectionName());
    }
}

} // namespace darvel::store
