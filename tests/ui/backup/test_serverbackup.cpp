#include "darvelapp.h"
#include "engines.h"
#include "frmbackup.h"
#include "logostorage.h"
#include "servercopy.h"
#include "ui.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace darvel;

namespace {

// Every row of the part's tables, every value with its type kept apart (null, text, bytes).
QStringList rows(store::Db db)
{
    QStringList out;
    for (const QString& table : store::tableNames(db)) {
        QStringList cols;
        for (const QString& c : store::columns(db, table))
            cols << store::quoted(db, c);
        QSqlQuery q(store::database(db));
        q.exec(QString("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(", "), store::quoted(db, table)));
        while (q.next()) {
            QStringList row{table};
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                row << (v.isNull()                            ? QString("<null>")
                        : v.typeId() == QMetaType::QByteArray ? QString(v.toByteArray().toHex())
                                                              : v.toString());
            }
            out << row.join('|');
        }
    }
    return out;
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

} // namespace

// Backup, restore and moving a clinic while the records are on a server.
class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!PgServer::shared()->available())
            QSKIP("no PostgreSQL server in this run (see tests/support/pgserver.sh)");
    }
    void cleanup() { closeAllWindows(); }

    void backupFromTheServerAndRestoreIntoIt_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain file") << QString();
        QTest::newRow("with a password") << QString("رمز ۱۲۳");
    }
    void backupFromTheServerAndRestoreIntoIt()
    {
        QFETCH(QString, password);
        EngineFixture f(true);
        seed(f.folder);
        const QStringList saved = rows(store::Db::Main);
        auto* w = new backup::Frmbackup;
        w->show();
        w->findChild<QLineEdit*>("Text1")->setText(f.folder.file("saved.mdbB"));
        w->findChild<QLineEdit*>("Text5")->setText(password);
        w->findChild<QLineEdit*>("Text6")->setText(password);
        w->findChild<QPushButton*>("VisualButtonEx2")->click();
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"نسخه پشتيبان تهيه گرديد"});
        delete w;
        // without a password the backup is the same kind of file a backup of the data
        // folder's own database gives; no plain copy is left behind
        QString why;
        QCOMPARE(store::checkDatabaseFile(store::Db::Main, f.folder.file("saved.mdbB"), &why), password.isEmpty());
        QVERIFY(!QFile::exists(f.folder.file("saved.mdbB.creating")));
        QVERIFY(!QFile::exists(f.folder.file("server-backup.tmp")));

        // later the records changed; the restore puts back what was saved
        f.folder.exec("DELETE FROM ide WHERE code = '2'");
        f.folder.addSubject("9", "تازه");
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
        QCOMPARE(rows(store::Db::Main), saved);
        delete w;
    }

    void restoreThatFailsLeavesTheServerAsItWas()
    {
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

    void copyToTheServerAndBackGivesTheSameRows()
    {
        // A clinic with its own files ...
        DataFolderFixture local;
        seed(local);
        QByteArray logo;
        for (int i = 0; i < 600; ++i)
            logo.append(char(i % 256));
        QString error;
        QVERIFY(logo::saveLogo(logo, &error));
        const QStringList mainRows = rows(store::Db::Main);
        const QStringList logoRows = rows(store::Db::Logo);
        store::closeAll();
        // ... moves to the server,
        const QString db = PgServer::shared()->createDatabase();
        PgServer::shared()->configure(local.path(), db);
        QString output;
        QVERIFY2(runDarvel(local.path(), "--copy-to-server", &output), qPrintable(output));
        QVERIFY2(output.contains("IDE: 3"), qPrintable(output));
        // a second copy finds the server in use and writes nothing
        QVERIFY(!runDarvel(local.path(), "--copy-to-server", &output));
        QVERIFY2(output.contains("خالی نیست"), qPrintable(output));
        QVERIFY2(local.open(&error), qPrintable(error));
        QVERIFY(store::isOnServer(store::Db::Main));
        QCOMPARE(rows(store::Db::Main), mainRows);
        QCOMPARE(rows(store::Db::Logo), logoRows);
        store::closeAll();

        // ... and another workstation takes a copy of it into a new folder.
        QTemporaryDir elsewhere;
        PgServer::shared()->configure(elsewhere.path(), db);
        QVERIFY2(runDarvel(elsewhere.path(), "--copy-from-server", &output), qPrintable(output));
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

    void copyToTheServerNeedsAServer()
    {
        DataFolderFixture local;
        store::closeAll();
        QString output;
        QVERIFY(!runDarvel(local.path(), "--copy-to-server", &output));
        QVERIFY2(output.contains("driver=postgresql"), qPrintable(output));
    }
};

QTEST_MAIN(TestServerBackup)
#include "test_serverbackup.moc"
