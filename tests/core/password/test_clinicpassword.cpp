/*
 * Follows the clinic password through its life in the settings database: set, tried, made to wait
 * after wrong answers, removed, and unreadable. Each test opens a fresh data folder and works
 * through the password functions, going to the table directly where it plays the part of a user or
 * a broken database. Time comes from two global clocks, a wall clock in seconds and a steady one
 * in milliseconds, which init installs and the tests move by hand. The clocks carry on from one
 * test to the next, so only differences between moments count.
 */
#include "clinicpassword.h"
#include "database.h"
#include "fixture.h"
#include "serverconnection.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace darvel;
using password::Attempt;

namespace {
qint64 g_now = 1'800'000'000;
qint64 g_steadyMs = 5'000'000;

// Time passes on both clocks.
void pass(int seconds)
{
    g_now += seconds;
    g_steadyMs += seconds * 1000;
}

// Every byte of every file under the folder, with the file each came from.
QList<QPair<QString, QByteArray>> filesUnder(const QString& dir)
{
    QList<QPair<QString, QByteArray>> out;
    // Hidden files and subfolders are included, so side files of a database are searched too. A
    // file that cannot be opened is left out of the list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append({f.fileName(), f.readAll()});
    }
    return out;
}
} // namespace

class TestClinicPassword : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before each test function and each data row. The lambdas read the globals at every
        // call, so moving a global moves the time.
        password::testing::setClock([] { return g_now; });
        password::testing::setSteadyClock([] { return g_steadyMs; });
    }

    void passwordsOfAnyScriptAndLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("latin") << QStringLiteral("Clinic-2026!");
        QTest::newRow("persian letters") << QStringLiteral("رمز کلینیک ۱۴۰۵");
        QTest::newRow("spaces around and inside") << QStringLiteral("  دو  کلمه ");
        QTest::newRow("emoji") << QStringLiteral("🔒 قفل 🙂");
        QTest::newRow("one letter") << QStringLiteral("ی");
        // Its last letter differs from the rest, so the try without it, 3000 letters long, tells
        // whether the end of a long password counts.
        QTest::newRow("very long") << QString(3000, QChar(0x0645)) + QStringLiteral("x");
    }
    void passwordsOfAnyScriptAndLength()
    {
        QFETCH(QString, password);
        DataFolderFixture f;
        QVERIFY(!password::isPasswordSet());
        QString error;
        QVERIFY2(password::setPassword(password, &error), qPrintable(error));
        QVERIFY(password::isPasswordSet());
        QCOMPARE(password::tryPassword(password), Attempt::Right);
        QCOMPARE(password::tryPassword(QString()), Attempt::Wrong);
        QCOMPARE(password::tryPassword(password + QLatin1Char(' ')), Attempt::Wrong);
        // Two wrong answers and a right one: the count starts again, no wait follows.
        QCOMPARE(password::tryPassword(password), Attempt::Right);
        QCOMPARE(password::tryPassword(password.left(password.size() - 1)), Attempt::Wrong);
        // Persian text and emoji have no capitals, so toUpper may return the password itself; an
        // added x then keeps this a wrong answer.
        QCOMPARE(password::tryPassword(password.toUpper() == password ? password + "x" : password.toUpper()),
                 Attempt::Wrong);
        // Four wrong answers so far, yet never three in a row, as the right one in between cleared
        // the count.
        QCOMPARE(password::secondsToWait(), 0);
        QCOMPARE(password::tryPassword(password), Attempt::Right);
    }

    void emptyPasswordIsNeverSet()
    {
        DataFolderFixture f;
        QString error;
        QVERIFY(!password::setPassword(QString(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!password::isPasswordSet());
        // Without a password nothing is accepted as one.
        QCOMPARE(password::tryPassword(QString()), Attempt::Wrong);
    }

    void sameLettersInAnotherEncodedFormAreTheSamePassword()
    {
        DataFolderFixture f;
        QVERIFY(password::setPassword(QStringLiteral("لا"), nullptr));
        // One character against the two letters lam and alef. They match only if both are brought
        // to a common compatibility form before hashing.
        QCOMPARE(password::tryPassword(QString(QChar(0xFEFB))), Attempt::Right); // the lam-alef ligature
    }

    void threeWrongAnswersMakeItWait()
    {
        DataFolderFixture f;
        QVERIFY(password::setPassword(QStringLiteral("درست"), nullptr));
        for (int i = 0; i < 3; ++i) {
            // Checked ahead of each try: the wait starts with the third wrong answer, not earlier.
            QCOMPARE(password::secondsToWait(), 0);
            QCOMPARE(password::tryPassword(QStringLiteral("غلط")), Attempt::Wrong);
        }
        QCOMPARE(password::secondsToWait(), 30);
        // While it waits, even the right password is not looked at.
        QCOMPARE(password::tryPassword(QStringLiteral("درست")), Attempt::Waiting);
        pass(29);
        // 30 - 29 = 1. The try made while waiting neither counted nor started the time again.
        QCOMPARE(password::secondsToWait(), 1);
        QCOMPARE(password::tryPassword(QStringLiteral("درست")), Attempt::Waiting);

        // Ending the program does not shorten the wait.
        store::closeAll();
        QVERIFY(f.open());
        // Reopening the databases and installing the steady clock anew stand in for a new start of
        // the program.
        password::testing::setSteadyClock([] { return g_steadyMs; });
        QCOMPARE(password::secondsToWait(), 1);

        pass(1);
        QCOMPARE(password::tryPassword(QStringLiteral("درست")), Attempt::Right);
        // A clock put back never makes a wait longer than thirty seconds.
        for (int i = 0; i < 3; ++i)
            password::tryPassword(QString());
        g_now -= 3600;
        // By the wall clock alone 3630 seconds would be left. The steady clock then ends the wait
        // while the wall clock stands still.
        QCOMPARE(password::secondsToWait(), 30);
        g_steadyMs += 30'000;
        QCOMPARE(password::secondsToWait(), 0);
    }

    void theClockPutForwardDoesNotShortenTheWait_data()
    {
        QTest::addColumn<bool>("restarted"); // the wait was left by an earlier start of the program
        QTest::addColumn<qint64>("forward");
        QTest::newRow("a minute forward") << false << qint64(60);
        QTest::newRow("a year forward") << false << qint64(365 * 86400);
        QTest::newRow("a minute forward, after a restart") << true << qint64(60);
    }
    void theClockPutForwardDoesNotShortenTheWait()
    {
        QFETCH(bool, restarted);
        QFETCH(qint64, forward);
        DataFolderFixture f;
        QVERIFY(password::setPassword(QStringLiteral("درست"), nullptr));
        for (int i = 0; i < 3; ++i)
            password::tryPassword(QStringLiteral("غلط"));
        pass(10);
        if (restarted) {
            store::closeAll();
            QVERIFY(f.open());
            password::testing::setSteadyClock([] { return g_steadyMs; });
        }
        // The started program looks at the wait when it asks for the password.
        QCOMPARE(password::secondsToWait(), 20);
        // Comes after the wait was read as 20. The jump of at least 60 seconds exceeds what is
        // left, yet must take nothing off it.
        g_now += forward;
        QCOMPARE(password::secondsToWait(), 20);
        QCOMPARE(password::tryPassword(QStringLiteral("درست")), Attempt::Waiting);
        g_steadyMs += 19'500;
        // 20000 - 19500 leaves 500 ms, which is rounded up to one second; the wait ends only when
        // nothing is left.
        QCOMPARE(password::secondsToWait(), 1);
        g_steadyMs += 500;
        QCOMPARE(password::tryPassword(QStringLiteral("درست")), Attempt::Right);
    }

    void onlyTheHashIsStored()
    {
        DataFolderFixture f;
        f.addSubject("1");
        const QString password = QStringLiteral("راز 🔑 secret");
        QVERIFY(password::setPassword(password, nullptr));
        password::tryPassword(password);
        password::tryPassword(password + QStringLiteral("x"));
        const QString hash = f.scalar("SELECT Hash FROM Password", {}, store::Db::Flags).toString();
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(password::verifyHash(hash, password));
        store::closeAll();

        // The password as UTF-8 and as the two-byte units Qt holds in memory, and two of its words
        // alone, which also catches a part of it stored.
        const QList<QByteArray> forms = {
            password.toUtf8(), QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2),
            QStringLiteral("secret").toUtf8(), QStringLiteral("راز").toUtf8()};
        const auto files = filesUnder(f.path());
        // Without files the loops below would pass having compared nothing.
        QVERIFY(files.size() >= 3);
        for (const auto& file : files)
            for (const QByteArray& form : forms)
                QVERIFY2(!file.second.contains(form), qPrintable(file.first));
        QVERIFY(!QFile::exists(f.file("darvel.ini")));
    }

    void aForgottenPasswordIsRemovedWithTheRecordsIntact_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("row deleted by hand") << "delete";
        QTest::newRow("hash emptied by hand") << "empty";
        QTest::newRow("removed in the program") << "remove";
    }
    void aForgottenPasswordIsRemovedWithTheRecordsIntact()
    {
        QFETCH(QString, how);
        DataFolderFixture f;
        f.addSubject("7", "مریم", "کاظمی", "B", {"3", "2"});
        QVERIFY(password::setPassword(QStringLiteral("فراموش شده"), nullptr));
        QVERIFY(password::setIdleMinutes(5, nullptr));
        if (how == "delete")
            QVERIFY(f.exec("DELETE FROM Password", {}, store::Db::Flags));
        else if (how == "empty")
            QVERIFY(f.exec("UPDATE Password SET Hash = ''", {}, store::Db::Flags));
        else
            QVERIFY(password::removePassword(nullptr));
        // In two of the rows the table was changed past the password code, so the answer has to
        // come from the database and not from memory.
        QVERIFY(!password::isPasswordSet());
        // The idle minutes share the row with the hash: deleting the row loses them, emptying or
        // removing the hash keeps the 5.
        QCOMPARE(password::idleMinutes(), how == "delete" ? password::defaultIdleMinutes : 5);
        QCOMPARE(f.scalar("SELECT FName FROM IDE WHERE Code = ?", {"7"}).toString(), QString("مریم"));
        QCOMPARE(f.scalar("SELECT \"2\" FROM Answer WHERE Code = ?", {"7"}).toString(), QString("2"));
    }

    void idleMinutesDefaultToTen()
    {
        DataFolderFixture f;
        QCOMPARE(password::idleMinutes(), 10);
        QVERIFY(password::setIdleMinutes(0, nullptr));
        QCOMPARE(password::idleMinutes(), 0);
        // Writing the hash must not reset a 0 chosen earlier, which is a setting of its own and
        // not a missing value.
        QVERIFY(password::setPassword(QStringLiteral("x"), nullptr));
        QCOMPARE(password::idleMinutes(), 0);
    }

    // The settings database that refuses to count a wrong try, or cannot be read at all, is
    // told: a password that cannot be read is still asked for, and never put over.
    void failuresOfTheSettingsDatabaseAreTold()
    {
        DataFolderFixture f;
        QString error;
        QVERIFY2(password::setPassword("رمز", &error), qPrintable(error));
        QStringList told;
        store::setServerTroubleHandler([&](const QString& text) { told << text; });
        // Refuses inserts into the table with the text SQLite gives for a full disk, so the
        // failing write can be tested without filling one.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON Password BEGIN SELECT RAISE(ABORT, 'database or disk "
                       "is full'); END",
                       {}, store::Db::Flags));
        QCOMPARE(password::tryPassword("نه"), Attempt::Wrong);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("نوشته نشد") && told.first().contains("دیسک پر است"), qPrintable(told.first()));
        QVERIFY(password::isPasswordSet()); // the refused write changed nothing
        QVERIFY(!password::setIdleMinutes(5, &error));
        QVERIFY2(error.contains("دیسک پر است"), qPrintable(error));
        QVERIFY(f.exec("DROP TRIGGER refuse", {}, store::Db::Flags));

        told.clear();
        QVERIFY(f.exec("ALTER TABLE Password RENAME TO Kept", {}, store::Db::Flags));
        // A failed read counts as a password being set; otherwise an unreadable table would look
        // like no password at all.
        QVERIFY(password::isPasswordSet());
        QCOMPARE(password::tryPassword("رمز"), Attempt::Wrong);
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.first().contains("no such table"), qPrintable(told.first()));
        QVERIFY(!password::removePassword(&error));
        QVERIFY(!password::setPassword("دیگر", &error));
        QVERIFY(f.exec("ALTER TABLE Kept RENAME TO Password", {}, store::Db::Flags));
        // The right password works again, so neither failed call above changed the row.
        QCOMPARE(password::tryPassword("رمز"), Attempt::Right);
        // The handler refers to the local told, so it is taken out before that list ends.
        store::setServerTroubleHandler({});
    }
};

QTEST_GUILESS_MAIN(TestClinicPassword)
#include "test_clinicpassword.moc"
