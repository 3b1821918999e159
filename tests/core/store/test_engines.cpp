/*
 * Runs the same scenarios against SQLite and PostgreSQL, from schema and table views up to whole
 * windows, the PDF table and the logo, and spells out the few results that differ. A slot ending
 * in _data supplies the engine rows, and Qt Test then runs the slot of the same name once per row.
 * ENGINE_FIXTURE stands first in those tests because the views and windows made afterwards work on
 * the store it prepares. Results are mostly read back through f.folder with plain SQL, so a check
 * does not rest on the window it judges. Answers to dialogs are queued before the click that asks,
 * and shown texts are read after it.
 */
#include "darvelapp.h"
#include "engines.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmklid.h"
#include "itemeditor.h"
#include "logostorage.h"
#include "persiantext.h"
#include "tablereport.h"
#include "tableview.h"
#include "testwindow.h"
#include "ui.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace darvel;

// The same behaviour, whichever engine holds the records.
class TestEngines : public QObject {
    Q_OBJECT
private:
    // Reads the first column through the grid's model, so the result is what the window lists, in
    // its order. Only the digits are converted: a leading space in a code survives, which is why
    // the listing test expects " 4" and not "4".
    static QStringList gridCodes(subjects::FrmCode& w)
    {
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << base::asciiDigits(grid->model()->index(r, 0).data().toString()); // shown in the reader's digits
        return out;
    }
    // Types a complete registration into the open panel; the caller clicks Command8 itself. The
    // code is a parameter so that one test can try a padded, a fresh and a taken code with all
    // other fields equal.
    static void fill(mainwindow::Frm1* w, const QString& code)
    {
        w->findChild<QLineEdit*>("Text11")->setText(code);
        w->findChild<QLineEdit*>("Text6")->setText("مریم");
        // The apostrophe would end an SQL string literal early, so this name is stored intact only
        // if values reach the engine bound or escaped.
        w->findChild<QLineEdit*>("Text4")->setText("O'Neil");
        w->findChild<QComboBox*>("Combo2")->setCurrentIndex(1);
        w->findChild<QLineEdit*>("Text5")->setText("34");
        w->findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
        // Index 2 is the third group: the registration test reads it back as "C".
        w->findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
        w->findChild<QLineEdit*>("Text7")->setText("کارشناسی");
    }

private slots:
    // Qt Test calls this after each data row, even when a check ended the test early, so a window
    // left by one row does not reach the next.
    void cleanup() { closeAllWindows(); }

    void schemaIsTheSame_data() { engineRows(); }
    void schemaIsTheSame()
    {
        ENGINE_FIXTURE(f);
        // Both record stores are walked, since each has its own table list and may be on the
        // server or in a file.
        for (store::Db db : {store::Db::Main, store::Db::Logo}) {
            for (const store::schema::Table& table : store::schema::tables(db)) {
                // PostgreSQL folds unquoted names to lower case and the driver looks the table up
                // by its exact name, so the server is asked for the lower-case form.
                const QSqlRecord r =
                    store::database(db).record(store::isOnServer(db) ? table.name.toLower() : table.name);
                QStringList got;
                // The key column may show up among the fields although the schema's column list
                // does not name it, so it is left out before comparing.
                for (int i = 0; i < r.count(); ++i)
                    if (r.fieldName(i) != "rowid")
                        got << r.fieldName(i);
                // Joined into one string, the lists must agree in order as well as in content;
                // case is ignored because the server holds lower-case names.
                QCOMPARE(got.join(',').toLower(), table.columnNames().join(',').toLower());
            }
        }
        // A new store is not empty: it starts with 13 item rows and a theme row whose TH is 1.
        // Later tests count on both numbers.
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM QUS").toInt(), 13);
        QCOMPARE(f.folder.scalar("SELECT TH FROM Theme").toString(), QString("1"));
        QCOMPARE(store::isOnServer(store::Db::Main), server);
        QCOMPARE(store::isOnServer(store::Db::Logo), server);
        QVERIFY(!store::isOnServer(store::Db::Flags)); // the display flags stay on the workstation
    }

    void aNewRowCanBeChangedAtOnce_data() { engineRows(); }
    void aNewRowCanBeChangedAtOnce()
    {
        ENGINE_FIXTURE(f);
        f.folder.addSubject("1");
        // The view is opened after subject 1 exists, so addRow appends a second row instead of
        // filling an empty table.
        store::TableView v(store::Db::Main, "IDE");
        v.addRow();
        v.setValue("Code", "2");
        QVERIFY(v.commit());
        // The second commit has to update the row just inserted. Without the key the engine gave
        // it, the view could not address that row, and the change would be lost or land elsewhere.
        // The final query shows two rows, with the new name only on the second.
        QVERIFY(v.setValue("FName", "پس از ثبت")); // the view knows the new row's key
        QVERIFY(v.commit());
        QCOMPARE(f.folder.column("SELECT FName FROM IDE ORDER BY rowid"), QStringList({"علی", "پس از ثبت"}));
    }

    void registrationStoresBothRowsAndRefusesATakenCode_data() { engineRows(); }
    void registrationStoresBothRowsAndRefusesATakenCode()
    {
        ENGINE_FIXTURE(f);
        // Comes before the main window is shown, as in the other tests here that drive that
        // window.
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        w->command("Command1")->click();
        QCOMPARE(base::asciiDigits(w->findChild<QLineEdit*>("Text11")->text()), QString()); // nothing to follow yet
        // The blanks around 25 are deliberate: both tables must end up with plain "25", or the
        // same code typed without blanks would count as a different one.
        fill(w, " 25 ");
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.folder.column("SELECT Code FROM IDE"), QStringList{"25"});
        QCOMPARE(f.folder.column("SELECT Code FROM Answer"), QStringList{"25"});
        // Joining the three columns checks them in one read. "group" is in double quotes because
        // it is an SQL keyword; single quotes would make it a text.
        QCOMPARE(f.folder.scalar("SELECT FName || LName || \"group\" FROM IDE").toString(), QString("مریمO'NeilC"));
        // The Answer row exists from registration on, but its first item is still NULL, meaning
        // unanswered.
        QVERIFY(f.folder.scalar("SELECT \"1\" FROM Answer").isNull());
        // Opening the panel again proposes the highest code plus one: 25 is stored, so 26 appears.
        // The test then overwrites it with 25 to provoke the refusal.
        w->command("Command1")->click();
        QCOMPARE(base::asciiDigits(w->findChild<QLineEdit*>("Text11")->text()), QString("26"));
        fill(w, "25");
        // Forgets the boxes of the first registration, so the list compared below holds only what
        // the second click shows.
        shell::testing::clear();
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فردديگري با اين کد ثبت شده"});
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM IDE").toInt(), 1);
    }

    // A registration the store refuses (its disk full) says why in Persian, with the engine's
    // words, and keeps everything typed for another try.
    void registrationTheStoreRefusesSaysWhy_data() { engineRows(); }
    void registrationTheStoreRefusesSaysWhy()
    {
        ENGINE_FIXTURE(f);
        f.folder.addSubject("1");
        // Each engine is brought to a full disk in its own way, and both ways hit the Answer
        // table, so a subject row written in the same registration has to be undone as well.
        if (server)
            QVERIFY(PgServer::shared()->exec(
                f.dbname,
                {"CREATE FUNCTION full_disk() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'could not "
                 "extend file: No space left on device' USING ERRCODE = 'disk_full'; END $$ LANGUAGE plpgsql",
                 "CREATE TRIGGER full_disk BEFORE INSERT ON answer FOR EACH ROW EXECUTE FUNCTION full_disk()"}));
        else { // the file may not grow by another page, and its pages are full
            // The page limit belongs to the connection that sets it, not to the file, so it has to
            // be set through the connection the registration will use.
            QVERIFY(
                f.folder.exec(QString("PRAGMA max_page_count = %1").arg(f.folder.scalar("PRAGMA page_count").toInt())));
            // The loop ends at the first insert that fails, which is the sign that the last page
            // is full. The bound of 10000 turns a limit that never takes effect into a failed test
            // instead of an endless loop.
            for (int i = 0; f.folder.exec("INSERT INTO Answer (Code) VALUES (?)", {QString("filler %1").arg(i)}); ++i)
                QVERIFY(i < 10000);
        }
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        w->command("Command1")->click();
        fill(w, "2");
        shell::testing::clear();
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(shell::testing::shown().size(), 1);
        const shell::testing::Shown box = shell::testing::shown().first();
        QCOMPARE(box.title, QString("خطا"));
        QVERIFY2(box.text.startsWith("آزمودنی ثبت نشد؛ چیزی ذخیره نشد.") && box.text.contains("دیسک پر است")
                     && box.text.contains(server ? "No space left on device" : "database or disk is full"),
                 qPrintable(box.text));
        // Only subject 1 is left: the registration is all or nothing. Answer is not compared,
        // since on SQLite it also holds the filler rows.
        QCOMPARE(f.folder.column("SELECT Code FROM IDE"), QStringList{"1"});
        QCOMPARE(w->findChild<QLineEdit*>("Text11")->text(), QString("2"));
    }

    void listingNarrowingAndDeletion_data() { engineRows(); }
    void listingNarrowingAndDeletion()
    {
        ENGINE_FIXTURE(f);
        f.folder.addSubject("1", "علی", "کریمی", "C");
        f.folder.addSubject("2", "سارا", "کریمی", "A");
        f.folder.addSubject("3", "O'Neil", "Smith", "C");
        // The code keeps its leading blank, as a record entered elsewhere might have it; it must
        // be listed and survive the deletion of another subject unchanged.
        f.folder.addSubject(" 4", "رضا", "نوری", "B");
        subjects::FrmCode w;
        QCOMPARE(gridCodes(w), QStringList({"1", "2", "3", " 4"}));
        w.findChild<QComboBox*>("Combo3")->setCurrentIndex(2); // C
        QCOMPARE(gridCodes(w), QStringList({"1", "3"}));
        // A new filter replaces the one before it. Group C is still chosen in Combo3, yet subject
        // 2 of group A is listed; combined, the two filters would leave only subject 1.
        w.findChild<QComboBox*>("DataCombo1")->setEditText("کریمی");
        QCOMPARE(gridCodes(w), QStringList({"1", "2"}));
        w.findChild<QComboBox*>("DataCombo6")->setEditText("O'Neil");
        QCOMPARE(gridCodes(w), QStringList({"3"}));
        // The deletion asks for confirmation, so the yes has to be waiting before Command2 is
        // clicked.
        shell::testing::queueAnswer(true);
        w.findChild<QLineEdit*>("Text5")->setText("2");
        w.findChild<QPushButton*>("Command2")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"حذف با موفقيت انجام گرفت"});
        QCOMPARE(f.folder.column("SELECT Code FROM IDE ORDER BY rowid"), QStringList({"1", "3", " 4"}));
        QCOMPARE(f.folder.column("SELECT Code FROM Answer ORDER BY rowid"), QStringList({"1", "3", " 4"}));
        // After the deletion the list is whole again: the first-name filter had left only subject
        // 3, and now all three remaining subjects are back.
        QCOMPARE(gridCodes(w), QStringList({"1", "3", " 4"}));
    }

    void scoringStoresTotalAndSentence_data() { engineRows(); }
    void scoringStoresTotalAndSentence()
    {
        ENGINE_FIXTURE(f);
        // Twelve answers of 1 and one of 3 give 12 + 3 = 15, the total expected below together
        // with its sentence.
        f.folder.addSubject("3", "a", "b", "A", {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "3"});
        scoring::FrmkLID w;
        // Queued first because Command1 asks for the subject's code before it computes.
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(f.folder.scalar("SELECT Kol || '|' || comment FROM IDE").toString(),
                 QString("15|افسردگي شديد وجود دارد"));
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"اطلاعات با موفقيت محاسبه و ذخيره شد"});
    }

    void allSubjectsTableIsReadInGroupOrder_data() { engineRows(); }
    void allSubjectsTableIsReadInGroupOrder()
    {
        ENGINE_FIXTURE(f);
        // The groups are entered as C, A, B, A, so entry order and group order differ. By group,
        // and by entry within a group, the table must read k2, k4, k3, k1.
        f.folder.addSubject("k1", "a", "b", "C");
        f.folder.addSubject("k2", "a", "b", "A");
        f.folder.addSubject("k3", "a", "b", "B");
        f.folder.addSubject("k4", "a", "b", "A");
        score::TableJob job; // as the scoring window fills it
        // The job names its source in one of two ways: a connection name for the server, or a file
        // path for SQLite.
        if (store::isOnServer(store::Db::Main))
            job.serverConnection = store::connectionName(store::Db::Main);
        else
            job.databasePath = store::database(store::Db::Main).databaseName();
        QTemporaryDir out;
        QString error;
        QVERIFY2(score::saveSubjectTablePdf(job, out.filePath("t.pdf"), &error) == score::JobResult::Done,
                 qPrintable(error));
        QProcess p;
        // The dash sends the text to standard output. The tool has to be installed: if it cannot
        // start, waitForFinished returns false and the test fails there.
        p.start("pdftotext", {out.filePath("t.pdf"), "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QList<int> at;
        for (const char* code : {"k2", "k4", "k3", "k1"})
            at << text.indexOf(base::displayDigits(QString::fromLatin1(code))); // in the reader's digits
        // A missing code has position -1, which is smaller than any real position and could pass
        // the order check, so absence is ruled out first.
        QVERIFY2(!at.contains(-1), qPrintable(text));
        QVERIFY2(at[0] < at[1] && at[1] < at[2] && at[2] < at[3], qPrintable(text));
    }

    void itemTextsAreSaved_data() { engineRows(); }
    void itemTextsAreSaved()
    {
        ENGINE_FIXTURE(f);
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        questionnaire::openItemEditor(w);
        QCOMPARE(w->findChild<QTextEdit*>("Text18_0")->toPlainText(), itembank::heading(1));
        // The item number is set before the text is typed, so the edit belongs to item 5.
        w->findChild<QLineEdit*>("Text21")->setText("5");
        w->findChild<QTextEdit*>("Text18_2")->setPlainText("جمله‌ی تازه");
        w->findChild<QPushButton*>("Command16")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"تغييرات با موفقيت ذخيره شد"});
        // The editor's fields count from 0 and the columns from 1, so Text18_2 is stored in QU3.
        // The count after it shows that the row was updated and not added.
        QCOMPARE(f.folder.scalar("SELECT QU3 FROM QUS WHERE ID = 5").toString(), QString("جمله‌ی تازه"));
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM QUS").toInt(), 13);
    }

    void themeStaysOnTheWorkstationClinicNameDoesNot_data() { engineRows(); }
    void themeStaysOnTheWorkstationClinicNameDoesNot()
    {
        // The first view lives in a block of its own, so the values checked afterwards come from a
        // second view that had to read them again.
        ENGINE_FIXTURE(f);
        {
            store::TableView theme(store::Db::Main, "Theme");
            QVERIFY(theme.setValue("TH", "7"));
            QVERIFY(theme.setValue("Name", "کلینیک آرامش"));
            QVERIFY(theme.commit());
        }
        store::TableView theme(store::Db::Main, "Theme");
        QCOMPARE(theme.text("TH"), QString("7"));
        // Through the view both engines look alike; only the plain SQL below shows that on the
        // server TH is still the initial 1 while the name was stored there.
        QCOMPARE(theme.text("Name"), QString("کلینیک آرامش"));
        // what the store itself holds: the theme only in the data folder's own file
        QCOMPARE(f.folder.scalar("SELECT TH || Name FROM Theme").toString(),
                 server ? QString("1کلینیک آرامش") : QString("7کلینیک آرامش"));
        QCOMPARE(QFile::exists(f.folder.file("workstation.ini")), server);
    }

    // A window's write names the subject as well as the row: a row that was replaced under an
    // open window (the server put back to an earlier state, the key given to a new subject) is
    // refused, and the other subject's row keeps what it had.
    void writeIntoARowReplacedUnderTheWindowIsRefused_data() { engineRows(); }
    void writeIntoARowReplacedUnderTheWindowIsRefused()
    {
        ENGINE_FIXTURE(f);
        f.folder.addSubject("1693", "مریم", "احمدی");
        // The checks inside the lambda return only from the lambda when they fail, so the two
        // database checks after it still run.
        inTestWindow("1693", [&](questionnaire::FrmTest* w) {
            click(w, "Command1");
            pick(w, 1);
            click(w, "CmdNext");
            QCOMPARE(f.folder.scalar("SELECT \"1\" FROM Answer WHERE Code = '1693'").toString(), QString("3"));
            // The keys are read before the deletion, so the new subject 2001 can be given exactly
            // the row keys that the open window still remembers for 1693. A write that matched on
            // rowid alone would then succeed on the wrong person.
            const QVariantList keys{f.folder.scalar("SELECT rowid FROM Answer WHERE Code = '1693'"),
                                    f.folder.scalar("SELECT rowid FROM IDE WHERE Code = '1693'")};
            QVERIFY(f.folder.exec("DELETE FROM Answer"));
            QVERIFY(f.folder.exec("DELETE FROM IDE"));
            QVERIFY(f.folder.exec("INSERT INTO Answer (rowid, Code) VALUES (?, '2001')", {keys.at(0)}));
            QVERIFY(f.folder.exec("INSERT INTO IDE (rowid, Code, FName) VALUES (?, '2001', 'دیگری')", {keys.at(1)}));
            shell::testing::clear();
            pick(w, 2);
            click(w, "CmdNext");
            // The window stays on item 2, because moving on would suggest that the refused answer
            // had been stored.
            QCOMPARE(itemNumber(w), base::displayDigits("2"));
            QCOMPARE(shell::testing::shown().size(), 1);
            QVERIFY2(shell::testing::shown().first().text.contains("1693")
                         && shell::testing::shown().first().text.contains("جایگزین"),
                     qPrintable(shell::testing::shown().first().text));
            w->findChild<QLineEdit*>("Text3")->setText("تغییر");
            click(w, "Command5"); // save and exit: refused as well, the window stays
            QVERIFY(w->isVisible());
        });
        // Double quotes make "2" the column of the second item; the refused answer must not have
        // reached it.
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM Answer WHERE \"2\" IS NOT NULL").toInt(), 0);
        QCOMPARE(f.folder.column("SELECT FName FROM IDE"), QStringList{"دیگری"});
    }

    void logoKeepsEveryByte_data() { engineRows(); }
    void logoKeepsEveryByte()
    {
        ENGINE_FIXTURE(f);
        QByteArray bytes;
        // 3000 bytes run through all 256 values more than eleven times, zero bytes included, so a
        // store that treats the image as text or stops at a zero byte is caught.
        for (int i = 0; i < 3000; ++i)
            bytes.append(char(i % 256));
        QString error;
        QVERIFY2(logo::saveLogo(bytes, &error), qPrintable(error));
        // The second image is one byte longer, so reading back the first one, or a shortened one,
        // cannot pass for success.
        QVERIFY2(logo::saveLogo(bytes + "x", &error), qPrintable(error)); // replaces, adds no row
        QCOMPARE(logo::storedLogo(), bytes + "x");
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM test", {}, store::Db::Logo).toInt(), 1);
        store::TableView logo(store::Db::Logo, "Test");
        QCOMPARE(logo.value("Establishment_Logo").toByteArray(), bytes + "x");
    }
};

// Supplies the application object that the windows need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestEngines)
#include "test_engines.moc"
