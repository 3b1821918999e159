/*
 * Opens, creates, upgrades and checks the program's SQLite files, each known by a Db value that
 * gives its path, its connection name and its application id. openDatabase() looks at the raw
 * header first, then runs the schema steps the file still lacks, each in a Transaction; a new file
 * is built under a temporary name and renamed when whole. checkDatabaseFile() judges a file
 * through a read-only connection of its own. The open connections are shared through Qt's registry
 * by name, so database() gives a usable handle only between openDatabase() and closeDatabase().
 */
#include "database.h"

#include "datafolder.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace darvel::store {

namespace {

// A table as the finished schema has it, after the last step of migrations(). The spelling here is
// the one canonicalTable() and canonicalField() hand out.
struct Table {
    QString name;
    QStringList columns;
};

// This list and migrations() describe the same schema and must change together: a column added by
// a step but left out here is neither returned by columns() nor looked for by checkDatabaseFile().
QVector<Table> tables(Db db)
{
    switch (db) {
    case Db::Main: {
        QStringList answer{QStringLiteral("Code")};
        // Answer gets 14 columns in all: Code and then "1" to "13", matching the 13 rows that the
        // first schema step puts into QUS.
        for (int i = 1; i <= 13; ++i)
            answer << QString::number(i);
        return {
            {QStringLiteral("IDE"),
             {"Code", "FName", "LName", "Sen", "Jens", "Taahol", "Tahsil", "Date", "Time", "Group", "Kol", "comment"}},
            {QStringLiteral("Answer"), answer},
            {QStringLiteral("QUS"), {"ID", "QU1", "QU2", "QU3", "QU4", "QU5"}},
            {QStringLiteral("Theme"), {"TH", "Name", "Adress"}},
        };
    }
    case Db::Flags:
        return {{QStringLiteral("Theme"), {"check1"}},
                {QStringLiteral("Password"), {"Hash", "IdleMinutes", "FailedTries", "WaitUntil"}}};
    case Db::Logo:
        return {{QStringLiteral("test"), {"Establishment_Logo"}}};
    }
    return {};
}

// The result points into the caller's vector, so that vector must outlive it; null means no such
// table. Case is ignored, as SQLite does for table names.
const Table* findTable(const QVector<Table>& all, const QString& name)
{
    for (const Table& t : all)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

using Step = std::function<bool(QSqlQuery&, const QusRows&)>;

bool exec(QSqlQuery& q, const QString& sql)
{
    return q.exec(sql);
}

// Schema steps, applied in order; the schema version is the number of steps applied.
QVector<Step> migrations(Db db)
{
    // A step's place in the list is its meaning: a file at version 1 skips the first step and runs
    // from the second. New steps therefore go at the end, and one that has already run on users'
    // files cannot be changed for them.
    switch (db) {
    case Db::Main: {
        QVector<Step> steps{[](QSqlQuery& q, const QusRows& seed) {
            QStringList answerCols;
            for (int i = 1; i <= 13; ++i)
                answerCols << QStringLiteral("\"%1\" TEXT").arg(i);
            if (!exec(q, "CREATE TABLE IDE (Code TEXT, FName TEXT, LName TEXT, Sen TEXT, Jens TEXT, Taahol TEXT, "
                         "Tahsil TEXT, Date TEXT, Time TEXT, \"Group\" TEXT, Kol TEXT, comment TEXT)")
                || !exec(q, "CREATE UNIQUE INDEX IDE_Code ON IDE (Code)")
                || !exec(q, "CREATE TABLE Answer (Code TEXT, " + answerCols.join(", ") + ")")
                || !exec(q, "CREATE UNIQUE INDEX Answer_Code ON Answer (Code)")
                || !exec(q, "CREATE TABLE QUS (ID INTEGER, QU1 TEXT, QU2 TEXT, QU3 TEXT, QU4 TEXT, QU5 TEXT)")
                || !exec(q, "CREATE TABLE Theme (TH TEXT, Name TEXT, Adress TEXT)")
                || !exec(q, "INSERT INTO Theme (TH, Name, Adress) VALUES ('1', '', '')"))
                return false;
            if (!q.prepare("INSERT INTO QUS (ID, QU1, QU2, QU3, QU4, QU5) VALUES (?, ?, ?, ?, ?, ?)"))
                return false;
            // Writes 13 rows whatever the seed holds. With a seed of 2 rows, IDs 1 and 2 take
            // their texts and IDs 3 to 13 get blank ones; texts past the fifth and rows past the
            // thirteenth are ignored.
            for (int id = 1; id <= 13; ++id) {
                const QStringList texts = id <= seed.size() ? seed.at(id - 1) : QStringList();
                q.bindValue(0, id);
                for (int i = 0; i < 5; ++i)
                    q.bindValue(i + 1, i < texts.size() ? texts.at(i) : QString(""));
                if (!q.exec())
                    return false;
            }
            return true;
        }};
        // Every field the windows narrow or sort by is indexed, so a lookup costs the same with a
        // million subjects as with a thousand.
        steps << [](QSqlQuery& q, const QusRows&) {
            // IF NOT EXISTS lets the step pass on a file that already has an index of that name.
            // Group is an SQL keyword, so the column name must stay in quotes.
            return exec(q, "CREATE INDEX IF NOT EXISTS IDE_Group ON IDE (\"Group\")")
                   && exec(q, "CREATE INDEX IF NOT EXISTS IDE_FName ON IDE (FName)")
                   && exec(q, "CREATE INDEX IF NOT EXISTS IDE_LName ON IDE (LName)");
        };
        return steps;
    }
    case Db::Flags:
        return {[](QSqlQuery& q, const QusRows&) {
                    return exec(q, "CREATE TABLE Theme (check1 INTEGER)")
                           && exec(q, "INSERT INTO Theme (check1) VALUES (0)");
                },
                // The clinic password (an Argon2id hash, empty when none is set) and the idle
                // lock live here, apart from the records: deleting the row removes a forgotten
                // password and leaves every record as it was.
                [](QSqlQuery& q, const QusRows&) {
                    return exec(q, "CREATE TABLE Password (Hash TEXT, IdleMinutes INTEGER, FailedTries INTEGER, "
                                   "WaitUntil INTEGER)");
                }};
    case Db::Logo:
        return {[](QSqlQuery& q, const QusRows&) { return exec(q, "CREATE TABLE test (Establishment_Logo BLOB)"); }};
    }
    return {};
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
    // The SQLite header is 100 bytes long and holds the application id at offset 68, big-endian. A
    // shorter file is refused here, so the read at that offset stays inside the data.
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

// The first column of the table's schema that the file's table lacks, or empty.
QString missingColumn(const QSqlDatabase& file, const Table& table)
{
    QSqlQuery q(file);
    QStringList present;
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name))))
        while (q.next())
            present << q.value(1).toString();
    for (const QString& column : table.columns)
        if (!present.contains(column, Qt::CaseInsensitive))
            return column;
    return QString();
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
    // A journal too short or without the expected start never became usable, so the empty file
    // beside it counts as a creation cut short.
    if (head.size() < 20 || !head.startsWith(QByteArray(magic, 8)))
        return true;
    // Offset 16 holds the size in pages that the database had before the write. With 0 there was
    // nothing before; with 3, say, there was content the journal may bring back, so the file must
    // not be removed.
    return qFromBigEndian<quint32>(head.constData() + 16) == 0;
}

// Pushes a file and then its folder's entries to the disk.
void syncFileAndFolder(const QString& path)
{
#ifdef Q_OS_UNIX
    // The file goes first and its folder second, because the folder's entry is what makes a new
    // name last through a power cut. Failures are not reported.
    for (const QString& p : {path, QFileInfo(path).absolutePath()}) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

QString relativePath(Db db)
{
    // The endings .mdb and .skn say nothing of the format: openDatabase() accepts only SQLite
    // files under these names.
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

// openDatabase() stamps this number into the file with each schema step and compares it on later
// opens. Changing a value would make files already in use be refused as another program's.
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
    // The vector is kept in a local because findTable() returns a pointer into it.
    const auto all = tables(db);
    const Table* t = findTable(all, table);
    return t ? t->columns : QStringList();
}

QString canonicalTable(Db db, const QString& table)
{
    const auto all = tables(db);
    const Table* t = findTable(all, table);
    return t ? t->name : QString();
}

// Gives the schema's own spelling of a field, so "fname" in IDE comes back as "FName". An unknown
// table or field gives an empty string.
QString canonicalField(Db db, const QString& table, const QString& field)
{
    for (const QString& c : columns(db, table))
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// Makes a name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
// It is not meant for values, which SQLite quotes differently.
QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace('"', QStringLiteral("\"\""));
    return '"' + s + '"';
}

// Runs from the cheapest test to the dearest and stops at the first that fails, leaving a message
// for the user in why, which may be null. Kind of file and header come first, so SQLite opens only
// a file that carries this database's application id.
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
    // The address of the message string makes the connection name differ from the program's own
    // connections and from a check that uses another string.
    const QString conn = QStringLiteral("darvel-check-%1").arg(quintptr(why));
    bool ok = true;
    {
        // The handle and the query live in this inner block so that both are gone before
        // removeDatabase(); Qt warns about a connection removed while still in use.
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
            // The version is raised in the same transaction as the tables, so 0 means that no
            // schema step was ever completed.
            if (version < 1) {
                *why = QStringLiteral("فایل «%1» ناقص است.").arg(describe(path));
                ok = false;
            } else if (version > migrations(db).size()) {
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
                const QStringList present = check.tables();
                for (const Table& t : tables(db)) {
                    bool found = false;
                    for (const QString& p : present)
                        found = found || p.compare(t.name, Qt::CaseInsensitive) == 0;
                    if (!found) {
                        *why = QStringLiteral("در فایل «%1» جدول %2 نیست.").arg(describe(path), t.name);
                        ok = false;
                        break;
                    }
                    // A table of the right name with other columns would leave every window
                    // that reads it without its data.
                    const QString missing = missingColumn(check, t);
                    if (!missing.isEmpty()) {
                        *why =
                            QStringLiteral(
                                "در جدول %2 فایل «%1» ستون %3 نیست؛ این فایل پایگاه داده‌ی دارول نیست.")
                                .arg(describe(path), t.name, missing);
                        ok = false;
                        break;
                    }
                }
            }
        }
        check.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

namespace {

// Registers the connection under the fixed name of db, whatever the file is called. That lets
// openDatabase() use the same name first for the file being built and then for the finished one.
bool openConnection(Db db, const QString& file, QString* error)
{
    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName(db));
    sql.setDatabaseName(file);
    if (!sql.open()) {
        *error =
            QStringLiteral("فایل «%1» باز نمی‌شود: %2").arg(describe(file), sql.lastError().text());
        qCWarning(log::store) << "cannot open" << file << sql.lastError().text();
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

bool openDatabase(Db db, const QString& dataDir, QString* error, const QusRows& qusSeed)
{
    QString dummy;
    if (!error)
        error = &dummy;
    // Qt keeps one connection for each name, so an earlier one is closed before the name is used
    // again; opening twice is therefore a reopening.
    closeDatabase(db);
    const QString path = filePath(db, dataDir);
    // Once the remains are removed, existed below is false and the file is created afresh. Left in
    // place, the empty file would be refused by readHeader() at each start.
    if (QFileInfo::exists(path) && interruptedCreation(path)) {
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
    }
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        // The header is read as plain bytes before SQLite gets the file, because opening it and
        // setting the journal mode could already change a database that belongs to another
        // program.
        quint32 appId = 0;
        if (!readHeader(path, &appId, error)) {
            qCWarning(log::store) << "refused (not a database of ours)" << path;
            return false;
        }
        if (appId != applicationId(db)) {
            qCWarning(log::store) << "refused (another application's database)" << path;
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
        // Remains of an earlier attempt are cleared first: an old journal beside the new file
        // could be taken by SQLite for its own.
        QFile::remove(building + QStringLiteral("-journal"));
        QFile::remove(building);
        // SQLite gives its journal the main file's mode, so a private empty file made
        // here keeps the database and every journal private whatever the umask.
        QString why;
        if (!createPrivateFile(building, &why)) {
            qCWarning(log::store) << "cannot create" << building << why;
            *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), why);
            return false;
        }
    }
    if (!openConnection(db, building, error))
        return false;
    QSqlDatabase sql = database(db);
    QSqlQuery q(sql);
    q.exec(QStringLiteral("PRAGMA user_version"));
    // A new file is still empty and reads as version 0, so the loop below runs from the first
    // step.
    const int version = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    // An existing file carries the right application id here, and that id is committed together
    // with a version of at least 1, so version 0 marks an incomplete file.
    if (existed && version == 0) {
        *error = QStringLiteral("فایل «%1» ناقص است.").arg(describe(path));
        closeDatabase(db);
        return false;
    }
    const QVector<Step> steps = migrations(db);
    if (version > steps.size()) {
        *error = QStringLiteral(
                     "فایل «%1» با نسخه‌ی تازه‌تری از دارول ساخته شده است.")
                     .arg(describe(path));
        closeDatabase(db);
        return false;
    }
    // A file at version 1 with two steps starts at v = 1, runs only the second step and is stamped
    // 2. A file already at the last version passes the loop untouched.
    for (int v = version; v < steps.size(); ++v) {
        Transaction t(db);
        QSqlQuery step(sql);
        const bool ok = t.isActive() && steps.at(v)(step, qusSeed)
                        && step.exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId(db)))
                        && step.exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1));
        QString why = step.lastError().text();
        // After a failed step, commit() is not reached and rollback() undoes the work; after a
        // failed commit, why holds the commit's error and rollback() has nothing left to do.
        if (!ok || !t.commit(&why)) {
            t.rollback();
            *error = QStringLiteral("فایل «%1» ساخته نشد: %2").arg(describe(path), why);
            qCWarning(log::store) << "schema step" << v + 1 << "failed on" << path << why;
            closeDatabase(db);
            // Only a file begun in this call is deleted. An existing one stays, with the steps
            // that were committed before the failure.
            if (!existed)
                QFile::remove(building);
            return false;
        }
    }
    qCInfo(log::store) << (existed ? "opened" : "created") << path << "schema version" << steps.size();
    if (existed)
        return true;
    // The local handle is dropped before the connection is removed, and the connection must be
    // closed before the file under it gets another name.
    sql = QSqlDatabase();
    closeDatabase(db);
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // final name on a file that is not whole.
    syncFileAndFolder(building);
    // QFile::rename() does not replace an existing file, so a database that has appeared under the
    // final name meanwhile is kept and the call fails.
    if (!QFile::rename(building, path)) {
        *error = QStringLiteral("فایل «%1» ساخته نشد: نام آن گذاشته نشد.").arg(describe(path));
        QFile::remove(building);
        return false;
    }
    // Synced again under the final name so that the folder's changed entry is on the disk too.
    syncFileAndFolder(path);
    return openConnection(db, path, error);
}

bool isOpen(Db db)
{
    // The false argument keeps Qt from opening a closed connection merely because it was asked
    // about.
    return QSqlDatabase::contains(connectionName(db)) && QSqlDatabase::database(connectionName(db), false).isOpen();
}

// Gives an invalid handle when db has no connection, and does not open a closed one. Qt ties a
// connection to the thread that made it, so use it there.
QSqlDatabase database(Db db)
{
    return QSqlDatabase::database(connectionName(db), false);
}

void closeDatabase(Db db)
{
    const QString name = connectionName(db);
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle's own block ends before removeDatabase(), which needs the last copy gone.
        // Copies kept elsewhere must be dropped before this function is called.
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

Transaction::Transaction(Db db) : m_db(database(db))
{
    // Stays inactive when the connection is closed or the transaction cannot begin; check
    // isActive() before writing, or the writes would not be undone together.
    m_active = m_db.isOpen() && m_db.transaction();
}

Transaction::~Transaction()
{
    // Leaving the scope without a successful commit() undoes the writes, so an early return needs
    // no clean-up of its own.
    rollback();
}

bool Transaction::commit(QString* error)
{
    // With no active transaction the result is false and error is left untouched.
    if (!m_active)
        return false;
    m_active = false;
    if (m_db.commit())
        return true;
    // The message is taken before the rollback, which could replace the connection's last error.
    // The rollback then ends the transaction that a failed commit, on a locked file for instance,
    // may leave open.
    if (error)
        *error = m_db.lastError().text();
    m_db.rollback();
    return false;
}

void Transaction::rollback()
{
    // The flag makes a second call harmless, so calling this by hand and then again through the
    // destructor rolls back once.
    if (m_active) {
        m_db.rollback();
        m_active = false;
    }
}

} // namespace darvel::store
