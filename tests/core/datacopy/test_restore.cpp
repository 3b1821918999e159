#include "database.h"
#include "datacopy.h"
#include "encryptedbackup.h"
#include "everytable.h"
#include "recovery.h"
#include "restore.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace darvel;
using datacopy::RestoreFailure;
using datacopy::RestoreProgress;
using Step = datacopy::testing::Step;

namespace {

const QString password = QStringLiteral("رمز پشتیبان");

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every row of every table of the schema that the file holds: what a restore must bring back.
QStringList rowsOf(const QString& file)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows-of");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        rows = db.open() ? everyRow(store::Db::Main, db) : QStringList{"<does not open>"};
    }
    QSqlDatabase::removeDatabase("rows-of");
    return rows;
}

QString integrity(const QString& file)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QSqlQuery q(db);
        if (db.open() && q.exec("PRAGMA integrity_check") && q.next())
            result = q.value(0).toString();
        else
            result = db.lastError().text() + q.lastError().text();
    }
    QSqlDatabase::removeDatabase("integrity");
    return result;
}

// A data folder with the main database open, as Darvel keeps it.
class Folder {
public:
    Folder()
    {
        QString error;
        QVERIFY2(store::openDatabase(store::Db::Main, dir.path(), &error), qPrintable(error));
    }
    ~Folder() { store::closeAll(); }
    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString database() const { return store::filePath(store::Db::Main, dir.path()); }

    // Every table of the schema holds rows of that many subjects, and nothing else.
    void fill(int subjects)
    {
        for (const store::schema::Table& table : store::schema::tables(store::Db::Main))
            exec(QStringLiteral("DELETE FROM %1").arg(store::quoted(table.name)));
        seedEveryTable(store::Db::Main, subjects);
    }
    void exec(const QString& sql)
    {
        QSqlQuery q(store::database(store::Db::Main));
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

    // The files a restore may leave: the database and the copy it kept.
    QStringList databaseFolder() const
    {
        return QDir(QFileInfo(database()).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
};

QString backUp(const Folder& f, const QString& name, bool encrypted)
{
    QString error;
    const QString path = f.file(name);
    const bool ok = encrypted ? datacopy::encryptDataFile(f.database(), path, password, {}, &error,
                                                          datacopy::KeyCost::interactive())
                              : datacopy::backupDataFile(f.database(), path, {}, &error);
    if (!ok)
        qWarning() << error;
    return path;
}

// Another program on the database, in a process of its own (this test started again): it
// reads or writes inside a transaction it keeps open until its input closes, or it is
// killed by its own hand half-way through a write that has reached the file.
void runOther(const QString& file, const QString& what)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(file);
        if (!db.open())
            std::exit(3);
        QSqlQuery q(db);
        if (what == "reads") {
            q.exec("BEGIN");
            q.exec("SELECT count(*) FROM IDE");
            q.next();
        } else if (what == "writes") {
            q.exec("BEGIN IMMEDIATE");
            q.exec("INSERT INTO IDE (Code, FName) VALUES ('other', 'written meanwhile')");
        } else if (what == "crashes") {
            // A cache of one page spills every change to the file at once: the journal is hot.
            q.exec("PRAGMA cache_size = 1");
            q.exec("BEGIN");
            q.exec("UPDATE IDE SET FName = 'half written'");
            q.exec("DELETE FROM Answer");
            ::raise(SIGKILL);
        }
        std::printf("ready\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        q.exec("ROLLBACK");
    }
    std::exit(0);
}

// The restore, in a process of its own, killed at a step.
void runKilledRestore(const QString& dataDir, const QString& source, const QString& secret, int step)
{
    datacopy::testing::setStopAfter([step](Step s) {
        if (int(s) == step)
            ::raise(SIGKILL);
        return false;
    });
    QString error;
    if (!store::openDatabase(store::Db::Main, dataDir, &error))
        std::exit(3);
    datacopy::restoreDatabase(source, secret, dataDir, {});
    std::exit(4); // the step was never reached
}

void startOther(QProcess& other, const QStringList& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DARVEL_TEST_OTHER", mode.join('\n'));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForStarted());
}

QStringList leftovers(const QString& dataDir)
{
    QStringList found;
    QDirIterator it(dataDir, {"*.darvel-copy", "restore-*.tmp"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dataDir).relativeFilePath(it.next());
    return found;
}

} // namespace

// The restore without a window: the whole file checked and replaced beside the caller's
// thread, every table brought back, nothing of the records left behind, at any step.
class TestRestore : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { datacopy::testing::reset(); }

    void everyTableComesBack_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain backup") << false;
        QTest::newRow("with a password") << true;
    }
    void everyTableComesBack()
    {
        QFETCH(bool, encrypted);
        Folder f;
        f.fill(3);
        const QStringList saved = rowsOf(f.database());
        const QString backup = backUp(f, "b.mdbB", encrypted);
        f.fill(2);
        const QStringList later = rowsOf(f.database());

        const datacopy::RestoreResult result =
            datacopy::restoreDatabase(backup, encrypted ? password : QString(), f.path(), {});
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.reopened && store::isOpen(store::Db::Main));
        store::closeAll();
        QCOMPARE(rowsOf(f.database()), saved);
        QCOMPARE(rowsOf(store::keptCopyPath(f.path())), later);
        QCOMPARE(f.databaseFolder(), (QStringList{"DBDarvel.mdb", "DBDarvel.mdb.before-restore"}));
    }

    // The watch runs on the calling thread while the check runs beside it; it sees the steps
    // in order and the copy's bar fill.
    void theLongStepsRunBesideTheCallingThread()
    {
        Folder f;
        f.exec("CREATE TABLE Filler (Text TEXT)");
        f.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
               "INSERT INTO Filler SELECT printf('%0300d', i) FROM n");
        f.exec("CREATE INDEX Filler_Text ON Filler (Text)");
        const QString backup = backUp(f, "b.mdbB", false);
        QList<RestoreProgress::Step> steps;
        qint64 lastDone = -1, copied = 0, total = 0;
        bool elsewhere = true, filling = true;
        const datacopy::RestoreResult result =
            datacopy::restoreDatabase(backup, {}, f.path(), [&](const RestoreProgress& p) {
                elsewhere = elsewhere && QThread::currentThread() == qApp->thread();
                if (steps.isEmpty() || steps.last() != p.step) {
                    steps << p.step;
                    lastDone = -1;
                }
                if (p.step == RestoreProgress::Step::Copying) {
                    filling = filling && p.done >= lastDone && p.done <= p.total;
                    copied = p.done;
                    total = p.total;
                }
                lastDone = p.done;
            });
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(elsewhere);
        QVERIFY(filling);
        QCOMPARE(total, QFileInfo(backup).size());
        QVERIFY(copied > 0 && copied <= total);
        // The check takes long enough to be seen: it ran while the watch was called.
        QVERIFY2(steps.contains(RestoreProgress::Step::Checking), qPrintable(QString::number(steps.size())));
        QList<RestoreProgress::Step> order = steps;
        std::sort(order.begin(), order.end());
        QCOMPARE(steps, order);
    }

    // A journal SQLite ignores (a header never finished, or zeroed by a commit cut off before
    // the file went) holds nothing: the restore goes ahead, and the journal does not stay
    // beside the restored file.
    void aJournalThatIsNotHotDoesNotStopTheRestore_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("zeroed header") << QByteArray(4096, '\0');
    }
    void aJournalThatIsNotHotDoesNotStopTheRestore()
    {
        QFETCH(QByteArray, journal);
        Folder f;
        f.fill(3);
        const QStringList saved = rowsOf(f.database());
        const QString backup = backUp(f, "b.mdbB", false);
        f.fill(2);
        write(f.database() + "-journal", journal);
        const datacopy::RestoreResult result = datacopy::restoreDatabase(backup, {}, f.path(), {});
        QVERIFY2(result.ok, qPrintable(result.error));
        store::closeAll();
        QVERIFY(!QFileInfo::exists(f.database() + "-journal"));
        QCOMPARE(rowsOf(f.database()), saved);
    }

    // A write cut off by a crash left a hot journal and half its changes in the file: SQLite
    // rolls it back before the current database is kept, so the kept copy is whole.
    void aWriteCutOffByACrashIsRolledBackFirst()
    {
        Folder f;
        f.fill(3);
        const QString backup = backUp(f, "b.mdbB", false);
        f.fill(400);
        const QStringList committed = rowsOf(f.database());
        store::closeAll();
        QProcess other;
        startOther(other, {"other", f.database(), "crashes"});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitStatus(), QProcess::CrashExit);
        QVERIFY(read(f.database() + "-journal").size() > 512);
        QVERIFY(read(f.database() + "-journal").at(0) != '\0');

        QString error;
        QVERIFY(store::openDatabase(store::Db::Main, f.path(), &error));
        const datacopy::RestoreResult result = datacopy::restoreDatabase(backup, {}, f.path(), {});
        QVERIFY2(result.ok, qPrintable(result.error));
        store::closeAll();
        QVERIFY(!QFileInfo::exists(f.database() + "-journal"));
        QCOMPARE(integrity(store::keptCopyPath(f.path())), QString("ok"));
        QCOMPARE(rowsOf(store::keptCopyPath(f.path())), committed);
    }

    // Another program that holds the database (a nightly export reading, a second copy of
    // Darvel writing) is not cut off: nothing is replaced, the message says it is in use and
    // claims no write, and once it lets go the restore works.
    void aDatabaseHeldByAnotherProgramIsLeftAlone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("reading") << "reads";
        QTest::newRow("writing") << "writes";
    }
    void aDatabaseHeldByAnotherProgramIsLeftAlone()
    {
        QFETCH(QString, what);
        Folder f;
        f.fill(3);
        const QString backup = backUp(f, "b.mdbB", false);
        f.fill(2);
        const QByteArray before = read(f.database());
        QProcess other;
        startOther(other, {"other", f.database(), what});
        QVERIFY(other.waitForReadyRead(10000));

        const datacopy::RestoreResult refused = datacopy::restoreDatabase(backup, {}, f.path(), {});
        QVERIFY(!refused.ok);
        QCOMPARE(refused.failure, RestoreFailure::InUse);
        QVERIFY2(refused.error.contains("برنامه‌ی دیگری"), qPrintable(refused.error));
        QVERIFY2(!refused.error.contains("نوشته"), qPrintable(refused.error));
        QVERIFY(refused.reopened);
        QCOMPARE(read(f.database()), before);
        QCOMPARE(f.databaseFolder(), QStringList{"DBDarvel.mdb"}
                                         + (what == "writes" ? QStringList{"DBDarvel.mdb-journal"} : QStringList{}));

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        const datacopy::RestoreResult done = datacopy::restoreDatabase(backup, {}, f.path(), {});
        QVERIFY2(done.ok, qPrintable(done.error));
    }

    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("failure");
        QTest::newRow("not a database") << "text" << int(RestoreFailure::Refused);
        QTest::newRow("missing") << "missing" << int(RestoreFailure::Refused);
        QTest::newRow("wrong password") << "encrypted" << int(RestoreFailure::Decrypt);
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, failure);
        Folder f;
        f.fill(3);
        QString source = f.file("candidate.mdbB");
        QString given;
        if (kind == "text")
            write(source, QByteArray(20000, 'x'));
        else if (kind == "encrypted") {
            source = backUp(f, "candidate.mdbB", true);
            given = "not the password";
        }
        const QByteArray before = read(f.database());
        const datacopy::RestoreResult result = datacopy::restoreDatabase(source, given, f.path(), {});
        QVERIFY(!result.ok);
        QCOMPARE(int(result.failure), failure);
        QVERIFY2(result.error.contains(kind == "encrypted" ? "رمز" : "candidate.mdbB"), qPrintable(result.error));
        QVERIFY(!result.error.contains(".darvel-copy"));
        QVERIFY(result.reopened && store::isOpen(store::Db::Main));
        QCOMPARE(read(f.database()), before);
        QCOMPARE(f.databaseFolder(), QStringList{"DBDarvel.mdb"});
    }

    void aFullDiskSaysSo_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("fault");
        QTest::newRow("plain, no room") << false << "room";
        QTest::newRow("plain, full during the copy") << false << "ENOSPC";
        QTest::newRow("with a password, no room") << true << "room";
        QTest::newRow("with a password, full during the copy") << true << "ENOSPC";
    }
    void aFullDiskSaysSo()
    {
        QFETCH(bool, encrypted);
        QFETCH(QString, fault);
        Folder f;
        f.fill(200);
        QVERIFY(QFileInfo(f.database()).size() > 2 * datacopy::encrypted::chunkSize);
        const QString backup = backUp(f, "b.mdbB", encrypted);
        f.fill(2);
        const QByteArray before = read(f.database());
        if (fault == "room")
            datacopy::testing::setFreeSpaceProbe([](const QString&) { return qint64(1000); });
        else
            datacopy::testing::setWriteFault([](qint64 position) { return position >= 4048 ? ENOSPC : 0; });
        const datacopy::RestoreResult result =
            datacopy::restoreDatabase(backup, encrypted ? password : QString(), f.path(), {});
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("پر است") && result.error.contains("جای خالی لازم است"),
                 qPrintable(result.error));
        QVERIFY2(!result.error.contains("Unknown") && !result.error.contains("ناشناخته"), qPrintable(result.error));
        datacopy::testing::reset();
        QCOMPARE(read(f.database()), before);
        QCOMPARE(f.databaseFolder(), QStringList{"DBDarvel.mdb"});
    }

    // A kill at any step leaves a whole database, the old one or the restored one, and the
    // copies of the records it left go at the next start.
    void aKillAtEveryStepLeavesAWholeDatabase_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("found");
        const QList<std::pair<Step, QString>> steps = {{Step::DatabaseHeld, "old"}, {Step::CopyWritten, "old"},
                                                       {Step::Checked, "old"},      {Step::KeptCopyMade, "old"},
                                                       {Step::Renamed, "new"},      {Step::FolderFlushed, "new"}};
        for (bool encrypted : {false, true})
            for (const auto& [step, found] : steps)
                QTest::addRow("%s, killed after step %d", encrypted ? "with a password" : "plain", int(step))
                    << int(step) << encrypted << found;
    }
    void aKillAtEveryStepLeavesAWholeDatabase()
    {
        QFETCH(int, step);
        QFETCH(bool, encrypted);
        QFETCH(QString, found);
        Folder f;
        f.fill(3);
        const QStringList restored = rowsOf(f.database());
        const QString backup = backUp(f, "b.mdbB", encrypted);
        f.fill(2);
        const QStringList old = rowsOf(f.database());
        store::closeAll();

        QProcess killed;
        startOther(killed, {"restore", f.path(), backup, encrypted ? password : QString(), QString::number(step)});
        QVERIFY(killed.waitForFinished(30000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

        QString why;
        QVERIFY2(store::checkDatabaseFile(store::Db::Main, f.database(), &why), qPrintable(why));
        QCOMPARE(rowsOf(f.database()), found == "old" ? old : restored);
        datacopy::removeLeftovers(f.path());
        QCOMPARE(leftovers(f.path()), QStringList{});
        QVERIFY(!f.databaseFolder().contains("DBDarvel.mdb-journal"));
    }

    // What else a crash leaves goes at the next start too; the backups and what is not ours stay.
    void leftoversGoAndEverythingElseStays()
    {
        QTemporaryDir dir;
        QDir data(dir.path());
        QVERIFY(data.mkpath("DBDarvel") && data.mkpath("Back"));
        const QStringList gone = {"DBDarvel/DBDarvel.mdb.darvel-copy",
                                  "DBDarvel/restore-AbC123.tmp",
                                  "DBDarvel/DBDarvel.mdb.before-restore.darvel-copy",
                                  "Back/در تاريخ1403.1.1 ساعت)9.05).mdbB.darvel-copy",
                                  "server-backup.tmp",
                                  "server-backup.tmp.creating"};
        const QStringList stay = {"DBDarvel/DBDarvel.mdb",
                                  "DBDarvel/DBDarvel.mdb.before-restore",
                                  "Back/در تاريخ1403.1.1 ساعت)9.05).mdbB",
                                  "Back/notes.txt",
                                  "DABSH.skn",
                                  "restore-notes.tmp"};
        for (const QString& name : gone + stay)
            write(data.filePath(name), "records");
        datacopy::removeLeftovers(dir.path());
        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(data.filePath(name)), qPrintable(name));
        for (const QString& name : stay)
            QVERIFY2(QFileInfo::exists(data.filePath(name)), qPrintable(name));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("DARVEL_TEST_OTHER")) {
        const QStringList mode = qEnvironmentVariable("DARVEL_TEST_OTHER").split('\n');
        if (mode.value(0) == "other")
            runOther(mode.value(1), mode.value(2));
        else
            runKilledRestore(mode.value(1), mode.value(2), mode.value(3), mode.value(4).toInt());
        return 5;
    }
    TestRestore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_restore.moc"
