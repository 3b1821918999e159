/*
 * Drives the backup window as a user would, typing into its boxes and clicking its buttons, and
 * then checks the files on disk and the messages shown. backUp() and restore() each make a window,
 * use it and delete it, so no typed text passes from one step to the next. Questions the window
 * asks take their answers from a queue that has to be filled before the click. One data-driven
 * test damages an encrypted file or gives a bad answer and expects the database to keep its bytes.
 */
#include "backupwindowhelpers.h"
#include "encryptedbackup.h"
#include "fixture.h"
#include "frmbackup.h"
#include "ui.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace darvel;
using backup::Frmbackup;
using namespace backuptest;

namespace {

const QString password = QStringLiteral("رمز نسخه‌ی پشتیبان ۲");

// Makes a backup through the window, with the password typed twice as given.
void backUp(const QString& path, const QString& first, const QString& repeat)
{
    auto* w = new Frmbackup;
    w->show();
    box(w, "Text1")->setText(path);
    box(w, "Text5")->setText(first);
    box(w, "Text6")->setText(repeat);
    click(w, "VisualButtonEx2");
    delete w;
}

// Clears the record of messages first, so the returned list holds just those of this restore. The
// answers are used in order: {true, password} agrees to the restore and then fills the password
// box.
QStringList restore(const QString& path, const QVariantList& answers)
{
    shell::testing::clear();
    for (const QVariant& a : answers)
        shell::testing::queueAnswer(a);
    auto* w = new Frmbackup;
    w->show();
    box(w, "Text2")->setText(path);
    click(w, "VisualButtonEx3");
    // Deleting the window here relies on click() having run the whole restore before it returned.
    delete w;
    return shell::testing::shownTexts();
}

} // namespace

class TestBackupPassword : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAllWindows(); }

    void withoutAPasswordTheBackupIsTheDatabase()
    {
        DataFolderFixture f;
        f.addSubject("1", "مریم");
        backUp(f.file("plain.mdbB"), QString(), QString());
        QCOMPARE(read(f.file("plain.mdbB")), read(databaseFile(f)));
        QCOMPARE(shell::testing::shownTexts(), QStringList{"نسخه پشتيبان تهيه گرديد"});
    }

    void aBackupWithAPasswordRestores()
    {
        DataFolderFixture f;
        f.addSubject("1", "مریم", "کاظمی");
        backUp(f.file("locked.mdbB"), password, password);
        QCOMPARE(shell::testing::shownTexts(), QStringList{"نسخه پشتيبان تهيه گرديد"});
        const QByteArray sealed = read(f.file("locked.mdbB"));
        // The file opens with an eight-byte marker of its own; neither the database header nor a
        // stored name may be readable behind it.
        QVERIFY(sealed.startsWith("DARVELEB"));
        QVERIFY(!sealed.contains("SQLite format 3"));
        QVERIFY(!sealed.contains(QStringLiteral("مریم").toUtf8()));

        // Another subject takes the place of the first, so finding the first name again later
        // proves that the restore brought it back.
        f.exec("DELETE FROM IDE");
        f.addSubject("2", "سارا");
        const QStringList shown = restore(f.file("locked.mdbB"), {true, password});
        QCOMPARE(shown, (QStringList{"آيا ميخواهيد اطلاعات را بازيابي کنيد؟",
                                     "این فایل پشتیبان رمز دارد. رمز آن را وارد کنید:", "بازيابي اطلاعات انجام شد"}));
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        QVERIFY(f.open());
        QCOMPARE(f.column("SELECT FName FROM IDE"), QStringList{"مریم"});
        // The decrypted copy does not stay behind, and the password is in no file.
        QDirIterator it(f.path(), {"restore-*"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!it.hasNext());
        // The search goes through hidden files and subfolders too, and looks for the password in
        // its UTF-8 bytes.
        QDirIterator all(f.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString file = all.next();
            QVERIFY2(!read(file).contains(password.toUtf8()), qPrintable(file));
        }
    }

    void aRepeatThatDiffersWritesNothing()
    {
        DataFolderFixture f;
        // The repeat differs by one trailing space, so a comparison that trimmed its input would
        // let it pass.
        backUp(f.file("b.mdbB"), password, password + " ");
        QVERIFY(!QFile::exists(f.file("b.mdbB")));
        QCOMPARE(shell::testing::shownTexts(), QStringList{"رمز فایل پشتیبان و تکرار آن یکسان نیستند."});
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void refusedEncryptedBackupsLeaveTheDatabase_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariant>("given"); // the answer to the password box; invalid = Cancel
        QTest::addColumn<QString>("said");
        const QString wrong =
            QStringLiteral("رمز فایل پشتیبان نادرست است یا فایل آسیب دیده است.\nاطلاعات برنامه تغییری نکرد.");
        QTest::newRow("wrong password") << "" << QVariant(QStringLiteral("رمز")) << wrong;
        QTest::newRow("empty password") << "" << QVariant(QString("")) << wrong;
        QTest::newRow("password box cancelled") << "" << QVariant() << "عدم موفقيت در بازيابي اطلاعات ";
        QTest::newRow("a flipped byte") << "flip" << QVariant(password) << wrong;
        // A database of one chunk: cut short, it no more opens than under a wrong password.
        QTest::newRow("a truncated file") << "cut" << QVariant(password) << wrong;
        QTest::newRow("another format version")
            << "version" << QVariant(password)
            << "این فایل پشتیبان با نسخه‌ی دیگری از دارول ساخته شده و خوانده نمی‌شود.\nاطلاعات برنامه تغییری نکرد.";
    }
    void refusedEncryptedBackupsLeaveTheDatabase()
    {
        QFETCH(QString, change);
        QFETCH(QVariant, given);
        QFETCH(QString, said);
        DataFolderFixture f;
        f.addSubject("1", "مریم");
        const QString file = f.file("b.mdbB");
        QString error;
        QVERIFY(
            datacopy::encryptDataFile(databaseFile(f), file, password, {}, &error, datacopy::KeyCost::interactive()));
        QByteArray sealed = read(file);
        // The flip turns the lowest bit of the middle byte, the cut takes the last five bytes, and
        // the version change sets index 8, the byte right after the eight characters of DARVELEB.
        // An empty change writes the file back as it was.
        if (change == "flip")
            sealed[sealed.size() / 2] = char(sealed.at(sealed.size() / 2) ^ 1);
        else if (change == "cut")
            sealed.chop(5);
        else if (change == "version")
            sealed[8] = 2;
        write(file, sealed);
        // Added after the backup was made, so the database differs from it and a restore that went
        // through would change the bytes compared below.
        f.addSubject("2", "سارا");
        const QByteArray before = read(databaseFile(f));

        const QStringList shown = restore(file, {true, given});
        QCOMPARE(shown.last(), said);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QCOMPARE(read(databaseFile(f)), before);
        QVERIFY(!QFile::exists(databaseFile(f) + ".before-restore"));
        QDirIterator it(f.path(), {"restore-*"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!it.hasNext());
        // The window still works with the database.
        QCOMPARE(f.column("SELECT FName FROM IDE ORDER BY Code"), (QStringList{"مریم", "سارا"}));
    }
};

QTEST_MAIN(TestBackupPassword)
#include "test_backuppassword.moc"
