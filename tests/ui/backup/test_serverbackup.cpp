#include "darvelapp.h"
#include "encryptedbackup.h"
#include "engines.h"
#include "everytable.h"
#include "frmbackup.h"
#include "logostorage.h"
#include "restore.h"
#include "safewrite.h"
#include "servercopy.h"
#include "ui.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <csignal>

#include <sys/stat.h>

using namespace darvel;

#define SKIP_WITHOUT_SERVER()                                                                                          \
    if (!PgServer::shared()->available())                                                                              \
    QSKIP("no PostgreSQL server in this run (see tests/support/pgserver.sh)")

namespace {

QStringList rows(store::Db db)
{
    return everyRow(db);
}

void seed(DataFolderFixture& f)
{
    f.addSubject("1", "مریم", "O'Neil", "A", {"3", "0", "", "2"});
    f.addSubject("2", "سارا", "کریمی", "B", QStringList(13, "1"));
    f.addSubject(" 3", "رضا", "نوری", "C", {}, false);
    f.exec("UPDATE Theme SET Name = 'کلینیک آرامش', Adress = 'تهران'");
    f.exec("UPDATE QUS SET QU2 = 'متن تازه' WHERE ID = 4");
}

bool runDarvel(const QString& dataDir, const QString& option, QString* output)
{
    QProcess p;
    p.setProgram(QStringLiteral(DARVEL_BIN_DIR "/Darvel"));
    p.setArguments({option, "--data", dataDir});
    p.start();
    p.waitForFinished(60000);
    *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList decryptedCopies(const QString& dataDir)
{
    QStringList found;
    QDirIterator it(dataDir, {"restore-*", "*.darvel-copy"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The child: a restore on the server, killed once the backup is decrypted and checked.
int runKilledRestore(const QString& dataDir, const QString& source, const QString& password)
{
    int argc = 1;
    char name[] = "killed";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QString error;
    if (!store::openDatabase(store::Db::Main, dataDir, &error))
        return 3;
    datacopy::testing::setStopAfter([](datacopy::testing::Step s) {
        if (s == datacopy::testing::Step::Checked)
            ::raise(SIGKILL);
        return false;
    });
    datacopy::restoreDatabase(source, password, dataDir, {});
    return 4;
}

int modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Backup, restore and moving a clinic while the records are on a server.
class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAllWindows(); }

    // Whichever engine holds the records, a backup and its restore carry every table of the
    // schema, and a restore leaves nothing of the rows it replaced: a subject added since
    // leaves no scoring behind for the next one given the same code.
    void backupAndRestoreCarryEveryTable_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("password");
        for (bool server : {false, true}) {
            const char* engine = server ? "postgresql" : "sqlite";
            QTest::newRow(qPrintable(QString("%1, plain file").arg(engine))) << server << QString();
            QTest::newRow(qPrintable(QString("%1, with a password").arg(engine))) << server << QString("رمز ۱۲۳");
        }
    }
    void backupAndRestoreCarryEveryTable()
    {
        QFETCH(QString, password);
        ENGINE_FIXTURE(f);
        seedEveryTable(store::Db::Main, 30);
        const QStringList saved = rows(store::Db::Main);
        // Once the backup has its name, its folder goes to the disk too: a power cut keeps it.
        bool flushedOnceNamed = false;
        base::testing::setFolderFlushObserver([&](const QString& folder) {
            flushedOnceNamed =
                flushedOnceNamed || (folder == f.folder.path() && QFileInfo::exists(f.folder.file("saved.mdbB")));
        });
        auto* w = new backup::Frmbackup;
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(f.folder.file("saved.mdbB"));
        w->findChild<QLineEdit*>("Text5")->setText(password);
        w->findChild<QLineEdit*>("Text6")->setText(password);
        w->findChild<QPushButton*>("VisualButtonEx2")->click();
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"نسخه پشتيبان تهيه گرديد"});
        delete w;
        base::testing::setFolderFlushObserver({});
        QVERIFY(flushedOnceNamed);
        // without a password the backup is the same kind of file a backup of the data
        // folder's own database gives; no plain copy is left behind
        QString why;
        QCOMPARE(store::checkDatabaseFile(store::Db::Main, f.folder.file("saved.mdbB"), &why), password.isEmpty());
        QVERIFY(!QFile::exists(f.folder.file("saved.mdbB.creating")));
        QVERIFY(!QFile::exists(f.folder.file("server-backup.tmp")));

        // later the records changed: a subject gone, one added with scorings of its own
        store::closeAll();
        QVERIFY(f.folder.open(&why));
        f.folder.exec("DELETE FROM ide WHERE code = 's2'");
        f.folder.addSubject("s31", "تازه");
        f.folder.exec("INSERT INTO history (code, moment, total, flag) VALUES ('s31', '2026-01-01T10:00:00', 30, 1)");
        f.folder.exec("UPDATE theme SET name = 'دیگر'");
        QVERIFY(rows(store::Db::Main) != saved);
        shell::testing::clear();
        shell::testing::queueAnswer(true);
        if (!password.isEmpty())
            shell::testing::queueAnswer(password);
        w = new backup::Frmbackup;
        w->show();
        w->findChild<QLineEdit*>("Text2")->setText(f.folder.file("saved.mdbB"));
        w->findChild<QPushButton*>("VisualButtonEx3")->click();
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"بازيابي اطلاعات انجام شد"});
        delete w;
        QCOMPARE(decryptedCopies(f.folder.path()), QStringList()); // a decrypted copy lives no longer than the restore
        if (!store::isOpen(store::Db::Main))
            QVERIFY(f.folder.open(&why));
        QCOMPARE(rows(store::Db::Main), saved);
        QCOMPARE(tablesWithCode(store::Db::Main, "s31"), QStringList());
    }

    // A backup made before a table existed gives the server that table empty, and every
    // other table whole.
    void olderBackupRestoredOnTheServerEmptiesTheLaterTables()
    {
        SKIP_WITHOUT_SERVER();
        DataFolderFixture local;
        seedEveryTable(store::Db::Main, 5);
        const QStringList whole = rows(store::Db::Main);
        const store::schema::Table& last = store::schema::tables(store::Db::Main).last();
        QVERIFY(last.since > 1);
        QVERIFY(local.exec(QString("DROP TABLE %1").arg(store::quoted(last.name))));
        QVERIFY(local.exec(QString("PRAGMA user_version=%1").arg(last.since - 1)));
        store::closeAll();
        EngineFixture f(true);
        seedEveryTable(store::Db::Main, 3);
        QString error;
        QVERIFY2(store::restoreServer(store::Db::Main, local.file("DBDarvel/DBDarvel.mdb"), &error), qPrintable(error));
        QStringList expected;
        for (const QString& row : whole)
            if (!row.startsWith(last.name + '|'))
                expected << row;
        QCOMPARE(rows(store::Db::Main), expected);
    }

    // A restore to the server killed with the backup decrypted leaves the server as it was,
    // and the decrypted copy goes at the next start.
    void aKilledRestoreLeavesNoDecryptedCopyAfterTheNextStart()
    {
        SKIP_WITHOUT_SERVER();
        EngineFixture f(true);
        seedEveryTable(store::Db::Main, 5);
        QString error;
        QVERIFY2(store::backupServer(store::Db::Main, f.folder.file("plain.mdbB"), &error), qPrintable(error));
        QVERIFY(datacopy::encryptDataFile(f.folder.file("plain.mdbB"), f.folder.file("saved.mdbB"), "رمز", {}, &error,
                                          datacopy::KeyCost::interactive()));
        f.folder.addSubject("later", "تازه");
        const QStringList before = rows(store::Db::Main);
        store::closeAll();

        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DARVEL_TEST_KILLED", QStringList{f.folder.path(), f.folder.file("saved.mdbB"), "رمز"}.join('\n'));
        killed.setProcessEnvironment(env);
        killed.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(killed.waitForFinished(60000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QCOMPARE(decryptedCopies(f.folder.path()).size(), 1);

        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(decryptedCopies(f.folder.path()), QStringList());
        QCOMPARE(rows(store::Db::Main), before);
    }

    void restoreThatFailsLeavesTheServerAsItWas()
    {
        SKIP_WITHOUT_SERVER();
        EngineFixture f(true);
        seed(f.folder);
        QString error;
        QVERIFY2(store::backupServer(store::Db::Main, f.folder.file("saved.mdbB"), &error), qPrintable(error));
        f.folder.addSubject("9", "تازه");
        const QStringList before = rows(store::Db::Main);
        // the server refuses the last table's rows half-way
        QVERIFY(PgServer::shared()->exec(
            f.dbname, {"ALTER TABLE theme ADD CONSTRAINT no_name CHECK (name <> 'کلینیک آرامش') NOT VALID"}));
        QVERIFY(!store::restoreServer(store::Db::Main, f.folder.file("saved.mdbB"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(rows(store::Db::Main), before);
        // a file that is not ours is refused before anything is touched
        QFile other(f.folder.file("other.mdbB"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("name,age\n");
        other.close();
        QVERIFY(!store::restoreServer(store::Db::Main, other.fileName(), &error));
        QCOMPARE(rows(store::Db::Main), before);
    }

    // A clinic of many subjects, each with scorings, moves to the server and back with every
    // row of every table; the folder the copy makes is private and the commands say nothing
    // but their summary.
    void copyToTheServerAndBackCarriesEveryTable()
    {
        SKIP_WITHOUT_SERVER();
        DataFolderFixture local;
        seedEveryTable(store::Db::Main, 1000, 2);
        seedEveryTable(store::Db::Logo, 1);
        const QStringList mainRows = rows(store::Db::Main);
        const QStringList logoRows = rows(store::Db::Logo);
        store::closeAll();
        // ... moves to the server,
        const QString db = PgServer::shared()->createDatabase();
        PgServer::shared()->configure(local.path(), db);
        QString output;
        QVERIFY2(runDarvel(local.path(), "--copy-to-server", &output), qPrintable(output));
        QVERIFY2(output.contains("IDE: 1000") && output.contains("History: 2000"), qPrintable(output));
        QVERIFY2(!output.contains("QSql"), qPrintable(output));
        // a second copy finds the server in use and writes nothing
        QVERIFY(!runDarvel(local.path(), "--copy-to-server", &output));
        QVERIFY2(output.contains("خالی نیست"), qPrintable(output));
        QString error;
        QVERIFY2(local.open(&error), qPrintable(error));
        QVERIFY(store::isOnServer(store::Db::Main));
        QCOMPARE(rows(store::Db::Main), mainRows);
        QCOMPARE(rows(store::Db::Logo), logoRows);
        store::closeAll();

        // ... and another workstation takes a copy of it into a new folder.
        QTemporaryDir elsewhere;
        PgServer::shared()->configure(elsewhere.path(), db);
        const mode_t mask = umask(022);
        const bool copied = runDarvel(elsewhere.path(), "--copy-from-server", &output);
        umask(mask);
        QVERIFY2(copied, qPrintable(output));
        QVERIFY2(!output.contains("QSql"), qPrintable(output));
        QCOMPARE(modeOf(QDir(elsewhere.path()).filePath("DBDarvel")), 0700);
        for (const char* file : {"DBDarvel/DBDarvel.mdb", "sample.mdb"})
            QCOMPARE(modeOf(QDir(elsewhere.path()).filePath(file)), 0600);
        QVERIFY(!runDarvel(elsewhere.path(), "--copy-from-server", &output)); // not into a folder with databases
        QVERIFY2(output.contains("DBDarvel"), qPrintable(output));
        QFile::remove(QDir(elsewhere.path()).filePath("darvel.ini"));
        QVERIFY2(store::openDatabase(store::Db::Main, elsewhere.path(), &error), qPrintable(error));
        QVERIFY2(store::openDatabase(store::Db::Logo, elsewhere.path(), &error), qPrintable(error));
        QVERIFY(!store::isOnServer(store::Db::Main));
        QCOMPARE(rows(store::Db::Main), mainRows);
        QCOMPARE(rows(store::Db::Logo), logoRows);
        store::closeAll();
    }

    // The nightly export works on a workstation whose records are on the server, from what is
    // there; a server database without Darvel's records is refused, not made one.
    void exportOnAServerWorkstation()
    {
        SKIP_WITHOUT_SERVER();
        EngineFixture f(true);
        f.folder.addSubject("41", "سارا", "احمدی", "B", QStringList(13, "1"));
        store::closeAll();
        QString output;
        QProcess p;
        p.setProgram(QStringLiteral(DARVEL_BIN_DIR "/Darvel"));
        p.setArguments({"--export", f.folder.file("nightly.csv"), "--data", f.folder.path()});
        p.start();
        QVERIFY(p.waitForFinished(60000));
        output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(output));
        QFile csv(f.folder.file("nightly.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        QVERIFY2(text.contains("41") && text.contains("احمدی"), qPrintable(text));

        const QString empty = PgServer::shared()->createDatabase();
        PgServer::shared()->configure(f.folder.path(), empty);
        p.setArguments({"--export", f.folder.file("none.csv"), "--data", f.folder.path()});
        p.start();
        QVERIFY(p.waitForFinished(60000));
        output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(output.contains("پرونده‌ای از دارول نیست"), qPrintable(output));
        QVERIFY(!QFile::exists(f.folder.file("none.csv")));
        QCOMPARE(PgServer::shared()->column(empty,
                                            "SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                            "'public'"),
                 QStringList{"0"});
    }

    // A copy the server refuses half-way (its disk full) says so in Persian, with the server's
    // words, and leaves the server as it was.
    void copyTheServerRefusesHalfWaySaysWhyAndKeepsNothing()
    {
        SKIP_WITHOUT_SERVER();
        DataFolderFixture local;
        seedEveryTable(store::Db::Main, 20);
        store::closeAll();
        const QString db = PgServer::shared()->createDatabase();
        PgServer::shared()->configure(local.path(), db);
        QString error;
        QVERIFY2(store::openDatabase(store::Db::Main, local.path(), &error), qPrintable(error));
        store::closeAll();
        QVERIFY(PgServer::shared()->exec(
            db, {"CREATE FUNCTION full_disk() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'could not extend file "
                 "\"base/1/2\": No space left on device' USING ERRCODE = 'disk_full'; END $$ LANGUAGE plpgsql",
                 "CREATE TRIGGER full_disk BEFORE INSERT ON history FOR EACH ROW EXECUTE FUNCTION full_disk()"}));
        QString output;
        QVERIFY(!runDarvel(local.path(), "--copy-to-server", &output));
        QVERIFY2(output.contains("دیسک پر است") && output.contains("No space left on device") && output.contains(db),
                 qPrintable(output));
        QCOMPARE(PgServer::shared()->column(db, "SELECT count(*) FROM ide"), QStringList{"0"});
    }

    void copyToTheServerNeedsAServer()
    {
        DataFolderFixture local;
        store::closeAll();
        QString output;
        QVERIFY(!runDarvel(local.path(), "--copy-to-server", &output));
        QVERIFY2(output.contains("driver=postgresql"), qPrintable(output));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("DARVEL_TEST_KILLED")) {
        const QStringList a = qEnvironmentVariable("DARVEL_TEST_KILLED").split('\n');
        return runKilledRestore(a.value(0), a.value(1), a.value(2));
    }
    QApplication app(argc, argv);
    TestServerBackup test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_serverbackup.moc"
