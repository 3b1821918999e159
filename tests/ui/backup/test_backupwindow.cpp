/*
 * Drives the backup window through its widgets, looked up by object name, and judges the result by
 * the bytes left on disk as well as by the messages shown. Each test works in a DataFolderFixture
 * of its own, queues the answers its dialogs are to get, opens the window and clicks. Answers go
 * into the queue before the click that raises the dialog, because the click returns with the whole
 * copy or restore finished. Ending the program is counted instead of carried out, so a test can
 * tell a finished job (1 call) from a refused one (0 calls).
 */
#include "backupwindowhelpers.h"
#include "darvelapp.h"
#include "database.h"
#include "exitpro.h"
#include "fixture.h"
#include "frm1.h"
#include "frmbackup.h"
#include "hoverbutton.h"
#include "persian.h"
#include "solar.h"
#include "ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace darvel;
using backup::Frmbackup;
using namespace backuptest;

namespace {

} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every data row, also when a check failed and left the function
    // early, so a window left open does not reach the next row.
    void cleanup() { closeAllWindows(); }

    void loadShowsDateClockAndHelp()
    {
        DataFolderFixture f;
        // The theme number is stored before the window opens, since the skin is checked straight
        // after loading: '9' has to give Paper.skn.
        f.exec("UPDATE Theme SET TH = '9'");
        auto* w = openWindow();
        QCOMPARE(w->windowTitle(), QString("Back up ...  Reastor"));
        QCOMPARE(w->pos(), QPoint(156, 51));
        QCOMPARE(w->property("skin").toString(), QString("Paper.skn"));
        const QString today = calendar::SolarDate(QDateTime::currentDateTime(), 4);
        QCOMPARE(w->findChild<QLabel*>("Label1")->text(), base::displayDigits(today));
        QCOMPARE(w->findChild<QLabel*>("Label3")->text(), today);
        // shown in Persian digits, the file name in ASCII digits
        const QString clock = base::asciiDigits(w->findChild<QLabel*>("Label2")->text());
        // The clock is taken from the label and not computed here, so a minute that passes
        // meanwhile cannot fail the test. Turning the ASCII digits back must give the label's own
        // text.
        QCOMPARE(w->findChild<QLabel*>("Label2")->text(), base::displayDigits(clock));
        // The hour has no leading zero and the minutes have two digits: 9.05 and 23.59 match,
        // 09.05 and 24.00 do not.
        QVERIFY(QRegularExpression("^([0-9]|1[0-9]|2[0-3])\\.[0-5][0-9]$").match(clock).hasMatch());
        QCOMPARE(w->defaultName(), "در تاريخ" + today + " ساعت)" + clock + ").mdbB");
        QCOMPARE(w->findChild<QPushButton*>("VisualButtonEx2")->text(), QString("BACKUP"));
        QCOMPARE(w->findChild<QPushButton*>("VisualButtonEx3")->text(), QString("REASTOR"));

        // The marker text can disappear only if the window itself rewrites the label, which shows
        // that the clock keeps running after loading.
        w->findChild<QLabel*>("Label2")->setText("x");
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QLabel*>("Label2")->text() != "x", 2500);

        QFrame* help = w->findChild<QFrame*>("Frame1");
        QVERIFY(!help->isVisible());
        click(w, "Command3");
        QVERIFY(help->isVisible());
        click(w, "Command2");
        QVERIFY(!help->isVisible());
        QVERIFY(QDir(f.path()).entryList().contains("DBDarvel"));
        QVERIFY(!QDir(f.path()).exists("Back")); // the window creates nothing
    }

    void dialogsStartInTheBackupFolder()
    {
        DataFolderFixture f;
        // The folder has to be made here because opening the window does not create it.
        QDir(f.path()).mkdir("Back");
        auto* w = openWindow();
        // With no answer queued the dialog counts as cancelled, and the path box must stay as it
        // was, here empty.
        click(w, "b1"); // cancelled
        QCOMPARE(box(w, "Text1")->text(), QString());
        auto save = lastShown();
        QCOMPARE(save.kind, QString("save"));
        // The recorded text is the starting path, a bar, then the file filter. Saving starts with
        // the default name already filled in; opening, checked below, starts with the folder
        // alone.
        QCOMPARE(save.text, QDir(f.file("Back")).filePath(w->defaultName()) + "|Database Backup |*.mdbB");

        shell::testing::queueAnswer(f.file("Back/chosen.mdbB"));
        click(w, "b1");
        // The box may hold the path with the platform's own separators, so they are turned into
        // slashes before comparing.
        QCOMPARE(QDir::fromNativeSeparators(box(w, "Text1")->text()), f.file("Back/chosen.mdbB"));

        shell::testing::queueAnswer(f.file("Back/old.mdbB"));
        click(w, "b2");
        auto open = lastShown();
        QCOMPARE(open.kind, QString("open"));
        QCOMPARE(open.text, f.file("Back") + "|Database Backup |*.mdbB");
        QCOMPARE(QDir::fromNativeSeparators(box(w, "Text2")->text()), f.file("Back/old.mdbB"));
    }

    void backup_data()
    {
        QTest::addColumn<QByteArray>("existing"); // "<none>" when no file is there
        // An invalid QVariant means that no question is expected, so nothing is queued; false and
        // true stand for No and Yes.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("new file") << QByteArray("<none>") << QVariant() << true;
        QTest::newRow("existing, No") << QByteArray("earlier backup") << QVariant(false) << false;
        QTest::newRow("existing, Yes") << QByteArray("earlier") << QVariant(true) << true;
        // If the copy merely wrote over the start of a longer file, a tail of z bytes would remain
        // and the comparison with the database would fail.
        QTest::newRow("existing and longer, Yes") << QByteArray(300000, 'z') << QVariant(true) << true;
    }
    void backup()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QVariant, answer);
        QFETCH(bool, replaced);
        DataFolderFixture f;
        f.addSubject("7");
        const QString target = f.file("typed by hand.mdbB");
        if (existing != "<none>")
            write(target, existing);
        if (answer.isValid())
            shell::testing::queueAnswer(answer);
        auto* w = openWindow();
        box(w, "Text1")->setText(target);
        click(w, "VisualButtonEx2");
        const auto shown = shell::testing::shown();
        if (existing != "<none>") {
            // The question must come first and the outcome last, which is why both ends of the
            // list are checked.
            QCOMPARE(shown.first().kind, QString("question"));
            QCOMPARE(shown.first().text,
                     QString("فايل پشتيباني با اين نام قبلا ايجاد شده آيا ميخواهيد اين فايل را جايگزين کنيد؟"));
            QCOMPARE(shown.first().title, shell::programTitle());
        }
        if (replaced) {
            QCOMPARE(read(target), read(databaseFile(f)));
            QCOMPARE(shown.last().text, QString("نسخه پشتيبان تهيه گرديد"));
            QCOMPARE(shown.last().icon, shell::Icon::None);
            // A finished backup ends the program, while a refused replacement leaves it running
            // with the old file untouched.
            QCOMPARE(shell::testing::endProgramCalls(), 1);
        } else {
            QCOMPARE(read(target), existing);
            QCOMPARE(shown.last().text, QString("عدم موفقيت در تهيه نسخه پشتيبان"));
            QCOMPARE(shown.last().icon, shell::Icon::Information);
            QCOMPARE(shell::testing::endProgramCalls(), 0);
        }
        // filter() looks for the text anywhere in a name, so a temporary copy left beside the
        // target, such as one with a suffix after .mdbB, would make this 2. The database lies in a
        // subfolder and is not counted.
        QCOMPARE(QDir(f.path()).entryList(QDir::Files).filter("mdbB").size(), 1);
    }

    void emptyPaths_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("backup") << "VisualButtonEx2" << "لطفا مسير تهيه نسخه پشتيبان را وارد کنيد";
        QTest::newRow("restore") << "VisualButtonEx3" << "لطفا مسير فايل مربوطه را وارد کنيد";
        // clang-format on
    }
    void emptyPaths()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        DataFolderFixture f;
        const QByteArray before = read(databaseFile(f));
        auto* w = openWindow();
        click(w, qPrintable(command));
        // Exactly one message: the missing path is reported before any question about replacing or
        // restoring is asked.
        QCOMPARE(shell::testing::shown().size(), 1);
        QCOMPARE(lastShown().text, text);
        QCOMPARE(lastShown().title, QString("خطا"));
        QCOMPARE(lastShown().icon, shell::Icon::Warning);
        QCOMPARE(read(databaseFile(f)), before);
        QCOMPARE(QDir(f.path()).entryList(QDir::Files).size(), 2); // DABSH.skn and sample.mdb
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void backupThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder that does not exist") << "no/such/folder/x.mdbB";
        // On Linux this device can be opened, but each write to it fails with "no space left", so
        // the failure comes during the copy and not at opening.
        QTest::newRow("full disk") << "/dev/full";
    }
    void backupThatCannotBeWritten()
    {
        QFETCH(QString, target);
        if (target.startsWith('/') && !QFile::exists(target))
            QSKIP("no /dev/full here");
        DataFolderFixture f;
        const QByteArray before = read(databaseFile(f));
        // A target with a leading slash is used as it stands; the other one is placed inside the
        // fixture's folder.
        const QString path = target.startsWith('/') ? target : f.file(target);
        // The device already exists, so the replace question comes up and needs a Yes to get as
        // far as writing. The path in the missing folder raises no question.
        if (QFile::exists(path))
            shell::testing::queueAnswer(true);
        auto* w = openWindow();
        box(w, "Text1")->setText(path);
        click(w, "VisualButtonEx2");
        QVERIFY(lastShown().text.startsWith(copyFailed));
        // Longer than the fixed opening words means that a reason follows them.
        QVERIFY(lastShown().text.size() > copyFailed.size());
        QCOMPARE(lastShown().icon, shell::Icon::Error);
        QCOMPARE(lastShown().title, shell::programTitle());
        QCOMPARE(read(databaseFile(f)), before);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QVERIFY(w->isVisible());
    }

    void restoreBringsBackTheBackedUpData()
    {
        DataFolderFixture f;
        f.addSubject("1", "مریم");
        auto* w = openWindow();
        box(w, "Text1")->setText(f.file("saved.mdbB"));
        click(w, "VisualButtonEx2");
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        // The test deletes the first window itself, so the restore below runs in a newly opened
        // one.
        delete w;

        // Later the data changed; the restore puts back what was saved.
        f.exec("DELETE FROM IDE");
        f.addSubject("2", "سارا");
        // Taken after the change and before the restore: these are the bytes the kept copy must
        // hold.
        const QByteArray changed = read(databaseFile(f));
        // Drops the messages and the count from the backup; otherwise the list and the single end
        // call checked below would include them.
        shell::testing::clear();
        shell::testing::queueAnswer(true);
        w = openWindow();
        box(w, "Text2")->setText(f.file("saved.mdbB"));
        click(w, "VisualButtonEx3");
        QCOMPARE(shell::testing::shownTexts(),
                 (QStringList{"آيا ميخواهيد اطلاعات را بازيابي کنيد؟", "بازيابي اطلاعات انجام شد"}));
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        QCOMPARE(read(databaseFile(f)), read(f.file("saved.mdbB")));
        QCOMPARE(read(databaseFile(f) + ".before-restore"), changed);

        QVERIFY(f.open());
        // The saved file held مریم, who was then deleted and replaced by سارا. Finding مریم alone
        // shows that the restore replaces the records and does not merge them.
        QCOMPARE(f.column("SELECT FName FROM IDE"), QStringList{"مریم"});
    }

    void restoreAnsweredNo()
    {
        DataFolderFixture f;
        auto* w = openWindow();
        QFile::copy(databaseFile(f), f.file("b.mdbB"));
        const QByteArray before = read(databaseFile(f));
        box(w, "Text2")->setText(f.file("b.mdbB"));
        // No answer is queued, so the confirmation counts as No.
        click(w, "VisualButtonEx3");
        QCOMPARE(lastShown().text, QString("عدم موفقيت در بازيابي اطلاعات "));
        QCOMPARE(read(databaseFile(f)), before);
        // The current database is set aside only once the restore goes ahead, so a No leaves no
        // extra file behind.
        QVERIFY(!QFile::exists(databaseFile(f) + ".before-restore"));
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void refusedRestoreFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("0 bytes") << "empty";
        QTest::newRow("text") << "text";
        QTest::newRow("Jet 4.0") << "jet";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("our settings file") << "flags";
    }
    void refusedRestoreFiles()
    {
        QFETCH(QString, kind);
        DataFolderFixture f;
        // One transaction around the 60 inserts saves a commit for each row and gives the file
        // content that the cut and the damage below can hit.
        f.exec("BEGIN");
        for (int i = 0; i < 60; ++i)
            f.addSubject(QString::number(i));
        f.exec("COMMIT");
        const QByteArray before = read(databaseFile(f));
        const QString source = f.file("candidate.mdbB");
        if (kind == "empty") {
            write(source, {});
        } else if (kind == "text") {
            write(source, "subjects: 1, 2, 3\n");
        } else if (kind == "jet") {
            QByteArray jet(4096, '\0');
            // The text replaces 15 bytes with 15 bytes, so the file stays 4096 bytes long. An
            // Access file of the Jet format carries this mark at offset 4.
            jet.replace(4, 15, "Standard Jet DB");
            write(source, jet);
        } else if (kind == "truncated") {
            // The first half keeps the SQLite header, so looking at the start of the file is not
            // enough to refuse it.
            write(source, before.left(before.size() / 2));
        } else if (kind == "damaged") {
            // The loop starts at 4096, so page 1 with the SQLite header stays whole and the file
            // still looks like a database. Twelve bytes cover the longest b-tree page header.
            QByteArray damaged = before;
            // Every page after the first loses its page header.
            for (int page = 4096; page < damaged.size(); page += 4096)
                for (int i = page; i < page + 12; ++i)
                    damaged[i] = char(0xA5);
            write(source, damaged);
        } else if (kind == "foreign") {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(source);
            QVERIFY(other.open());
            // The table has a name the program uses but a single column, so a matching table name
            // must not be enough.
            QSqlQuery(other).exec("CREATE TABLE IDE (Code TEXT)");
            other.close();
            // Qt wants no QSqlDatabase object to hold the connection when it is removed, so the
            // handle is emptied first.
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("other");
        } else if (kind == "flags") {
            QFile::copy(f.file("DABSH.skn"), source);
        }
        const QByteArray offered = read(source);
        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        box(w, "Text2")->setText(source);
        click(w, "VisualButtonEx3");
        QVERIFY2(lastShown().text.startsWith(copyFailed), qPrintable(lastShown().text));
        QVERIFY(lastShown().text.contains("candidate.mdbB"));
        QCOMPARE(lastShown().icon, shell::Icon::Error);
        QCOMPARE(read(databaseFile(f)), before);
        // A refused file belongs to the user and must come out byte for byte as it went in.
        QCOMPARE(read(source), offered);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QVERIFY(w->isVisible());
        // The program goes on with its database.
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 60);
        // The cancelled dialog shows that the window still takes commands after the refusal.
        click(w, "b1");
        QVERIFY(w->property("skin").isValid());
    }

    // A journal that a crash left and SQLite ignores holds nothing: it does not stop a restore,
    // and it does not stay beside the restored file. (A database another program holds does
    // stop one: test_backupsafety.)
    void restoreBesideAJournalNothingWrites()
    {
        DataFolderFixture f;
        f.addSubject("1");
        // The copy is made between the two subjects, so it differs from the current database and
        // the comparison below can tell whether the restore took place.
        QFile::copy(databaseFile(f), f.file("b.mdbB"));
        f.addSubject("2");
        // SQLite does not roll back from a journal of zero length.
        write(databaseFile(f) + "-journal", {});
        shell::testing::queueAnswer(true);
        auto* w = openWindow();
        box(w, "Text2")->setText(f.file("b.mdbB"));
        click(w, "VisualButtonEx3");
        QCOMPARE(shell::testing::shownTexts(),
                 (QStringList{"آيا ميخواهيد اطلاعات را بازيابي کنيد؟", "بازيابي اطلاعات انجام شد"}));
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        QCOMPARE(read(databaseFile(f)), read(f.file("b.mdbB")));
        QVERIFY(!QFile::exists(databaseFile(f) + "-journal"));
    }

    void everyWayOfClosingEndsTheProgram_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("exit button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void everyWayOfClosingEndsTheProgram()
    {
        QFETCH(int, way);
        DataFolderFixture f;
        auto* w = openWindow();
        if (way == 0)
            click(w, "Command1");
        else if (way == 1)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
        // Exactly one call: a way of closing that leads through another must not end the program
        // twice.
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    void copyCannotBeInterrupted()
    {
        DataFolderFixture f;
        f.exec("BEGIN");
        for (int i = 0; i < 200; ++i)
            f.addSubject(QString::number(i));
        f.exec("COMMIT");
        // More than 5 * 4048 = 20240 bytes, so that the copy takes several steps and the probe
        // gets a chance to run in between.
        QVERIFY(QFileInfo(databaseFile(f)).size() > 5 * 4048);
        auto* w = openWindow();
        box(w, "Text1")->setText(f.file("b.mdbB"));
        int closeTries = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, w, [&] {
            // Ticks outside the copy are skipped, since a close then would end the program by
            // itself and spoil the count.
            if (!w->isCopying())
                return;
            ++closeTries;
            w->close();
            QTest::keyClick(w, Qt::Key_Escape);
            // With the restore path empty, an idle window would answer this click with a warning.
            // The single message expected below shows that the click was ignored.
            click(w, "VisualButtonEx3");
        });
        // An interval of 0 fires whenever the event loop has nothing else to do, so the probe runs
        // as soon as the copy lets events through.
        probe.start(0);
        click(w, "VisualButtonEx2");
        probe.stop();
        // Without this the test would pass even if the probe had not once met a running copy.
        QVERIFY(closeTries > 0);
        QCOMPARE(shell::testing::shownTexts(), QStringList{"نسخه پشتيبان تهيه گرديد"});
        QCOMPARE(read(f.file("b.mdbB")), read(databaseFile(f)));
        QCOMPARE(shell::testing::endProgramCalls(), 1); // from the finished backup alone
    }
};

QTEST_MAIN(TestBackupWindow)
#include "test_backupwindow.moc"
