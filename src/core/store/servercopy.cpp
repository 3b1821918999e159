/*
 * Moves the rows of the databases between SQLite files and a PostgreSQL server, in both
 * directions. Each copy goes through copyRows(), which works on two open connections and leaves
 * the transaction to its caller. Towards a file, a Snapshot holds the server at one moment while
 * writeFile() fills a new file under a temporary name. Towards the server, one Transaction covers
 * both the deleting and the inserting. The error and summary pointers must not be null.
 */
#include "servercopy.h"

#include "datafolder.h"
#include "failure.h"
#include "files.h"
#include "safewrite.h"
#include "serverconnection.h"
#include "serversettings.h"
#include "serverwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>

namespace darvel::store {

namespace {

bool isServer(const QSqlDatabase& c)
{
    return c.driver() && c.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

QString name(const QSqlDatabase& c, const QString& identifier)
{
    // Spells a name as schema::identifier() does: IDE is ide on the server and IDE in a file.
    // PostgreSQL does not find a quoted name in the wrong case.
    return quoted(isServer(c) ? identifier.toLower() : identifier);
}

// A failed statement of a copy as the user reads it: in Persian, what went wrong where (the
// server lost, its disk full; the file's disk full), with the engine's words after it.
QString failureOn(Db db, const QSqlDatabase& c, const QSqlError& e)
{
    if (isServer(c) && isOnServer(db))
        return failureMessage(db, e);
    return withDetail(failureSentence(classify(e)), e.text());
}

qint64 count(const QSqlDatabase& c, const QString& table, QString* error)
{
    // -1 stands for a failed count, so it cannot be taken for an empty table or match a number of
    // copied rows.
    QSqlQuery q(c);
    if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(name(c, table))) && q.next())
        return q.value(0).toLongLong();
    *error = failureOn(Db::Main, c, q.lastError());
    return -1;
}

QString temporaryConnection()
{
    // Qt keeps connections by name for the whole process, and a reused name replaces the earlier
    // connection, so each gets a fresh id.
    return QStringLiteral("darvel-copy-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

// A read-only connection to a file, removed when it goes out of scope.
class FileConnection {
public:
    explicit FileConnection(const QString& path) : m_name(temporaryConnection())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        // Read-only also keeps SQLite from creating an empty file when the path is missing;
        // opening then fails, which shows in isOpen() or at the first query.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_db.open();
    }
    ~FileConnection()
    {
        m_db.close();
        // Qt wants no QSqlDatabase left on a connection when it is removed, so the member is
        // emptied first. Queries on it must be gone by then as well.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

QString describe(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Writes the part's rows of the server connection to a new file, inside the snapshot the
// caller holds; the file gets its name only once it is whole.
bool writeFile(Db db, const QSqlDatabase& server, const QString& file, QString* error)
{
    const QString building = file + QStringLiteral(".creating");
    const QString conn = temporaryConnection();
    bool ok = false;
    if (createEmptyFile(db, building, conn, error)) {
        QSqlDatabase target = QSqlDatabase::database(conn, false);
        // Nothing is deleted first, so the new file's tables must be empty: the count check in
        // copyRows() compares the whole table with the rows copied.
        ok = target.transaction() && copyRows(db, server, target, false, error);
        ok = ok && target.commit();
        if (!ok && error->isEmpty())
            *error = failureOn(db, target, target.lastError());
        // Closed before the rename below, as Windows does not rename a file that SQLite still has
        // open.
        target.close();
    }
    QSqlDatabase::removeDatabase(conn);
    if (ok) {
        QString why;
        ok = base::replaceFile(building, file, &why);
        if (!ok)
            *error = QStringLiteral("فایل «%1» نوشته نشد: %2").arg(describe(file), why);
        else
            base::flushFolder(QFileInfo(file).absolutePath()); // the name survives a power cut
    }
    if (!ok)
        QFile::remove(building);
    return ok;
}

// One moment of the server for everything read until it ends.
class Snapshot {
public:
    explicit Snapshot(const QSqlDatabase& server) : m_query(server)
    {
        // With REPEATABLE READ every later query in this transaction sees the data as of the first
        // one, so tables read minutes apart still fit together while other workstations go on
        // writing.
        m_active = m_query.exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    }
    ~Snapshot()
    {
        if (m_active)
            m_query.exec(QStringLiteral("COMMIT"));
    }
    bool isActive(QString* error) const
    {
        if (!m_active)
            *error = failureMessage(Db::Main, m_query.lastError());
        return m_active;
    }

private:
    QSqlQuery m_query;
    bool m_active = false;
};

QString summaryOf(Db db, const QSqlDatabase& c)
{
    QStringList parts;
    QString ignored;
    for (const QString& t : tableNames(db))
        parts << QStringLiteral("%1: %2").arg(t).arg(count(c, t, &ignored));
    return parts.join(QStringLiteral("، "));
}

// The schema version of the rows a connection holds: a file may be of an older version (an
// old backup); the server is brought up to date whenever it is opened.
int versionOf(Db db, const QSqlDatabase& c, QString* error)
{
    if (isServer(c))
        return schema::version(db);
    QSqlQuery q(c);
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
        return q.value(0).toInt();
    *error = failureOn(db, c, q.lastError());
    return -1;
}

} // namespace

// Both connections must be open and must not be the same one. A false return can leave some tables
// already written, so the caller has to give up the target's transaction or file.
bool copyRows(Db db, const QSqlDatabase& from, const QSqlDatabase& to, bool replace, QString* error)
{
    const int fromVersion = versionOf(db, from, error);
    if (fromVersion < 0)
        return false;
    const QVector<schema::Table> source = schema::tablesAt(db, fromVersion);
    for (const schema::Table& table : schema::tables(db)) {
        QSqlQuery write(to);
        // Done for every table of the present schema, before asking whether the source has it:
        // restoring a version 2 file empties History on the server, so no scorings stay behind
        // from the replaced records.
        if (replace && !write.exec(QStringLiteral("DELETE FROM %1").arg(name(to, table.name)))) {
            *error = failureOn(db, to, write.lastError());
            return false;
        }
        // What an older source lacks, the copy lacks: a later table stays empty, a later
        // column takes its default.
        auto then =
            std::find_if(source.begin(), source.end(), [&](const schema::Table& t) { return t.name == table.name; });
        if (then == source.end())
            continue;
        const QStringList cols = then->columnNames();
        QStringList fromCols, toCols, marks;
        for (const QString& c : cols) {
            fromCols << name(from, c);
            toCols << name(to, c);
            marks << QStringLiteral("?");
        }
        QSqlQuery read(from);
        read.setForwardOnly(true);
        // The rowid itself is not copied. Inserting in its order lets the target number the rows
        // anew in the same sequence, which keeps History oldest first.
        if (!read.exec(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fromCols.join(", "), name(from, table.name)))) {
            *error = failureOn(db, from, read.lastError());
            return false;
        }
        if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(name(to, table.name), toCols.join(", "), marks.join(", ")))) {
            *error = failureOn(db, to, write.lastError());
            return false;
        }
        qint64 copied = 0;
        while (read.next()) {
            for (int i = 0; i < cols.size(); ++i)
                write.bindValue(i, read.value(i));
            if (!write.exec()) {
                *error = failureOn(db, to, write.lastError());
                return false;
            }
            ++copied;
        }
        // next() returns false at the end and on a failure alike, so a connection lost halfway
        // would otherwise pass for a short table.
        if (read.lastError().type() != QSqlError::NoError) {
            *error = failureOn(db, from, read.lastError());
            return false;
        }
        // The first comparison finds rows that were in the target already, the second a source not
        // read in full: 120 copied and 120 there still fails when the source counts 121. A failed
        // count gives -1 and fails too.
        const qint64 there = count(to, table.name, error);
        if (there != copied || there != count(from, table.name, error)) {
            *error =
                QStringLiteral(
                    "شمار ردیف‌های جدول %1 پس از رونوشت با اصل آن یکی نیست.")
                    .arg(table.name);
            return false;
        }
    }
    return true;
}

bool backupServer(Db db, const QString& file, QString* error)
{
    if (!isOnServer(db)) {
        *error = QStringLiteral("پایگاه داده روی سرور نیست.");
        return false;
    }
    const serverwatch::LongWork whole;
    QSqlDatabase server = database(db);
    Snapshot snapshot(server);
    return snapshot.isActive(error) && writeFile(db, server, file, error);
}

bool restoreServer(Db db, const QString& file, QString* error)
{
    // The file is checked before any row on the server is touched; replaceServerRows() makes no
    // such check itself.
    return checkDatabaseFile(db, file, error) && replaceServerRows(db, file, error);
}

bool replaceServerRows(Db db, const QString& file, QString* error)
{
    FileConnection source(file);
    if (!source.db().isOpen()) {
        *error = failureOn(db, source.db(), source.db().lastError());
        return false;
    }
    const serverwatch::LongWork whole;
    QSqlDatabase server = database(db);
    // Two runs at most. The second deletes and copies everything afresh in a new transaction, and
    // happens only when the connection reports code 40001 or 40P01, a clash with another
    // transaction; any other failure ends the loop at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Transaction t(db);
        if (!t.isActive()) {
            *error = QStringLiteral("بازیابی روی سرور «%1» آغاز نشد: %2").arg(serverName(db), t.error());
            return false;
        }
        if (copyRows(db, source.db(), server, true, error) && t.commit(error))
            return true;
        const QSqlError failure = server.lastError();
        t.rollback();
        if (!isSerializationFailure(failure))
            break;
    }
    return false;
}

namespace {

// The server darvel.ini names for the copy commands; a folder that names none is refused.
bool namedServer(const QString& dataDir, ServerSettings* settings, QString* error)
{
    if (!ServerSettings::load(dataDir, settings, error))
        return false;
    if (!settings->enabled) {
        *error =
            QStringLiteral(
                "در darvel.ini پوشه‌ی «%1» سروری نام برده نشده است ([database] driver=postgresql).")
                .arg(describe(dataDir));
        return false;
    }
    return true;
}

} // namespace

bool copyToServer(const QString& dataDir, QString* summary, QString* error)
{
    ServerSettings settings;
    if (!namedServer(dataDir, &settings, error))
        return false;
    const QString mainFile = filePath(Db::Main, dataDir);
    const QString logoFile = filePath(Db::Logo, dataDir);
    if (!checkDatabaseFile(Db::Main, mainFile, error))
        return false;
    // A missing logo file is no error: the server's logo table is then left as it is. The files
    // are checked before the server is opened.
    const bool hasLogo = QFileInfo::exists(logoFile);
    if (hasLogo && !checkDatabaseFile(Db::Logo, logoFile, error))
        return false;
    if (!openDatabase(Db::Main, dataDir, error) || !openDatabase(Db::Logo, dataDir, error)) {
        closeAll();
        return false;
    }
    // The clinic's records never go over another clinic's: every table that holds records
    // must be empty on the server (the settings rows are replaced).
    for (Db db : {Db::Main, Db::Logo})
        for (const schema::Table& t : schema::tables(db)) {
            if (t.holds != schema::Holds::Records)
                continue;
            QString why;
            const qint64 rows = count(database(db), t.name, &why);
            // IDE, Answer, History and test must be empty here; QUS and Theme are passed over. Any
            // number but 0 stops the copy, -1 from a failed count included.
            if (rows != 0) {
                *error =
                    rows < 0
                        ? serverTrouble(settings, why)
                        : QStringLiteral(
                              "پایگاه داده‌ی «%1» روی سرور خالی نیست (جدول %2 ردیف دارد)؛ چیزی رونوشت نشد.")
                              .arg(settings.name(), t.name);
                closeAll();
                return false;
            }
        }
    const serverwatch::LongWork whole;
    bool ok = false;
    {
        // Both parts in one transaction of one connection: the server holds all or nothing.
        QSqlDatabase server = database(Db::Main);
        FileConnection mainSource(mainFile);
        Transaction t(Db::Main);
        // Replacing matters for the settings, QUS and Theme, whose rows on the server are deleted
        // first; the record tables were found empty above.
        ok = t.isActive() && copyRows(Db::Main, mainSource.db(), server, true, error);
        if (ok && hasLogo) {
            FileConnection logoSource(logoFile);
            ok = copyRows(Db::Logo, logoSource.db(), server, true, error);
        }
        ok = ok && t.commit(error);
        if (ok)
            *summary = summaryOf(Db::Main, server) + QStringLiteral("، ") + summaryOf(Db::Logo, server);
    }
    // The block has ended, so its connection handle and file sources are gone before the
    // connections are closed.
    closeAll();
    return ok;
}

bool copyFromServer(const QString& dataDir, QString* summary, QString* error)
{
    ServerSettings settings;
    if (!namedServer(dataDir, &settings, error))
        return false;
    // Either file stops the copy. The removal at the end depends on this: it deletes by path, so
    // no database may have been there at the start.
    for (Db db : {Db::Main, Db::Logo}) {
        if (QFileInfo::exists(filePath(db, dataDir))) {
            *error =
                QStringLiteral(
                    "در پوشه‌ی «%1» پایگاه داده‌ی «%2» هست؛ رونوشت از سرور تنها در پوشه‌ی خالی "
                    "نوشته می‌شود و چیزی نوشته نشد.")
                    .arg(describe(dataDir), relativePath(db));
            return false;
        }
    }
    if (!openDatabase(Db::Main, dataDir, error)) {
        closeAll();
        return false;
    }
    if (!makePrivateFolder(QFileInfo(filePath(Db::Main, dataDir)).absolutePath())) {
        *error = QStringLiteral("پوشه‌ی «%1» ساخته نمی‌شود.")
                     .arg(describe(QFileInfo(filePath(Db::Main, dataDir)).absolutePath()));
        closeAll();
        return false;
    }
    const serverwatch::LongWork whole;
    bool ok = false;
    {
        QSqlDatabase server = database(Db::Main);
        Snapshot snapshot(server);
        // Both parts are read through the main connection and so from one snapshot; the summary is
        // counted in it too and matches the files.
        ok = snapshot.isActive(error) && writeFile(Db::Main, server, filePath(Db::Main, dataDir), error)
             && writeFile(Db::Logo, server, filePath(Db::Logo, dataDir), error);
        if (ok)
            *summary = summaryOf(Db::Main, server) + QStringLiteral("، ") + summaryOf(Db::Logo, server);
    }
    // Half a pair is not kept, and a leftover file would make the next attempt stop at the check
    // above.
    if (!ok)
        for (Db db : {Db::Main, Db::Logo})
            QFile::remove(filePath(db, dataDir));
    closeAll();
    return ok;
}

} // namespace darvel::store
