/*
 * Puts backups and restores under faults and competing access, then compares messages, file bytes
 * and leftovers with the state before. Full disks and a database damaged midway are simulated
 * through process-wide hooks in datacopy::testing, which cleanup() takes out after each test.
 * Competing access is real: a test starts this same executable again with an environment variable
 * set, and main() then runs a writer or a lock holder instead of the tests. Parent and child keep
 * in step through the child's standard output, a stop file and the closing of its input.
 */
#include "backupwindowhelpers.h"
#include "database.h"
#include "datacopy.h"
#include "encryptedbackup.h"
#include "fixture.h"
#include "frmbackup.h"
#include "ui.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <cerrno>

using namespace darvel;
using backup::Frmbackup;
using namespace backuptest;

namespace {

// Adds the codes "0" to count - 1 between one BEGIN and one COMMIT, so that thousands of rows need
// not each be committed alone.
void addSubjects(DataFolderFixture& f, int count)
{
    f.exec("BEGIN");
    for (int i = 0; i < count; ++i)
        f.addSubject(QString::number(i));
    f.exec("COMMIT");
}

// Runs a query on a file outside the program's connections.
QVariant scalarOf(const QString& file, const QString& sql)
{
    // The value lives outside the inner block because the query and the connection object must be
    // gone before removeDatabase(). If the query fails or finds no row it stays invalid, which
    // reads as 0 or an empty string.
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            value = q.value(0);
    }
    QSqlDatabase::removeDatabase("look");
    return value;
}

// Another copy of Darvel, in a process of its own (this test program started again): it
// commits one subject after another until the stop file appears, and prints the number of
// subjects after each commit.
int runWriter(const QString& file, const QString& stopFile)
{
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char name[] = "writer";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(file);
        // Lets SQLite wait up to 20 seconds for a lock held by the backup before a statement fails
        // as busy; the option has to be set before open().
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=20000");
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        for (int i = 0; !QFile::exists(stopFile); ++i) {
            // Both inserts share one transaction, so IDE and Answer grow together with each
            // commit. The test relies on this: a copy in which the two counts differ mixes two
            // moments.
            db.transaction();
            q.prepare("INSERT INTO IDE (Code, FName) VALUES (?, ?)");
            q.addBindValue(QStringLiteral("w%1").arg(i));
            q.addBindValue(QString(200, QChar(u'ب')));
            q.exec();
            q.prepare("INSERT INTO Answer (Code) VALUES (?)");
            q.addBindValue(QStringLiteral("w%1").arg(i));
            q.exec();
            if (!db.commit()) {
                db.rollback();
                out << "failed\n";
                continue;
            }
            // Counted after the commit, so the number printed is a state the file really had. The
            // flush hands it to the waiting parent at once instead of leaving it in the buffer.
            q.exec("SELECT count(*) FROM IDE");
            q.next();
            out << q.value(0).toInt() << "\n";
            out.flush();
            // A breath between commits, as between two saves of a window; without it the
            // reader's busy waits would never find the lock free.
            QThread::msleep(3);
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");
    return 0;
}

// Another program that holds the database in the middle of a write until its input closes.
int runHolder(const QString& file)
{
    int argc = 1;
    char name[] = "holder";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
        db.setDatabaseName(file);
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write to
        // do so. "ready" is printed after that, so a parent that has read it can count on the
        // lock.
        q.exec("BEGIN IMMEDIATE");
        q.exec("INSERT INTO IDE (Code) VALUES ('held')");
        QTextStream(stdout) << "ready" << Qt::endl;
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        // Blocks until the parent closes the write channel. The rollback then drops the held row,
        // so the database has the same contents as before.
        in.readAll();
        q.exec("ROLLBACK");
    }
    QSqlDatabase::removeDatabase("holder");
    return 0;
}

} // namespace

// Backups and restores that cannot be made say why in Persian and leave everything as it
// was; a backup made while the database is written holds one moment of it.
class TestBackupSafety : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The hooks are global to the process and would otherwise make the next test or data row
        // fail. QTest calls cleanup() after a failed test too, so no test has to take them out
        // itself.
        datacopy::testing::reset();
        closeAllWindows();
    }

    void fullDiskSaysSoAndKeepsTheEarlierFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("withPassword");
        // Two password settings times four cases give eight rows.
        for (bool withPassword : {false, true}) {
            const char* kind = withPassword ? ", with a password" : "";
            QTest::addRow("backup%s, no room before the copy", kind) << "backup"
                                                                     << "room" << withPassword;
            QTest::addRow("backup%s, disk full during the copy", kind) << "backup"
                                                                       << "ENOSPC" << withPassword;
            QTest::addRow("restore%s, no room before the copy", kind) << "restore"
                                                                      << "room" << withPassword;
            QTest::addRow("restore%s, disk full during the copy", kind) << "restore"
                                                                        << "ENOSPC" << withPassword;
        }
    }
    void fullDiskSaysSoAndKeepsTheEarlierFiles()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(bool, withPassword);
        const QString password = QStringLiteral("رمز");
        DataFolderFixture f;
        addSubjects(f, 1000); // more than one chunk of an encrypted backup
        QVERIFY(QFileInfo(databaseFile(f)).size() > 2 * datacopy::encrypted::chunkSize);
        QDir().mkpath(f.file("Back"));
        const QString earlier = f.file("Back/earlier.mdbB");
        QString error;
        QVERIFY(withPassword ? datacopy::encryptDataFile(databaseFile(f), earlier, password, {}, &error,
                                                         datacopy::KeyCost::interactive())
                             : QFile::copy(databaseFile(f), earlier));
        // Makes the database differ from the earlier backup, so a copy in either direction would
        // show in the byte comparisons. It also explains the 999 expected at the end: 1000
        // subjects less this one.
        f.exec("DELETE FROM IDE WHERE Code = '7'");
        const QByteArray database = read(databaseFile(f));
        const QByteArray backupBytes = read(earlier);
        const QStringList filesBefore = QDir(f.file("Back")).entryList(QDir::Files);
        // The first hook reports just 1000 free bytes. The second lets writes below position 4048
        // through and fails the others: position 0 gives 0, position 4096 gives ENOSPC, so the
        // copy breaks off after it has begun and its partial file must be removed.
        if (fault == "room")
            datacopy::testing::setFreeSpaceProbe([](const QString&) { return qint64(1000); });
        else
            datacopy::testing::setWriteFault([](qint64 position) { return position >= 4048 ? ENOSPC : 0; });

        shell::testing::queueAnswer(true); // replace the earlier backup / restore
        auto* w = openWindow();
        if (command == "backup") {
            w->findChild<QLineEdit*>("Text1")->setText(earlier);
            w->findChild<QLineEdit*>("Text5")->setText(withPassword ? password : QString());
            w->findChild<QLineEdit*>("Text6")->setText(withPassword ? password : QString());
            click(w, "VisualButtonEx2");
        } else {
            // Queued behind the confirmation, since the restore asks for the password second. A
            // backup takes its password from Text5 and Text6 and needs no such answer.
            if (withPassword)
                shell::testing::queueAnswer(password);
            w->findChild<QLineEdit*>("Text2")->setText(earlier);
            click(w, "VisualButtonEx3");
        }
        const QString text = lastShown().text;
        QVERIFY2(text.startsWith(copyFailed), qPrintable(text));
        QVERIFY2(text.contains("پر است") && text.contains("جای خالی لازم است"), qPrintable(text));
        QVERIFY2(!text.contains("Unknown error") && !text.contains("ناشناخته"), qPrintable(text));
        // The two faults need different words: a refusal beforehand can name the free space, while
        // a failed write carries the system's own error text.
        if (fault == "room")
            QVERIFY2(text.contains("فقط"), qPrintable(text)); // how much is free
        else
            QVERIFY2(text.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(text));
        QCOMPARE(lastShown().icon, shell::Icon::Error);
        QCOMPARE(read(earlier), backupBytes);
        QCOMPARE(read(databaseFile(f)), database);
        QCOMPARE(QDir(f.file("Back")).entryList(QDir::Files), filesBefore);
        QVERIFY(!QFile::exists(databaseFile(f) + ".darvel-copy"));
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QVERIFY(w->isVisible());
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 999);
    }

    void backupWhileAnotherCopyCommitsHoldsOneMoment()
    {
        DataFolderFixture f;
        addSubjects(f, 3000);
        const int start = f.scalar("SELECT count(*) FROM IDE").toInt();
        store::closeAll();
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DARVEL_TEST_WRITER", databaseFile(f));
        env.insert("DARVEL_TEST_WRITER_STOP", f.file("stop"));
        writer.setProcessEnvironment(env);
        // The child inherits the variables set above, which make main() call runWriter() with this
        // database.
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted());
        QByteArray printed;
        // Five printed lines show that the writer is well under way before the first backup
        // starts. Five seconds without output end the loop, and the check below then fails.
        while (printed.count('\n') < 5 && writer.waitForReadyRead(5000))
            printed += writer.readAllStandardOutput();
        QVERIFY2(printed.count('\n') >= 5, printed.constData());
        QStringList copies;
        for (int round = 0; round < 4; ++round) {
            const QString copy = f.file(QStringLiteral("during%1.mdbB").arg(round));
            QString error;
            // Each call of the callback sleeps 300 microseconds, which stretches the backup and
            // gives the writer more chances to commit during it.
            QVERIFY2(datacopy::backupDataFile(
                         databaseFile(f), copy, [] { QThread::usleep(300); }, &error),
                     qPrintable(error));
            copies << copy;
        }
        // Creating the empty file is the whole signal; the writer looks for it before each new
        // transaction. The output is read again after the process ends, so the last commits are
        // not lost.
        QFile(f.file("stop")).open(QIODevice::WriteOnly);
        QVERIFY(writer.waitForFinished(30000));
        printed += writer.readAllStandardOutput();
        QSet<int> committed{start};
        for (const QByteArray& line : printed.split('\n'))
            if (!line.isEmpty())
                committed.insert(line.toInt());
        QVERIFY(!printed.contains("failed"));
        QVERIFY(committed.size() > 5);
        for (const QString& copy : copies) {
            QCOMPARE(scalarOf(copy, "PRAGMA integrity_check").toString(), QString("ok"));
            // The copy must be sound, hold equally many rows in both tables, and have a subject
            // count that was really committed.
            const int held = scalarOf(copy, "SELECT count(*) FROM IDE").toInt();
            QCOMPARE(scalarOf(copy, "SELECT count(*) FROM Answer").toInt(), held);
            QVERIFY2(committed.contains(held), qPrintable(QString::number(held)));
        }
    }

    void restoreRefusesOurFileWithOtherColumns()
    {
        DataFolderFixture f;
        addSubjects(f, 5);
        const QByteArray before = read(databaseFile(f));
        const QString source = f.file("columns.mdbB");
        {
            // Builds a file with the program's own application id and table names, but with Name
            // where IDE should have FName. The refusal therefore has to come from comparing
            // columns, and the message has to name the one that is absent.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(source);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("CREATE TABLE IDE (Code TEXT, Name TEXT)"));
            QVERIFY(q.exec("CREATE TABLE Answer (Code TEXT, A TEXT)"));
            QVERIFY(q.exec("CREATE TABLE QUS (ID INTEGER, Text TEXT)"));
            QVERIFY(q.exec("CREATE TABLE Theme (Colour TEXT)"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=%1").arg(store::applicationId(store::Db::Main))));
            QVERIFY(q.exec("PRAGMA user_version=1"));
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        w->findChild<QLineEdit*>("Text2")->setText(source);
        click(w, "VisualButtonEx3");
        const QString text = lastShown().text;
        QVERIFY2(text.startsWith(copyFailed) && text.contains("ستون FName"), qPrintable(text));
        QCOMPARE(read(databaseFile(f)), before);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    // A database that another program holds is not replaced under it: the box says it is in
    // use (never that it is being written), and the same restore works once it lets go.
    void restoreWhileAnotherProgramHoldsTheDatabase()
    {
        DataFolderFixture f;
        addSubjects(f, 5);
        QVERIFY(QFile::copy(databaseFile(f), f.file("b.mdbB")));
        // Added after the copy, so the backup and the database differ and the two attempts below
        // have different results.
        f.addSubject("later");
        const QByteArray before = read(databaseFile(f));
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DARVEL_TEST_HOLDER", databaseFile(f));
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(), {});
        // The first output is the holder's "ready", so from here on the lock is in place.
        QVERIFY(holder.waitForReadyRead(10000));

        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        w->findChild<QLineEdit*>("Text2")->setText(f.file("b.mdbB"));
        click(w, "VisualButtonEx3");
        const QString text = lastShown().text;
        QVERIFY2(text.contains("برنامه‌ی دیگری باز نگه داشته است"), qPrintable(text));
        QVERIFY2(text.endsWith("تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره"), qPrintable(text));
        QVERIFY2(!text.contains("در حال نوشته شدن"), qPrintable(text));
        QCOMPARE(lastShown().title, QString("خطا"));
        QCOMPARE(read(databaseFile(f)), before);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QVERIFY(w->isVisible() && w->findChild<QPushButton*>("VisualButtonEx3")->isEnabled());

        // Ends the holder's read of its input; waiting for its exit makes sure the lock is gone
        // before the second try. The first answer was used up, so another confirmation is queued.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        shell::testing::queueAnswer(true);
        click(w, "VisualButtonEx3");
        QCOMPARE(lastShown().text, QString("بازيابي اطلاعات انجام شد"));
        QCOMPARE(read(databaseFile(f)), read(f.file("b.mdbB")));
    }

    void folderGivenAsRestoreFile()
    {
        DataFolderFixture f;
        // The folder bears a backup's file name, so a check of the name or of mere existence would
        // accept it.
        QDir().mkpath(f.file("Back/folder.mdbB"));
        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        w->findChild<QLineEdit*>("Text2")->setText(f.file("Back/folder.mdbB"));
        click(w, "VisualButtonEx3");
        const QString text = lastShown().text;
        QVERIFY2(text.contains("یک پوشه است، نه فایل پشتیبان"), qPrintable(text));
        QVERIFY(!text.contains("پیدا نشد"));
    }

    void failedRestoreThatCannotReopenTheDatabaseSaysSo()
    {
        DataFolderFixture f;
        addSubjects(f, 5);
        QVERIFY(QFile::copy(databaseFile(f), f.file("b.mdbB")));
        // The restore fails after its copy, and meanwhile the database was damaged.
        const QString database = databaseFile(f);
        // The hook ignores which step it is called for, so the first one reported overwrites the
        // database and, by returning true, stops the restore. It holds the path by value because
        // it stays installed until cleanup(), after this function's locals are gone.
        datacopy::testing::setStopAfter([database](datacopy::testing::Step) {
            write(database, "not a database any more");
            return true;
        });
        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        w->findChild<QLineEdit*>("Text2")->setText(f.file("b.mdbB"));
        click(w, "VisualButtonEx3");
        const QStringList texts = shell::testing::shownTexts();
        QVERIFY2(
            texts.last().startsWith(
                "پایگاه داده‌ی برنامه پس از بازیابی ناموفق دوباره باز "
                "نشد"),
            qPrintable(texts.join("\n---\n")));
        QCOMPARE(lastShown().icon, shell::Icon::Error);
        // The program is ended here although the restore failed, because there is no usable
        // database to go on with.
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        QVERIFY(!texts.contains("بازيابي اطلاعات انجام شد"));
    }
};

int main(int argc, char* argv[])
{
    // The roles are chosen before QApplication is made, since runHolder() and runWriter() create
    // their own application object and a process may have just one. This choice is why the file
    // has its own main() instead of QTEST_MAIN.
    if (qEnvironmentVariableIsSet("DARVEL_TEST_HOLDER"))
        return runHolder(qEnvironmentVariable("DARVEL_TEST_HOLDER"));
    if (qEnvironmentVariableIsSet("DARVEL_TEST_WRITER"))
        return runWriter(qEnvironmentVariable("DARVEL_TEST_WRITER"), qEnvironmentVariable("DARVEL_TEST_WRITER_STOP"));
    QApplication app(argc, argv);
    TestBackupSafety test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_backupsafety.moc"
