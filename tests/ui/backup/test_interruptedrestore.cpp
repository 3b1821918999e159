#include "darvelapp.h"
#include "database.h"
#include "datacopy.h"
#include "encryptedbackup.h"
#include "fixture.h"
#include "recovery.h"
#include "restore.h"
#include "ui.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace darvel;

namespace {

QString firstName()
{
    return DataFolderFixture::scalar("SELECT FName FROM IDE").toString();
}

const QString password = QStringLiteral("رمز");

QStringList copiesOfTheRecords(const QString& dataDir)
{
    QStringList found;
    QDirIterator it(dataDir, {"*.darvel-copy", "restore-*.tmp"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dataDir).relativeFilePath(it.next());
    return found;
}

// The child: this test started again in the data folder, killed at a step of a restore (a
// step number) or half-way through a backup into Back/ ("backup").
int runKilled(const QString& dataDir, const QString& what, const QString& source, const QString& secret)
{
    int argc = 1;
    char name[] = "killed";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QString error;
    if (!store::openDatabase(store::Db::Main, dataDir, &error))
        return 3;
    if (what == "backup") {
        int steps = 0;
        datacopy::backupDataFile(
            store::filePath(store::Db::Main, dataDir), QDir(dataDir).filePath("Back/b.mdbB"),
            [&steps] {
                if (++steps == 3)
                    ::raise(SIGKILL);
            },
            &error);
        return 4;
    }
    datacopy::testing::setStopAfter([step = what.toInt()](datacopy::testing::Step s) {
        if (int(s) == step)
            ::raise(SIGKILL);
        return false;
    });
    datacopy::restoreDatabase(source, secret, dataDir, {});
    return 4;
}

} // namespace

// A restore cut off between any two of its steps leaves a whole database, the old or the
// new one, and the next start opens it; a start never takes a cut-off restore for a first start.
class TestInterruptedRestore : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        datacopy::testing::reset();
        closeAllWindows();
    }

    void crashAfterEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("found");
        QTest::newRow("copy written") << int(datacopy::testing::Step::CopyWritten) << "old";
        QTest::newRow("kept copy made") << int(datacopy::testing::Step::KeptCopyMade) << "old";
        QTest::newRow("renamed") << int(datacopy::testing::Step::Renamed) << "new";
        QTest::newRow("folder flushed") << int(datacopy::testing::Step::FolderFlushed) << "new";
    }
    void crashAfterEachStep()
    {
        QFETCH(int, step);
        QFETCH(QString, found);
        DataFolderFixture f;
        f.addSubject("1", "new");
        const QString database = f.file("DBDarvel/DBDarvel.mdb");
        QVERIFY(QFile::copy(database, f.file("b.mdbB")));
        f.exec("UPDATE IDE SET FName = 'old'");
        store::closeAll();

        datacopy::testing::setStopAfter([step](datacopy::testing::Step s) { return int(s) == step; });
        QString error;
        QVERIFY(!datacopy::replaceDataFile(f.file("b.mdbB"), database, store::keptCopyPath(f.path()), {}, &error));
        datacopy::testing::reset();

        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(firstName(), found);
        QVERIFY(shell::testing::shown().isEmpty()); // nothing to tell: the database was never missing
        QVERIFY(store::checkDatabaseFile(store::Db::Main, database, &error));
    }

    // An older Darvel moved the database aside first; a crash in that gap left none.
    void missingDatabaseBesideItsKeptCopyIsPutBack()
    {
        DataFolderFixture f;
        f.addSubject("1", "kept");
        store::closeAll();
        const QString database = f.file("DBDarvel/DBDarvel.mdb");
        QVERIFY(QFile::rename(database, store::keptCopyPath(f.path())));

        QString error;
        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(firstName(), QString("kept"));
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 1);
        const auto shown = shell::testing::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains("بازیابی"), qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, shell::Icon::Warning);
        QVERIFY(QFile::exists(store::keptCopyPath(f.path())));
    }

    // A restore or a backup killed half-way leaves a copy of the records beside its target
    // (decrypted, for a backup with a password): the next start removes it and opens a whole
    // database.
    void theNextStartRemovesTheCopiesAKillLeft_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("left");
        using datacopy::testing::Step;
        QTest::newRow("restore, copy written")
            << QString::number(int(Step::CopyWritten)) << false << "DBDarvel/DBDarvel.mdb.darvel-copy";
        QTest::newRow("restore with a password, decrypted copy checked")
            << QString::number(int(Step::Checked)) << true << "DBDarvel/DBDarvel.mdb.darvel-copy";
        QTest::newRow("restore, current database kept")
            << QString::number(int(Step::KeptCopyMade)) << false << "DBDarvel/DBDarvel.mdb.darvel-copy";
        QTest::newRow("backup half-way") << "backup" << false << "Back/b.mdbB.darvel-copy";
    }
    void theNextStartRemovesTheCopiesAKillLeft()
    {
        QFETCH(QString, what);
        QFETCH(bool, encrypted);
        QFETCH(QString, left);
        DataFolderFixture f;
        f.exec("BEGIN");
        for (int i = 0; i < 200; ++i)
            f.addSubject(QString::number(i), "old");
        f.exec("COMMIT");
        const QString database = f.file("DBDarvel/DBDarvel.mdb");
        const QString backup = f.file("b.mdbB");
        QString error;
        QVERIFY(encrypted ? datacopy::encryptDataFile(database, backup, password, {}, &error,
                                                      datacopy::KeyCost::interactive())
                          : QFile::copy(database, backup));
        QVERIFY(QDir().mkpath(f.file("Back")));
        store::closeAll();

        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DARVEL_TEST_KILLED", QStringList{f.path(), what, backup, encrypted ? password : ""}.join('\n'));
        killed.setProcessEnvironment(env);
        killed.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(killed.waitForFinished(30000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QCOMPARE(copiesOfTheRecords(f.path()), QStringList{left});

        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(copiesOfTheRecords(f.path()), QStringList{});
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE WHERE FName = 'old'").toInt(), 200);
        QVERIFY(store::checkDatabaseFile(store::Db::Main, database, &error));
    }

    // A first start cut off once the database had its name, before the backup folder was
    // made: the next start makes it, private.
    void theBackFolderIsMadeWheneverItIsMissing()
    {
        DataFolderFixture f;
        store::closeAll();
        QVERIFY(QDir(f.file("Back")).removeRecursively());
        QString error;
        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(f.file("Back")).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("DARVEL_TEST_KILLED")) {
        const QStringList a = qEnvironmentVariable("DARVEL_TEST_KILLED").split('\n');
        return runKilled(a.value(0), a.value(1), a.value(2), a.value(3));
    }
    QApplication app(argc, argv);
    TestInterruptedRestore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_interruptedrestore.moc"
