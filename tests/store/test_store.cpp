/*
 * Tests the store on real files in a temporary folder: creating and opening the three databases,
 * refusing files that are not its own, and reading and changing rows through TableView. Each test
 * makes its own DataFolderFixture; passing false leaves the databases unopened, so that a test can
 * put files in place first. Results are mostly checked with direct SQL on the same open databases,
 * so that a mistake in TableView cannot hide itself.
 */
#include "database.h"
#include "fixture.h"
#include "tableview.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace darvel::store;

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesFilesWithSettingsRows()
    {
        DataFolderFixture f(false);
        QString error;
        // The list becomes the texts of the first QUS row. The other rows are created even though
        // only one list is given.
        QVERIFY2(openDatabase(Db::Main, f.path(), &error, {{"h1", "s1", "s2", "s3", "s4"}}), qPrintable(error));
        QVERIFY(openDatabase(Db::Flags, f.path(), &error));
        QVERIFY(openDatabase(Db::Logo, f.path(), &error));
        QVERIFY(QFile::exists(f.file("DBDarvel/DBDarvel.mdb")));
        QVERIFY(QFile::exists(f.file("DABSH.skn")));
        QVERIFY(QFile::exists(f.file("sample.mdb")));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Theme").toInt(), 1);
        QCOMPARE(f.scalar("SELECT TH FROM Theme").toString(), QString("1"));
        // In SQL a null joined to text gives null, so the lone bar proves that both fields are
        // empty texts and not null.
        QCOMPARE(f.scalar("SELECT Name || '|' || Adress FROM Theme").toString(), QString("|"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM QUS").toInt(), 13);
        // The first and last of the five texts show that they were stored in the order given.
        QCOMPARE(f.scalar("SELECT QU1 || QU5 FROM QUS WHERE ID = 1").toString(), QString("h1s4"));
        QCOMPARE(f.scalar("SELECT check1 FROM Theme", {}, Db::Flags).toInt(), 0);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM test", {}, Db::Logo).toInt(), 0);
        // In this mode SQLite removes the journal after each transaction, so a journal left beside
        // a database is a sign of an interrupted one.
        QCOMPARE(f.scalar("PRAGMA journal_mode").toString(), QString("delete"));
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), 1);
    }

    void existingFileIsNeverOverwritten()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = '4', Name = 'کلینیک'");
        // The connections must be closed, or the second open would not start from the file on
        // disk.
        closeAll();
        QString error;
        QVERIFY(openDatabase(Db::Main, f.path(), &error));
        // The changed values show that the file was kept, and the count below that no second
        // default row was added.
        QCOMPARE(f.scalar("SELECT TH || Name FROM Theme").toString(), QString("4کلینیک"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Theme").toInt(), 1);
    }

    void foreignFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Only the start of such a file is imitated: its name sits at byte 4, after four other
        // bytes.
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, QByteArray("Standard Jet DB"));
        QTest::newRow("jet 4.0 file") << jet;
        QTest::newRow("text file") << QByteArray("name,age\nAli,30\n");
        // An empty file with no journal beside it is refused; with a journal from a first start it
        // is rebuilt, as the next test shows.
        QTest::newRow("empty file") << QByteArray();
        // The length 16 includes the closing zero byte. A full SQLite header has 100 bytes, so
        // this file ends far too early.
        QTest::newRow("truncated sqlite header") << QByteArray("SQLite format 3\0", 16);
    }
    void foreignFileIsRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        DataFolderFixture f(false);
        // The folder is made by hand because nothing has been opened yet.
        QDir().mkpath(f.file("DBDarvel"));
        QFile file(f.file("DBDarvel/DBDarvel.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QString error;
        QVERIFY(!openDatabase(Db::Main, f.path(), &error));
        // The message must name the file, so that the user knows which one was refused.
        QVERIFY2(error.contains("DBDarvel.mdb"), qPrintable(error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // A kill during the very first start leaves a 0-byte database beside its journal: the
    // next start builds it anew, for each of the three files.
    void interruptedCreationStartsCleanly_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<QByteArray>("journal");
        // Apart from the first 8 bytes the header stays zero, so the page count in bytes 16 to 19
        // reads 0: the database was empty before the transaction.
        QByteArray head(512, '\0');
        const char magic[] = {char(0xd9), char(0xd5), char(0x05), char(0xf9),
                              char(0x20), char(0xa1), char(0x63), char(0xd7)};
        head.replace(0, 8, QByteArray(magic, 8));
        // The three rows differ in how far the journal got: a header with no pages, no bytes at
        // all, or zeros only.
        QTest::newRow("main, journal of a 0-page database") << int(Db::Main) << head;
        QTest::newRow("settings, journal never written") << int(Db::Flags) << QByteArray();
        QTest::newRow("logo, journal of zeros") << int(Db::Logo) << QByteArray(1024, '\0');
    }
    void interruptedCreationStartsCleanly()
    {
        QFETCH(int, db);
        QFETCH(QByteArray, journal);
        DataFolderFixture f(false);
        const QString path = filePath(Db(db), f.path());
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Opening for writing is enough to create the 0-byte file; the temporary object closes it
        // at the end of the statement.
        QFile(path).open(QIODevice::WriteOnly);
        QFile j(path + "-journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(journal);
        j.close();
        QString error;
        QVERIFY2(openDatabase(Db(db), f.path(), &error), qPrintable(error));
        // The rebuilt database has content, neither the old journal nor a ".creating" file
        // remains, and the result passes the store's own file check.
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!QFile::exists(path + "-journal"));
        QVERIFY(!QFile::exists(path + ".creating"));
        QVERIFY2(checkDatabaseFile(Db(db), path, &error), qPrintable(error));
    }

    // A journal that records a database of some pages belongs to a file that held data.
    void emptyFileWithTheJournalOfRealDataIsLeftAlone()
    {
        DataFolderFixture f(false);
        const QString path = filePath(Db::Main, f.path());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile(path).open(QIODevice::WriteOnly);
        QByteArray head(512, '\0');
        const char magic[] = {char(0xd9), char(0xd5), char(0x05), char(0xf9),
                              char(0x20), char(0xa1), char(0x63), char(0xd7)};
        head.replace(0, 8, QByteArray(magic, 8));
        // The page count is stored with its highest byte first, so its last byte alone makes it 7.
        // This is the only difference from the main row of the test above, and it turns a rebuild
        // into a refusal.
        head[19] = 7; // 7 pages before the transaction
        QFile j(path + "-journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(head);
        j.close();
        QString error;
        QVERIFY(!openDatabase(Db::Main, f.path(), &error));
        // Both files keep their sizes. Deleting the journal would lose the pages it may hold for
        // recovery.
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        QCOMPARE(QFileInfo(path + "-journal").size(), qint64(512));
    }

    void anotherProgramsSqliteFileIsRefused()
    {
        DataFolderFixture f(false);
        {
            // The inner block ends the life of the handle and the query before removeDatabase,
            // which needs a connection nobody still uses.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(f.file("DABSH.skn"));
            QVERIFY(other.open());
            // The table makes this a valid SQLite file, so the refusal has to come from its
            // content and not from its header.
            QSqlQuery(other).exec("CREATE TABLE t (x)");
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        // The bytes are taken after the foreign connection is gone and before the store touches
        // the file.
        const QByteArray before = [&] {
            QFile x(f.file("DABSH.skn"));
            x.open(QIODevice::ReadOnly);
            return x.readAll();
        }();
        QString error;
        QVERIFY(!openDatabase(Db::Flags, f.path(), &error));
        QVERIFY(error.contains("DABSH.skn"));
        QFile x(f.file("DABSH.skn"));
        QVERIFY(x.open(QIODevice::ReadOnly));
        QCOMPARE(x.readAll(), before);
        // the main database's file check says the same of a flags database
        QVERIFY(openDatabase(Db::Main, f.path(), &error));
        QVERIFY(checkDatabaseFile(Db::Main, f.file("DBDarvel/DBDarvel.mdb"), &error));
        QVERIFY(!checkDatabaseFile(Db::Main, f.file("DABSH.skn"), &error));
    }

    void codesMatchExactlyAsText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("matches");
        // Compared as numbers, 7 and 07 would be equal and give two matches; as text each finds
        // only itself.
        QTest::newRow("7") << "7" << 1;
        QTest::newRow("07") << "07" << 1;
        QTest::newRow("apostrophe") << "O'Brien" << 1;
        // As a LIKE pattern this would match all six codes.
        QTest::newRow("percent is literal") << "%" << 0;
        // As a pattern this would match both 07 and 17.
        QTest::newRow("underscore is literal") << "_7" << 0;
        // Pasted into the SQL text, this would make the condition true for each row; as a bound
        // value it matches no code.
        QTest::newRow("injection text") << "' OR '1'='1" << 0;
        QTest::newRow("dash dash") << "1--" << 1;
        QTest::newRow("leading space differs") << " 7" << 0;
        QTest::newRow("persian") << "کد۱" << 1;
    }
    void codesMatchExactlyAsText()
    {
        QFETCH(QString, code);
        QFETCH(int, matches);
        DataFolderFixture f;
        for (const char* c : {"7", "07", "O'Brien", "1--", "کد۱", "17"})
            f.addSubject(QString::fromUtf8(c));
        TableView v(Db::Main, "IDE");
        // All six are in view before the filter, so a smaller count afterwards comes from the
        // filter.
        QCOMPARE(v.rowCount(), 6);
        QVERIFY(v.filterByCode(code));
        QCOMPARE(v.rowCount(), matches);
        if (matches)
            QCOMPARE(v.text("Code"), code);
        // Refreshing lifts the filter as well as reading the rows again.
        v.refresh();
        QCOMPARE(v.rowCount(), 6);
        QVERIFY(!v.isFiltered());
    }

    void viewOperations()
    {
        DataFolderFixture f;
        f.addSubject("1", "a", "x", "B");
        f.addSubject("2", "b", "y", "A");
        TableView v(Db::Main, "ide"); // table names match without regard to case
        // A new view starts on its first row.
        QCOMPARE(v.text("Code"), QString("1"));
        v.moveLast();
        QCOMPARE(v.text("Code"), QString("2"));
        // The filter moves the view to the first match, so the fields below belong to code 2.
        QVERIFY(v.filterByField("Group", "A"));
        QCOMPARE(v.rowCount(), 1);
        QCOMPARE(v.text("FName"), QString("b"));
        QVERIFY(v.setValue("comment", "تغییر"));
        QCOMPARE(f.scalar("SELECT comment FROM IDE WHERE Code = '2'").toString(), QString()); // held until commit
        QVERIFY(v.commit());
        QCOMPARE(f.scalar("SELECT comment FROM IDE WHERE Code = '2'").toString(), QString("تغییر"));

        v.addRow();
        // The new row is current at once, with empty fields, before anything is written.
        QVERIFY(v.hasCurrent());
        QCOMPARE(v.text("Code"), QString());
        v.setValue("Code", "3");
        v.refresh(); // an uncommitted new row is dropped
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 2);
        v.addRow();
        v.setValue("Code", "3");
        QVERIFY(v.commit());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 3);

        QVERIFY(v.filterByCode("1"));
        QVERIFY(v.deleteCurrentRow());
        // The filter held only this row, so deleting it leaves the view empty although the table
        // still has two rows.
        QVERIFY(v.isEmpty());
        QVERIFY(!v.deleteCurrentRow()); // nothing current: an error, not a crash
        QCOMPARE(f.column("SELECT Code FROM IDE ORDER BY rowid"), QStringList({"2", "3"}));
        // Rows come back in the order asked for, 3 before 2, and a field without a value comes
        // back as an empty text.
        QCOMPARE(v.fetch({3, 2}, {"Code", "Group"}), QVector<QStringList>({{"3", ""}, {"2", "A"}}));
    }

    void twoRowChangeIsAllOrNothing()
    {
        DataFolderFixture f;
        // This writes an answer row too, so code 5 is taken in both tables.
        f.addSubject("5");
        TableView subjects(Db::Main, "IDE");
        TableView answers(Db::Main, "Answer");
        {
            Transaction t(Db::Main);
            QVERIFY(t.isActive());
            subjects.addRow();
            subjects.setValue("Code", "6");
            // This commit succeeds, yet the row still depends on the surrounding transaction and
            // goes when that rolls back.
            QVERIFY(subjects.commit());
            answers.addRow();
            answers.setValue("Code", "5"); // taken: the unique answer code refuses it
            QVERIFY(!answers.commit());
        } // not committed: rolled back
        // The check must follow the block, since the rollback happens when t is destroyed. Code 6
        // is gone although its own commit succeeded.
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList({"5"}));
        QCOMPARE(f.column("SELECT Code FROM Answer"), QStringList({"5"}));
    }

    void answerFieldsKeepEmptyAndZeroApart()
    {
        DataFolderFixture f;
        // addSubject stores the empty answer as null and "0" as text.
        f.addSubject("1", "a", "b", "A", {"0", ""});
        TableView v(Db::Main, "Answer");
        QVERIFY(v.value("1").isValid() && !v.value("1").isNull());
        QCOMPARE(v.text("1"), QString("0"));
        QVERIFY(v.value("2").isNull());
        // As text a null answer looks empty, so code that must tell the two apart has to ask
        // value().
        QCOMPARE(v.text("2"), QString());
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
