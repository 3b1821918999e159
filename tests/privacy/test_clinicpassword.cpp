/*
 * Checks how the clinic password is set, tried, stored and removed, along with the idle minutes
 * kept beside it. Each test works in its own data folder, while the clock is a shared number that
 * tests move by hand, so a wait of thirty seconds passes without sleeping. Some tests close the
 * databases midway, either to reopen them as a new start of the program would or to search the
 * files on disk.
 */
#include "clinicpassword.h"
#include "database.h"
#include "fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace darvel;
using privacy::Attempt;

namespace {
// Time in seconds, shared by all tests and not set back between them, so a test may rely only on
// differences.
qint64 g_now = 1'800'000'000;

// Every byte of every file under the folder, with the file each came from.
QList<QPair<QString, QByteArray>> filesUnder(const QString& dir)
{
    QList<QPair<QString, QByteArray>> out;
    // Hidden files and subfolders are included, so side files left by a database are searched too.
    // A file that cannot be opened is skipped silently.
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
        // The lambda reads g_now at each call, so later changes to it take effect without setting
        // the clock again.
        privacy::testing::setClock([] { return g_now; });
    }

    void passwordsOfAnyScriptAndLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("latin") << QStringLiteral("Clinic-2026!");
        QTest::newRow("persian letters") << QStringLiteral("رمز کلینیک ۱۴۰۵");
        // Outer spaces are part of the password and must not be trimmed.
        QTest::newRow("spaces around and inside") << QStringLiteral("  دو  کلمه ");
        QTest::newRow("emoji") << QStringLiteral("🔒 قفل 🙂");
        QTest::newRow("one letter") << QStringLiteral("ی");
        // 3001 characters, where only the last one differs from the shortened try below; a check
        // that cut long input at 3000 would accept both.
        QTest::newRow("very long") << QString(3000, QChar(0x0645)) + QStringLiteral("x");
    }
    void passwordsOfAnyScriptAndLength()
    {
        QFETCH(QString, password);
        DataFolderFixture f;
        QVERIFY(!privacy::isPasswordSet());
        QString error;
        QVERIFY2(privacy::setPassword(password, &error), qPrintable(error));
        QVERIFY(privacy::isPasswordSet());
        QCOMPARE(privacy::tryPassword(password), Attempt::Right);
        QCOMPARE(privacy::tryPassword(QString()), Attempt::Wrong);
        QCOMPARE(privacy::tryPassword(password + QLatin1Char(' ')), Attempt::Wrong);
        // Two wrong answers and a right one: the count starts again, no wait follows.
        QCOMPARE(privacy::tryPassword(password), Attempt::Right);
        // For the one-letter password this tries an empty string. Had the right answer not cleared
        // the count, this would be the third wrong one and the next try would return Waiting.
        QCOMPARE(privacy::tryPassword(password.left(password.size() - 1)), Attempt::Wrong);
        // Upper case changes only text that has case. Persian and emoji passwords stay the same,
        // so an x is added to make them wrong.
        QCOMPARE(privacy::tryPassword(password.toUpper() == password ? password + "x" : password.toUpper()),
                 Attempt::Wrong);
        QCOMPARE(privacy::secondsToWait(), 0);
        QCOMPARE(privacy::tryPassword(password), Attempt::Right);
    }

    void emptyPasswordIsNeverSet()
    {
        DataFolderFixture f;
        QString error;
        QVERIFY(!privacy::setPassword(QString(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!privacy::isPasswordSet());
        // Without a password nothing is accepted as one.
        QCOMPARE(privacy::tryPassword(QString()), Attempt::Wrong);
    }

    void sameLettersInAnotherEncodedFormAreTheSamePassword()
    {
        DataFolderFixture f;
        // Lam and alef as two letters. The ligature U+FEFB turns into these two only under
        // compatibility normalisation; canonical forms such as NFC keep it apart.
        QVERIFY(privacy::setPassword(QStringLiteral("لا"), nullptr));
        QCOMPARE(privacy::tryPassword(QString(QChar(0xFEFB))), Attempt::Right); // the lam-alef ligature
    }

    void threeWrongAnswersMakeItWait()
    {
        DataFolderFixture f;
        QVERIFY(privacy::setPassword(QStringLiteral("درست"), nullptr));
        // The wait is read before each try, which shows that one or two wrong answers do not start
        // it.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(privacy::secondsToWait(), 0);
            QCOMPARE(privacy::tryPassword(QStringLiteral("غلط")), Attempt::Wrong);
        }
        QCOMPARE(privacy::secondsToWait(), 30);
        // While it waits, even the right password is not looked at.
        QCOMPARE(privacy::tryPassword(QStringLiteral("درست")), Attempt::Waiting);
        g_now += 29;
        QCOMPARE(privacy::secondsToWait(), 1);
        QCOMPARE(privacy::tryPassword(QStringLiteral("درست")), Attempt::Waiting);

        // Ending the program does not shorten the wait.
        store::closeAll();
        QVERIFY(f.open());
        QCOMPARE(privacy::secondsToWait(), 1);

        // 29 + 1 makes the full 30 seconds, and the password is accepted at exactly that moment.
        // This right answer also clears the count, so three new wrong ones are needed below.
        g_now += 1;
        QCOMPARE(privacy::tryPassword(QStringLiteral("درست")), Attempt::Right);
        // A clock put back never makes a wait longer than thirty seconds.
        for (int i = 0; i < 3; ++i)
            privacy::tryPassword(QString());
        // Simply subtracting the new time from the end of the wait would give 30 + 3600 = 3630
        // seconds.
        g_now -= 3600;
        QCOMPARE(privacy::secondsToWait(), 30);
    }

    void onlyTheHashIsStored()
    {
        DataFolderFixture f;
        f.addSubject("1");
        const QString password = QStringLiteral("راز 🔑 secret");
        QVERIFY(privacy::setPassword(password, nullptr));
        // One right and one wrong try come before the search, so anything they write is covered as
        // well.
        privacy::tryPassword(password);
        privacy::tryPassword(password + QStringLiteral("x"));
        const QString hash = f.scalar("SELECT Hash FROM Password", {}, store::Db::Flags).toString();
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(privacy::verifyHash(hash, password));
        // Closes the databases so that the search sees their finished files.
        store::closeAll();

        // The password is searched for as UTF-8, as UTF-16 in memory order and by its single
        // words. size() counts 16-bit units, so doubling it gives the bytes even for the emoji,
        // which takes two units.
        const QList<QByteArray> forms = {
            password.toUtf8(), QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2),
            QStringLiteral("secret").toUtf8(), QStringLiteral("راز").toUtf8()};
        const auto files = filesUnder(f.path());
        // With no files found, the loops below would pass without checking anything.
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
        QVERIFY(privacy::setPassword(QStringLiteral("فراموش شده"), nullptr));
        // Five differs from the default of ten, so a lost setting shows.
        QVERIFY(privacy::setIdleMinutes(5, nullptr));
        if (how == "delete")
            QVERIFY(f.exec("DELETE FROM Password", {}, store::Db::Flags));
        else if (how == "empty")
            QVERIFY(f.exec("UPDATE Password SET Hash = ''", {}, store::Db::Flags));
        else
            QVERIFY(privacy::removePassword(nullptr));
        QVERIFY(!privacy::isPasswordSet());
        // The minutes share a row with the hash: deleting the row brings back the default, while
        // emptying the hash or removing the password in the program keeps the 5.
        QCOMPARE(privacy::idleMinutes(), how == "delete" ? privacy::defaultIdleMinutes : 5);
        QCOMPARE(f.scalar("SELECT FName FROM IDE WHERE Code = ?", {"7"}).toString(), QString("مریم"));
        // The column name is a digit and needs the quotes. A bare 2 would be the number itself,
        // and the check would pass whatever the record held.
        QCOMPARE(f.scalar("SELECT \"2\" FROM Answer WHERE Code = ?", {"7"}).toString(), QString("2"));
    }

    void idleMinutesDefaultToTen()
    {
        DataFolderFixture f;
        QCOMPARE(privacy::idleMinutes(), 10);
        // Zero is a value of its own and must not be taken for a missing setting, which would give
        // ten.
        QVERIFY(privacy::setIdleMinutes(0, nullptr));
        QCOMPARE(privacy::idleMinutes(), 0);
        // Setting a password afterwards must leave the stored minutes alone.
        QVERIFY(privacy::setPassword(QStringLiteral("x"), nullptr));
        QCOMPARE(privacy::idleMinutes(), 0);
    }
};

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestClinicPassword)
#include "test_clinicpassword.moc"
