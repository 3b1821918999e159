/*
 * Runs the store layer against real SQLite files in a data folder that DataFolderFixture gives to
 * the test, and checks creation, upgrade, refusal of foreign files, table views, transactions and
 * distinct lookups. Tests change data through TableView, Transaction or openDatabase and then read
 * it back with plain SQL through the fixture, so a fault in a view cannot hide itself. Connections
 * are found by Db value or by name rather than passed around, so a test that needs a fresh open
 * calls closeAll first, and one that opens its own named connection removes it again. Slots ending
 * in _data supply the rows for the slot of the same name.
 */
#include "database.h"
#include "distinctvalues.h"
#include "fixture.h"
#include "serverconnection.h"
#include "tableview.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace darvel::store;

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesFilesWithSettingsRows()
    {
        // The argument false leaves the databases unopened, so the openDatabase calls below are
        // the ones that create the files.
        DataFolderFixture f(false);
        QString error;
        // The five strings end up in the first QUS row as QU1 to QU5; joining QU1 and QU5 below
        // gives "h1" and "s4", that is "h1s4".
        QVERIFY2(openDatabase(Db::Main, f.path(), &error, {{"h1", "s1", "s2", "s3", "s4"}}), qPrintable(error));
        QVERIFY(openDatabase(Db::Flags, f.path(), &error));
        QVERIFY(openDatabase(Db::Logo, f.path(), &error));
        QVERIFY(QFile::exists(f.file("DBDarvel/DBDarvel.mdb")));
        QVERIFY(QFile::exists(f.file("DABSH.skn")));
        QVERIFY(QFile::exists(f.file("sample.mdb")));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Theme").toInt(), 1);
        QCOMPARE(f.scalar("SELECT TH FROM Theme").toString(), QString("1"));
        // In SQL a NULL operand makes the whole concatenation NULL, which would read as "".
        // Getting "|" back therefore proves that both columns hold empty text and not NULL.
        QCOMPARE(f.scalar("SELECT Name || '|' || Adress FROM Theme").toString(), QString("|"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM QUS").toInt(), 13);
        QCOMPARE(f.scalar("SELECT QU1 || QU5 FROM QUS WHERE ID = 1").toString(), QString("h1s4"));
        QCOMPARE(f.scalar("SELECT check1 FROM Theme", {}, Db::Flags).toInt(), 0);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM test", {}, Db::Logo).toInt(), 0);
        QCOMPARE(f.scalar("PRAGMA journal_mode").toString(), QString("delete"));
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), 3);
    }

    // A new database holds exactly what the schema describes: every table, column, type,
    // key and index, and the version that has them all.
    void newDatabaseIsTheSchema()
    {
        DataFolderFixture f;
        for (Db db : {Db::Main, Db::Flags, Db::Logo}) {
            QCOMPARE(f.scalar("PRAGMA user_version", {}, db).toInt(), schema::version(db));
            // Both lists are built in the same order, per table first the columns and then the
            // indexes, because the final comparison goes position by position.
            QStringList expected, got;
            for (const schema::Table& t : schema::tables(db)) {
                for (const schema::Column& c : t.columns)
                    expected << QStringLiteral("%1.%2 %3 %4 %5")
                                    .arg(t.name, c.name)
                                    .arg(c.type == schema::Type::Text      ? "TEXT"
                                         : c.type == schema::Type::Integer ? "INTEGER"
                                                                           : "BLOB")
                                    .arg(c.notNull)
                                    .arg(c.defaultValue);
                for (const schema::Index& i : t.indexes)
                    expected
                        << QStringLiteral("%1 index %2 (%3) %4").arg(t.name, i.name, i.columns.join(',')).arg(i.unique);
            }
            QSqlQuery q(database(db));
            // The rowid order of sqlite_master is the order of creation here, so this also checks
            // that tables are created in the order the schema lists them.
            QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
            QStringList tables;
            while (q.next())
                tables << q.value(0).toString();
            QCOMPARE(tables, tableNames(db));
            for (const QString& t : tables) {
                QSqlQuery c(database(db));
                QVERIFY(c.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(t))));
                // Result columns 1 to 4 of table_info are name, type, not-null flag and default.
                // The default comes back as SQL text, so the schema's defaultValue has to be
                // spelled the same way; a missing default is NULL and reads as empty.
                while (c.next())
                    got << QStringLiteral("%1.%2 %3 %4 %5")
                               .arg(t, c.value(1).toString(), c.value(2).toString())
                               .arg(c.value(3).toInt())
                               .arg(c.value(4).toString());
                QVERIFY(c.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(t))));
                QList<QPair<QString, int>> indexes;
                // SQLite lists the newest index first. Prepending turns that around, so the
                // indexes stand in the order in which the schema declares them.
                while (c.next())
                    indexes.prepend({c.value(1).toString(), c.value(2).toInt()});
                for (const auto& [name, unique] : indexes) {
                    QSqlQuery cols(database(db));
                    QVERIFY(cols.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(name))));
                    QStringList names;
                    while (cols.next())
                        names << cols.value(2).toString();
                    got << QStringLiteral("%1 index %2 (%3) %4").arg(t, name, names.join(',')).arg(unique);
                }
            }
            QCOMPARE(got, expected);
        }
    }

    // The parts each version brought stand in order: a column, an index or a table never
    // comes before what it needs, and no name is used twice.
    void everySchemaVersionIsWhole()
    {
        for (Db db : {Db::Main, Db::Flags, Db::Logo}) {
            // Index names share one namespace per database, so this set lives across tables, while
            // the set of column names starts afresh for each table. Names are lowered because
            // SQLite compares them without regard to case.
            QSet<QString> tables, indexes;
            for (const schema::Table& t : schema::tables(db)) {
                QVERIFY2(!tables.contains(t.name.toLower()), qPrintable(t.name));
                tables.insert(t.name.toLower());
                QSet<QString> columns;
                // Starting from the table's own version means that no column can be older than its
                // table. For a table of version 2, columns of versions 2, 2, 3 pass and 2, 3, 2
                // fail, since ALTER TABLE can add a column only after the existing ones.
                int since = t.since;
                for (const schema::Column& c : t.columns) {
                    QVERIFY2(c.since >= since, qPrintable(t.name + '.' + c.name)); // added at the end
                    since = c.since;
                    // SQLite refuses to add a NOT NULL column without a default to an existing
                    // table. A column that came together with its table is free of this, as there
                    // were no older rows.
                    QVERIFY2(!c.notNull || c.since == t.since || !c.defaultValue.isEmpty(),
                             qPrintable(t.name + '.' + c.name)); // an older row needs a value
                    QVERIFY(!columns.contains(c.name.toLower()));
                    columns.insert(c.name.toLower());
                }
                if (!t.subjectColumn.isEmpty())
                    QVERIFY(t.column(t.subjectColumn));
                for (const schema::Index& i : t.indexes) {
                    QVERIFY2(!indexes.contains(i.name.toLower()), qPrintable(i.name));
                    indexes.insert(i.name.toLower());
                    QVERIFY(i.since >= t.since && i.since <= schema::version(db));
                    // The index is created at its own version, so the columns it covers must exist
                    // by then: an index of version 2 on a column of version 3 could not be built
                    // during an upgrade.
                    for (const QString& c : i.columns)
                        QVERIFY2(t.column(c) && t.column(c)->since <= i.since, qPrintable(i.name + ' ' + c));
                }
                // Seed rows are measured against the columns of the table's first version, not
                // today's, so a column added later does not require the seed rows to be widened.
                for (const QVariantList& row : t.seedRows)
                    QCOMPARE(row.size(), t.columnNames(t.since).size());
            }
        }
    }

    // A file of ours that lacks a table, a column or a key of its version is refused by the
    // check every restore and copy makes, and named; one of an older version only needs
    // what its version had.
    void fileLackingAPartOfItsVersionIsRefused_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("lacks"); // "table", a column's name, or "key"
        for (Db db : {Db::Main, Db::Flags, Db::Logo})
            for (const schema::Table& t : schema::tables(db)) {
                // The database number keeps row names apart, since a table name can occur in two
                // databases; Theme is in both Main and Flags.
                const QString name = QString::number(int(db)) + ' ' + t.name;
                QTest::newRow(qPrintable(name + " table")) << int(db) << t.name << "table";
                // Since versions do not decrease along the column list, the last column is among
                // the newest of its table, which makes it the one to test against an older version
                // number below.
                QTest::newRow(qPrintable(name + " last column")) << int(db) << t.name << t.columns.last().name;
                for (const schema::Index& i : t.indexes)
                    if (i.unique)
                        QTest::newRow(qPrintable(name + " key")) << int(db) << t.name << "key";
            }
    }
    // Builds a complete file, drops one table and recreates it without the chosen part, then
    // expects the check to name what is gone. If that part came after version 1, the version
    // number is lowered to just before it and the same file has to pass.
    void fileLackingAPartOfItsVersionIsRefused()
    {
        QFETCH(int, db);
        QFETCH(QString, table);
        QFETCH(QString, lacks);
        QTemporaryDir dir;
        const QString path = dir.filePath("copy.mdbB");
        QString error;
        {
            // This leaves the connection "lacking" open for use below. The enclosing block makes
            // sure the query and the database handle are destroyed before removeDatabase, which
            // must not be called while either is still in use.
            QVERIFY2(createEmptyFile(Db(db), path, "lacking", &error), qPrintable(error));
            QSqlDatabase c = QSqlDatabase::database("lacking");
            QSqlQuery q(c);
            // A copy of the description, so that taking parts out of it leaves the schema itself
            // as it was for the check and for later rows.
            schema::Table t = *schema::table(Db(db), table);
            QVERIFY(q.exec(QStringLiteral("DROP TABLE %1").arg(quoted(table))));
            if (lacks == "key") {
                t.indexes.erase(
                    std::remove_if(t.indexes.begin(), t.indexes.end(), [](const schema::Index& i) { return i.unique; }),
                    t.indexes.end());
            } else if (lacks != "table") {
                // SQLite cannot create a table with no columns, so a one-column table gets its
                // column renamed, which makes the expected name missing just the same.
                if (t.columns.size() > 1)
                    t.columns.removeLast();
                else
                    t.columns.last().name += "_other"; // a table has a column
                // An index on the removed column could not be created. The check still has to
                // report the column, although the indexes are missing as well.
                t.indexes.clear();
            }
            if (lacks != "table") {
                QVERIFY(q.exec(schema::createTable(schema::Engine::SQLite, t)));
                for (const schema::Index& i : t.indexes)
                    QVERIFY(q.exec(schema::createIndex(schema::Engine::SQLite, t, i)));
            }
            c.close();
        }
        QSqlDatabase::removeDatabase("lacking");
        QString why;
        QVERIFY(!checkDatabaseFile(Db(db), path, &why));
        QVERIFY2(why.contains(table) && why.contains("copy.mdbB"), qPrintable(why));
        // The Persian messages must say which kind of part is missing: a key, a column followed by
        // its name, or a table that is not there.
        if (lacks == "key")
            QVERIFY2(why.contains("کلید"), qPrintable(why));
        else if (lacks != "table")
            QVERIFY2(why.contains("ستون " + lacks), qPrintable(why));
        else
            QVERIFY2(why.contains("جدول " + table + " نیست"), qPrintable(why));

        // the same file said to be of the version before the part came is whole
        const schema::Table* t = schema::table(Db(db), table);
        // The version in which the missing part arrived. A column of version 3 gives 3, so the
        // file is relabelled as version 2. The key case uses 1 and skips this step, because there
        // is no earlier version to claim.
        const int since = lacks == "table" ? t->since : lacks == "key" ? 1 : t->column(lacks)->since;
        if (since > 1) {
            {
                QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "older");
                c.setDatabaseName(path);
                QVERIFY(c.open());
                QVERIFY(QSqlQuery(c).exec(QStringLiteral("PRAGMA user_version=%1").arg(since - 1)));
                c.close();
            }
            QSqlDatabase::removeDatabase("older");
            QVERIFY2(checkDatabaseFile(Db(db), path, &why), qPrintable(why));
        }
    }

    void existingFileIsNeverOverwritten()
    {
        DataFolderFixture f;
        // A new file has '1' in TH, so finding '4' after the reopen shows that the old row
        // survived. The count of one shows that the seed row was not inserted a second time.
        f.exec("UPDATE Theme SET TH = '4', Name = 'کلینیک'");
        closeAll();
        QString error;
        QVERIFY(openDatabase(Db::Main, f.path(), &error));
        QCOMPARE(f.scalar("SELECT TH || Name FROM Theme").toString(), QString("4کلینیک"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Theme").toInt(), 1);
    }

    void foreignFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, QByteArray("Standard Jet DB"));
        QTest::newRow("jet 4.0 file") << jet;
        QTest::newRow("text file") << QByteArray("name,age\nAli,30\n");
        // An empty file with no journal beside it is refused. interruptedCreationStartsCleanly
        // covers the case where a journal shows that creation was cut short.
        QTest::newRow("empty file") << QByteArray();
        // The length 16 takes in the closing zero byte, which is part of SQLite's header string.
        // The remainder of the 100-byte header is missing.
        QTest::newRow("truncated sqlite header") << QByteArray("SQLite format 3\0", 16);
    }
    void foreignFileIsRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        DataFolderFixture f(false);
        QDir().mkpath(f.file("DBDarvel"));
        QFile file(f.file("DBDarvel/DBDarvel.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QString error;
        QVERIFY(!openDatabase(Db::Main, f.path(), &error));
        QVERIFY2(error.contains("DBDarvel.mdb"), qPrintable(error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Refusing is not enough: the bytes have to be exactly what was written, so opening may
        // not have created tables or a header in the file.
        QCOMPARE(file.readAll(), content);
    }

    // A kill during the very first start leaves a 0-byte database beside its journal: the
    // next start builds it anew, for each of the three files.
    void interruptedCreationStartsCleanly_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<QByteArray>("journal");
        // A journal header holds the database's size in pages, as it was before the transaction,
        // in bytes 16 to 19. They stay zero here, which says that the database had no content to
        // lose. The char casts below are needed because brace initialization rejects narrowing of
        // values above 127 where char is signed.
        QByteArray head(512, '\0');
        const char magic[] = {char(0xd9), char(0xd5), char(0x05), char(0xf9),
                              char(0x20), char(0xa1), char(0x63), char(0xd7)};
        head.replace(0, 8, QByteArray(magic, 8));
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
        // The temporary QFile creates the file and closes it at the end of the statement, leaving
        // 0 bytes.
        QFile(path).open(QIODevice::WriteOnly);
        QFile j(path + "-journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(journal);
        j.close();
        QString error;
        QVERIFY2(openDatabase(Db(db), f.path(), &error), qPrintable(error));
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!QFile::exists(path + "-journal"));
        // Neither the old journal nor a .creating file may stay behind. A leftover journal beside
        // the new database could be taken for its own.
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
        // The count is big-endian, so the last of its four bytes gives 7. This is the one
        // difference from the journal that interruptedCreationStartsCleanly accepts.
        head[19] = 7; // 7 pages before the transaction
        QFile j(path + "-journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(head);
        j.close();
        QString error;
        QVERIFY(!openDatabase(Db::Main, f.path(), &error));
        // Both files must keep their size. The journal is the remaining trace of the lost pages,
        // so removing it would be as bad as building a new database over the empty file.
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        QCOMPARE(QFileInfo(path + "-journal").size(), qint64(512));
    }

    void anotherProgramsSqliteFileIsRefused()
    {
        DataFolderFixture f(false);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(f.file("DABSH.skn"));
            QVERIFY(other.open());
            QSqlQuery(other).exec("CREATE TABLE t (x)");
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        // Read after the other connection is closed and removed, so that its writes are in the
        // file and the comparison below sees only what openDatabase did.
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
        // The main file has to pass first; otherwise a check that refused everything would also
        // satisfy the next line.
        QVERIFY(checkDatabaseFile(Db::Main, f.file("DBDarvel/DBDarvel.mdb"), &error));
        QVERIFY(!checkDatabaseFile(Db::Main, f.file("DABSH.skn"), &error));
    }

    void codesMatchExactlyAsText_data()
    {
        QTest::addColumn<QString>("code");
        // The number of rows expected among the six codes the test stores. Numeric comparison
        // would find both "7" and "07", LIKE would find six for "%" and two ("07", "17") for "_7",
        // and unescaped injection text would return the whole table.
        QTest::addColumn<int>("matches");
        QTest::newRow("7") << "7" << 1;
        QTest::newRow("07") << "07" << 1;
        QTest::newRow("apostrophe") << "O'Brien" << 1;
        QTest::newRow("percent is literal") << "%" << 0;
        QTest::newRow("underscore is literal") << "_7" << 0;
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
        QCOMPARE(v.rowCount(), 6);
        QVERIFY(v.filterByCode(code));
        QCOMPARE(v.rowCount(), matches);
        if (matches)
            QCOMPARE(v.text("Code"), code);
        // Refreshing also drops the filter, so the view goes back to showing the six rows.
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
        QCOMPARE(v.text("Code"), QString("1"));
        v.moveLast();
        QCOMPARE(v.text("Code"), QString("2"));
        QVERIFY(v.filterByField("Group", "A"));
        QCOMPARE(v.rowCount(), 1);
        QCOMPARE(v.text("FName"), QString("b"));
        QVERIFY(v.setValue("comment", "تغییر"));
        QCOMPARE(f.scalar("SELECT comment FROM IDE WHERE Code = '2'").toString(), QString()); // held until commit
        QVERIFY(v.commit());
        QCOMPARE(f.scalar("SELECT comment FROM IDE WHERE Code = '2'").toString(), QString("تغییر"));

        // The pending row becomes current at once and its fields read as empty. It reaches the
        // table at commit, so the refresh below discards it and the count stays at 2.
        v.addRow();
        QVERIFY(v.hasCurrent());
        QCOMPARE(v.text("Code"), QString());
        v.setValue("Code", "3");
        v.refresh(); // an uncommitted new row is dropped
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 2);
        v.addRow();
        v.setValue("Code", "3");
        QVERIFY(v.commit());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 3);

        // The filter leaves one row, so deleting it empties the view even though the table still
        // holds two others.
        QVERIFY(v.filterByCode("1"));
        QVERIFY(v.deleteCurrentRow());
        QVERIFY(v.isEmpty());
        QVERIFY(!v.deleteCurrentRow()); // nothing current: an error, not a crash
        QCOMPARE(f.column("SELECT Code FROM IDE ORDER BY rowid"), QStringList({"2", "3"}));
        // Rows come back in the order of the ids asked for, not in stored order. The ids are
        // rowids, which match the codes here because the subjects were inserted as 1, 2, 3. The
        // Group that was not set reads as empty text.
        QCOMPARE(v.fetch({3, 2}, {"Code", "Group"}), QVector<QStringList>({{"3", ""}, {"2", "A"}}));
    }

    // A read that fails is no empty table: the view says it failed, the user is told once, in
    // Persian with the engine's words, and a lookup on it is no "not found".
    void failedReadIsNoEmptyList()
    {
        DataFolderFixture f;
        f.addSubject("1");
        QStringList told;
        setServerTroubleHandler([&](const QString& text) { told << text; });
        TableView v(Db::Main, "IDE");
        QVERIFY(!v.failed());
        // Renaming the table away makes the view's next statements fail in the engine, without
        // damaging the file, and the reverse rename later shows that the view recovers by itself.
        QVERIFY(f.exec("ALTER TABLE IDE RENAME TO Elsewhere"));
        QVERIFY(!v.filterByCode("1"));
        QVERIFY(v.failed());
        QVERIFY(v.fetchAfter(-1, 10, {"Code"}).failed);
        QCOMPARE(v.rowCount(), 0);
        QVERIFY(v.failed());
        QCOMPARE(told.size(), 1); // once for the action, not once per statement
        QVERIFY2(told.first().startsWith("پایگاه داده ناقص است") && told.first().contains("no such table"),
                 qPrintable(told.first()));
        QCOMPARE(v.lastError(), told.first());
        QVERIFY(f.exec("ALTER TABLE Elsewhere RENAME TO IDE"));
        QVERIFY(v.filterByCode("1"));
        QVERIFY(!v.failed());
        QCOMPARE(v.rowCount(), 1);
        // The handler captures told by reference, so it is taken off before told goes out of
        // scope.
        setServerTroubleHandler({});
    }

    void twoRowChangeIsAllOrNothing()
    {
        DataFolderFixture f;
        // Adding a subject also stores a row with the same code in Answer, which is what makes the
        // code "5" below a duplicate.
        f.addSubject("5");
        TableView subjects(Db::Main, "IDE");
        TableView answers(Db::Main, "Answer");
        {
            // The commits of both views happen inside this transaction. The new subject "6" is
            // accepted first, yet it has to vanish when t is destroyed without its own commit.
            Transaction t(Db::Main);
            QVERIFY(t.isActive());
            subjects.addRow();
            subjects.setValue("Code", "6");
            QVERIFY(subjects.commit());
            answers.addRow();
            answers.setValue("Code", "5"); // taken: the unique answer code refuses it
            QVERIFY(!answers.commit());
        } // not committed: rolled back
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList({"5"}));
        QCOMPARE(f.column("SELECT Code FROM Answer"), QStringList({"5"}));
    }

    void answerFieldsKeepEmptyAndZeroApart()
    {
        DataFolderFixture f;
        // The answers fill the columns named "1" and "2". An answer of 0 is stored as a value,
        // while empty text is stored as NULL. The method text gives an empty string for NULL, so
        // telling unanswered from empty takes value.
        f.addSubject("1", "a", "b", "A", {"0", ""});
        TableView v(Db::Main, "Answer");
        QVERIFY(v.value("1").isValid() && !v.value("1").isNull());
        QCOMPARE(v.text("1"), QString("0"));
        QVERIFY(v.value("2").isNull());
        QCOMPARE(v.text("2"), QString());
    }

    void upgradeAddsTheIndexesAndKeepsEveryRow()
    {
        DataFolderFixture f;
        // a database as the first schema left it, with subjects in it
        for (const char* c : {"1", "2", "O'Brien"})
            f.addSubject(QString::fromLatin1(c), "نرگس", "نوری", "B", {"3", "0"});
        // Dropping these three indexes and setting the version to 1 recreates the starting point
        // of the upgrade. IDE_Code stays, because it is expected from the first version on.
        for (const char* index : {"IDE_Group", "IDE_FName", "IDE_LName"})
            QVERIFY(f.exec(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(index))));
        QVERIFY(f.exec("PRAGMA user_version=1"));
        const QStringList before = f.column("SELECT Code || FName || LName || \"Group\" FROM IDE ORDER BY rowid");
        // The double quotes make "1" and "2" column names; without them SQL would read plain
        // numbers. The first subject gives "130": code 1, answers 3 and 0.
        const QStringList answersBefore = f.column("SELECT Code || \"1\" || \"2\" FROM Answer ORDER BY rowid");
        closeAll();
        QString error;
        QVERIFY2(openDatabase(Db::Main, f.path(), &error), qPrintable(error));
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), 3);
        QCOMPARE(f.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'IDE' ORDER BY name"),
                 QStringList({"IDE_Code", "IDE_FName", "IDE_Group", "IDE_LName"}));
        QCOMPARE(f.column("SELECT Code || FName || LName || \"Group\" FROM IDE ORDER BY rowid"), before);
        QCOMPARE(f.column("SELECT Code || \"1\" || \"2\" FROM Answer ORDER BY rowid"), answersBefore);
        // the narrowing lookups use them
        QSqlQuery q(database(Db::Main));
        // Column 3 of the query plan is the readable detail, which names the index SQLite picked.
        // The query has the shape of a filtered page: one equal field, rows after an id, a limit.
        QVERIFY(
            q.exec("EXPLAIN QUERY PLAN SELECT rowid FROM IDE WHERE LName = 'x' AND rowid > 0 ORDER BY rowid LIMIT 5"));
        QString plan;
        while (q.next())
            plan += q.value(3).toString();
        QVERIFY2(plan.contains("IDE_LName"), qPrintable(plan));
    }

    void keysetPagesReturnEveryRowOnceInStoredOrder_data()
    {
        QTest::addColumn<QString>("group"); // empty: the whole table
        QTest::addColumn<int>("pageSize");
        QTest::newRow("whole table, pages of 3") << "" << 3;
        QTest::newRow("whole table, pages of 5") << "" << 5;
        QTest::newRow("one group, pages of 2") << "B" << 2;
        QTest::newRow("one group, pages of 1") << "B" << 1;
    }
    void keysetPagesReturnEveryRowOnceInStoredOrder()
    {
        QFETCH(QString, group);
        QFETCH(int, pageSize);
        DataFolderFixture f;
        // Codes run downwards from 99 to 89, so sorting by code would not pass for stored order.
        // Every third subject is in group A, which leaves 8 of the 11 in B.
        for (int i = 1; i <= 11; ++i)
            f.addSubject(QString::number(100 - i), "n", "m", i % 3 ? "B" : "A");
        const QString where = group.isEmpty() ? QString() : QStringLiteral(" WHERE \"Group\" = 'B'");
        QStringList expected = f.column("SELECT Code FROM IDE" + where + " ORDER BY rowid");
        TableView v(Db::Main, "IDE");
        if (!group.isEmpty())
            v.filterByField("Group", group);

        // a row already paged past and a row not yet reached are deleted half-way
        TableView deleter(Db::Main, "IDE");
        QStringList seen;
        // Rowids given out by SQLite start at 1, so -1 lies before the first row.
        qint64 last = -1;
        int pages = 0;
        for (;;) {
            const TableView::Page page = v.fetchAfter(last, pageSize, {"Code", "Group"});
            QVERIFY(page.rows.size() <= pageSize);
            for (const QStringList& row : page.rows) {
                seen << row.at(0);
                if (!group.isEmpty())
                    QCOMPARE(row.at(1), group);
            }
            // A page can be empty. With pages of 5, ten rows are read, the eleventh is deleted,
            // and the third page has nothing; the last id must then stay as it is.
            if (!page.ids.isEmpty())
                last = page.ids.last();
            if (++pages == 2) {
                // Deleting a row already read would shift pages counted by offset and skip a row;
                // paging by last id is not affected. That row stays in expected because it was
                // seen, while the deleted last row is taken out. A second view does the deleting,
                // so the position of v is not disturbed.
                for (const QString& code : {seen.first(), expected.last()}) {
                    deleter.filterByCode(code);
                    QVERIFY(deleter.deleteCurrentRow());
                }
                expected.removeLast();
            }
            if (page.atEnd)
                break;
            // Stops the test if atEnd is never reported, which would otherwise loop for ever.
            QVERIFY(pages < 100);
        }
        // At least one page has to be read after the deletions, or the test would prove nothing
        // about them.
        QVERIFY(pages > 2);
        QCOMPARE(seen, expected);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
    }

    void viewsFindTheirRowsWithoutCounting()
    {
        DataFolderFixture f;
        for (const char* c : {"1", "2", "3"})
            f.addSubject(QString::fromLatin1(c), "a", "b", "C");
        TableView v(Db::Main, "IDE");
        v.moveLast();
        QCOMPARE(v.text("Code"), QString("3"));
        QCOMPARE(v.currentIndex(), 2);
        QVERIFY(v.deleteCurrentRow()); // the last row: the one before becomes current
        QCOMPARE(v.text("Code"), QString("2"));
        QCOMPARE(v.rowCount(), 2);
        // Refreshing makes the first row current again, which is why the next deletion removes
        // code 1 and leaves code 2 at index 0.
        v.refresh();
        QVERIFY(v.deleteCurrentRow()); // the first row: the next one becomes current
        QCOMPARE(v.text("Code"), QString("2"));
        QCOMPARE(v.currentIndex(), 0);
        QCOMPARE(v.rowCount(), 1);
        // A committed new row takes its place at the end: two rows, with the new one at index 1.
        v.addRow();
        v.setValue("Code", "4");
        QVERIFY(v.commit());
        QCOMPARE(v.rowCount(), 2);
        QCOMPARE(v.currentIndex(), 1);
        QVERIFY(v.filterByField("Group", "none"));
        QVERIFY(v.isEmpty());
        QCOMPARE(v.rowCount(), 0);
    }

    void distinctNamesComeOnceInOrderOfFirstAppearance_data()
    {
        QTest::addColumn<QVariantList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QVariantList() << QStringList();
        QTest::newRow("duplicates") << QVariantList({"مریم", "علی", "مریم", "Zed", "علی", "amir"})
                                    << QStringList({"مریم", "علی", "Zed", "amir"});
        // NULL and empty text count as one value, placed where the first of them appears: b, NULL,
        // a, "" gives b, "", a.
        QTest::newRow("null and empty read alike")
            << QVariantList({"b", QVariant(), "a", "", QVariant()}) << QStringList({"b", "", "a"});
        QTest::newRow("empty before null") << QVariantList({"", "x", QVariant()}) << QStringList({"", "x"});
        QTest::newRow("case and spaces differ")
            << QVariantList({"Ali", "ali", "ali ", "Ali"}) << QStringList({"Ali", "ali", "ali "});
        QVariantList many;
        QStringList manyExpected;
        for (int i = 0; i < 4500; ++i) { // more than the jumps allowed: the single pass answers
            // 7919 and 4500 share no factor, so the 4500 values of i give each number from 0 to
            // 4499 exactly once, in scrambled order: 0, 3419, 2338 and so on. A result sorted by
            // name would therefore fail.
            const QString n = QStringLiteral("نام%1").arg((i * 7919) % 4500);
            // Each name goes in twice, so with the closing NULL there are 9001 rows and 4501
            // distinct values.
            many << n << n;
            manyExpected << n;
        }
        many << QVariant();
        manyExpected << QString();
        QTest::newRow("mostly distinct") << many << manyExpected;
    }
    void distinctNamesComeOnceInOrderOfFirstAppearance()
    {
        QFETCH(QVariantList, names);
        QFETCH(QStringList, expected);
        DataFolderFixture f;
        // One transaction around the inserts keeps the large case quick, because without it SQLite
        // would commit each of the 9001 rows to disk separately.
        Transaction t(Db::Main);
        // The running number gives each row a code of its own, so repeated names do not meet a
        // duplicate code.
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(f.exec("INSERT INTO IDE (Code, FName) VALUES (?, ?)", {QString::number(i), names.at(i)}));
        QVERIFY(t.commit());
        QString error;
        QCOMPARE(distinctValues(Db::Main, "IDE", "FName", &error), expected);
        QVERIFY(error.isEmpty());
    }
};

// Runs the tests with a QCoreApplication and no display. The moc include below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
