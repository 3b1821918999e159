/*
 * Drives the FrmkLID window and the PDF report functions through Qt Test, checking what gets
 * scored, stored, shown, printed and saved. A test first builds a DataFolderFixture holding the
 * subjects, then the window, and queues the text a prompt will receive before clicking the button
 * that asks for it. Results are read back from three places: the log of shown messages and
 * notices, the widgets by object name, and the database through the fixture. PDF content is
 * checked as text extracted by pdftotext, so that tool has to be on the PATH. The preview handler
 * is shared between tests, which is why it is reset after each one.
 */
#include "bands.h"
#include "fixture.h"
#include "frmklid.h"
#include "persian.h"
#include "report.h"
#include "reportpreview.h"
#include "tablepreview.h"
#include "tablereport.h"
#include "ui.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace darvel;
using scoring::FrmkLID;

namespace {
// Runs pdftotext with "-" as the output file, so the page text arrives on standard output and no
// second file is made. The exit code is not looked at: a tool that cannot start gives empty text,
// which a caller notices when an expected word is not found.
QString pdfFileText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    // The PDF holds shaped glyphs; their compatibility forms are the letters themselves.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // These are invisible direction marks: U+202A to U+202C open and close embedded runs, U+200F
    // is the right-to-left mark. Left in, they would sit between a label and its number, or at a
    // line's end, and make contains() and the line patterns miss.
    text.remove(QChar(0x202A)).remove(QChar(0x202B)).remove(QChar(0x202C)).remove(QChar(0x200F));
    return text;
}

// Renders the report into memory, copies the bytes to path and reads that file back as text. A
// failed render, open or short write gives a null string, so the caller's search for a word fails
// and not this helper.
QString pdfText(const score::Report& report, const QString& path)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QFile file(path);
    if (!score::writePdf(report, &pdf) || !file.open(QIODevice::WriteOnly) || file.write(pdf.data()) != pdf.size())
        return QString();
    // Closing flushes the file's buffer; pdftotext is another process and would otherwise read a
    // cut-off PDF.
    file.close();
    return pdfFileText(path);
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once per row; initTestCase runs
// once before them, cleanup after each run, also when a check has failed.
class TestScoring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }
    void cleanup()
    {
        // The handlers set by the tests capture their local variables by reference. Without this
        // reset, a later click on Command6 would call a lambda whose variables are gone.
        scoring::testing::setPreviewHandler({});
        closeAllWindows();
    }

    // The subject is added without answers. Scoring still goes through: all 13 items are named in
    // one message, the save is noticed, and a total of 0 is stored with its sentence.
    void noAnswersWarnsListsEveryItemAndStoresZero()
    {
        DataFolderFixture f;
        f.addSubject("3");
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        const auto shown = shell::testing::shown();
        QCOMPARE(shown.at(1).kind, QString("message"));
        QCOMPARE(shown.at(1).title, QString("خطا"));
        QString list;
        // Each number has one space before and two after it, so neighbours are three spaces apart
        // and the text ends in two spaces. The comparison is exact, so a change of spacing in the
        // window has to be made here too.
        for (int i = 1; i <= 13; ++i)
            list += QString(" %1  ").arg(base::displayNumber(i));
        QCOMPARE(shown.at(1).text, QString("شما به سوالات زير پاسخ نداده ايد\r\n\r\n") + list);
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"اطلاعات با موفقيت محاسبه و ذخيره شد"});
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("0"));
        QCOMPARE(f.scalar("SELECT comment FROM IDE").toString(), QString("هيچگونه افسردگي وجود ندارد"));
    }

    void rescoringOverwrites()
    {
        DataFolderFixture f;
        // Twelve ones and a zero make 12. The zero in item 13 is an answer, so no message about
        // unanswered items may appear.
        f.addSubject("3", "a", "b", "A", {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "0"});
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("12"));
        QVERIFY(shell::testing::shownTexts("message").isEmpty());
        // Items 1 and 13 become 3 while items 2 to 12 stay 1: 3 + 11 + 3 = 17. The new total also
        // falls under another sentence, so both stored columns have to be overwritten.
        f.exec("UPDATE Answer SET \"13\" = '3', \"1\" = '3'");
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(f.scalar("SELECT Kol || '|' || comment FROM IDE").toString(), QString("17|افسردگي شديد وجود دارد"));
        // The label carries the stored sentence with a space on either side; the column checked
        // above holds it without them.
        QCOMPARE(w.findChild<QLabel*>("SkinLabel3")->text(), QString(" افسردگي شديد وجود دارد "));
    }

    void unknownOrEmptyCodeStoresNothing()
    {
        DataFolderFixture f;
        f.addSubject("3", "a", "b", "A", {}, false);
        FrmkLID w;
        // The null string is an empty reply to the prompt, the second click replies with a code.
        // The two clicks have to give two different notices, in this order.
        shell::testing::queueAnswer(QString());
        w.findChild<QPushButton*>("Command1")->click();
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("notice"),
                 QStringList({"شما بايد شماره آزمودني مورد نظر را وارد كنيد", "فردي با اين مشخصات وجود ندارد"}));
        // toString() gives an empty string for NULL as well as for empty text, so both pass as not
        // scored; a stored 0 would fail.
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString(""));
    }

    // Hand-edited answers: a value no statement gives is an unanswered item, never counted.
    void valuesOutsideZeroToThreeAreUnanswered_data()
    {
        // The values fail in different ways: 7 and -1 lie outside the range, x is no number, 2.5
        // is no whole one, 33 merely begins with a valid digit. 01 and +1 would pass a plain
        // conversion to int, which reads both as 1, so the text itself has to be judged.
        QTest::addColumn<QString>("value");
        QTest::newRow("7") << "7";
        QTest::newRow("x") << "x";
        QTest::newRow("-1") << "-1";
        QTest::newRow("2.5") << "2.5";
        QTest::newRow("33") << "33";
        QTest::newRow("01") << "01";
        QTest::newRow("+1") << "+1";
    }
    void valuesOutsideZeroToThreeAreUnanswered()
    {
        QFETCH(QString, value);
        DataFolderFixture f;
        QStringList answers(13, "1");
        // The list counts from zero, so index 4 is item 5, the one number the message may name.
        // The other twelve answers are 1, hence the expected total of 12.
        answers[4] = value;
        f.addSubject("3", "a", "b", "A", answers);
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("message"),
                 QStringList{"شما به سوالات زير پاسخ نداده ايد\r\n\r\n " + base::displayDigits("5") + "  "});
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("12"));
        // The history reads the answer by the same rule: no value for the item.
        QCOMPARE(f.scalar("SELECT count(*) FROM History WHERE \"5\" IS NULL AND Total = 12").toInt(), 1);
    }

    // Tab only ever reaches controls the user can see.
    void tabNeverLandsOnAnInvisibleControl()
    {
        DataFolderFixture f;
        FrmkLID w;
        w.show();
        w.activateWindow();
        // Until the window is active QApplication::focusWidget() may be null, and the first check
        // in the loop would fail for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QRect inside = w.rect();
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            // The focused control may be nested in frames, so its corner is mapped to window
            // coordinates. isVisible() alone is not enough: it is also true for a control placed
            // outside the window's area, which the intersection with the window's rectangle
            // catches.
            const QRect where(focused->mapTo(&w, QPoint(0, 0)), focused->size());
            QVERIFY2(focused->isVisible() && inside.intersects(where), qPrintable(focused->objectName()));
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    }

    // The details only show the chosen subject: Tab goes straight to the buttons, and after
    // scoring one Tab from the education box reaches them.
    void keyboardGoesToTheButtonsNotTheDetailBoxes()
    {
        DataFolderFixture f;
        f.addSubject("3", "مینا", "کاظمی", "A", QStringList(13, "1"));
        FrmkLID w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList reached;
        // Records the control that starts with the focus and those after one and two Tabs, so
        // Command1 has to be among the first three stops. Tab is pressed after each name is noted,
        // so the focus has already moved past Command1 when the loop ends.
        for (int i = 0; i < 3 && !reached.contains("Command1"); ++i) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY2(reached.contains("Command1"), qPrintable(reached.join(' ')));
        const auto boxes = w.findChild<QFrame*>("Frame5")->findChildren<QLineEdit*>();
        QCOMPARE(boxes.size(), 9);
        for (QLineEdit* box : boxes) {
            // The boxes must refuse both editing and Tab. Each needs an accessible name as well,
            // because a box that shows only a value tells a screen reader nothing about what it
            // is.
            QVERIFY2(box->isReadOnly() && !(box->focusPolicy() & Qt::TabFocus), qPrintable(box->objectName()));
            QVERIFY(!box->accessibleName().isEmpty());
        }
        // a click still lets the user select and copy
        auto* education = w.findChild<QLineEdit*>("Text7");
        QVERIFY(education->focusPolicy() & Qt::ClickFocus);
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(education->text(), QString("لیسانس"));
        QCOMPARE(w.focusWidget(), education); // the focus goes to the education box, as always
        // A typed letter must leave the text as it was, which proves the read-only state by use
        // and not just by its flag.
        QTest::keyClick(education, Qt::Key_X);
        QCOMPARE(education->text(), QString("لیسانس"));
        QTest::keyClick(education, Qt::Key_Tab); // and one Tab from there is on a button
        QVERIFY(qobject_cast<QPushButton*>(w.focusWidget()));
    }

    void answersWithoutASubjectRowReportThatNothingWasStored()
    {
        DataFolderFixture f;
        f.addSubject("3", "a", "b", "A", QStringList(13, "2"));
        // The answers remain but the row that would take the result is gone. Scoring must then
        // neither claim success nor insert a new row, yet it still shows the total: 13 answers of
        // 2 make 26.
        f.exec("DELETE FROM IDE");
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QVERIFY(!shell::testing::shownTexts("notice").contains("اطلاعات با موفقيت محاسبه و ذخيره شد"));
        const auto messages = shell::testing::shownTexts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("ذخیره نشد"), qPrintable(messages.first()));
        QCOMPARE(w.findChild<QLineEdit*>("Text2")->text(), base::displayDigits("26"));
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 0);
    }

    void printingBeforeSelectingNotifies()
    {
        DataFolderFixture f;
        FrmkLID w;
        bool previewed = false;
        // The handler only notes that a preview was asked for. The flag has to stay false, since
        // no subject has been selected yet.
        scoring::testing::setPreviewHandler([&](const score::Report&) { previewed = true; });
        w.findChild<QPushButton*>("Command6")->click();
        QCOMPARE(shell::testing::shown().last().delay, 2000);
        QCOMPARE(shell::testing::shownTexts("notice"),
                 QStringList{"ابتدا روي جستجو کليک کرده سپس کد آزمودني را وارد کنيد بعد روي پرينت کليک کنيد "});
        QVERIFY(!previewed);
    }

    void resultSheetPdf()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET Adress = 'تهران، خیابان آزادی'");
        // Only four answers are given: 3 + 3 + 3 + 0 = 9, the total looked for in the PDF. The
        // items left out add nothing.
        f.addSubject("3", "مینا", "کاظمی", "A", {"3", "3", "3", "0"});
        FrmkLID w;
        score::Report report;
        // The report is copied out of the handler so that it can be examined after the click has
        // returned.
        scoring::testing::setPreviewHandler([&](const score::Report& r) { report = r; });
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        w.findChild<QPushButton*>("Command6")->click();
        // One scoring gives a sheet of one page. The test with two scorings of the same subject,
        // further down, expects a second page.
        QCOMPARE(report.pages.size(), 1);
        // The items are searched without regard to their order on the page. The line with code and
        // name is matched by its start only, so more may follow the family name.
        bool hasLine = false, hasSentence = false;
        for (const auto& item : report.pages[0]) {
            hasLine =
                hasLine
                || item.text.startsWith("کد: " + base::displayDigits("3") + "    نام: مینا     نام خانوادگي: کاظمی ");
            hasSentence = hasSentence || item.text == " افسردگي متوسط(بيشتر از خفيف) وجود دارد ";
        }
        QVERIFY(hasLine);
        QVERIFY(hasSentence);
        const QString text = pdfText(report, f.file("sheet.pdf"));
        QVERIFY2(text.contains("کاظمی"), qPrintable(text));
        QVERIFY(text.contains("درجه افسردگي"));
        QVERIFY(text.contains(base::displayDigits("9")));
        QVERIFY(text.contains("آزادی"));
    }

    // After a code that is not found the window keeps the selected subject's code, total and
    // sentence while its details frame shows no row; the sheet it prints is still that subject's
    // whole: details, total, band, attention box and history page.
    void sheetAfterAnUnknownCodeIsTheSelectedSubjectsWhole()
    {
        DataFolderFixture f;
        QStringList answers(13, "1");
        answers[6] = "2"; // G: asks for attention
        f.addSubject("3", "مینا", "کاظمی", "A", answers);
        // The second subject is never chosen; the family name is here so that the check at the end
        // can show the sheet holds nobody else's data.
        f.addSubject("4", "بهرام", "نوروزی", "B", QStringList(13, "0"));
        FrmkLID w;
        w.show();
        score::Report report;
        scoring::testing::setPreviewHandler([&](const score::Report& r) { report = r; });
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        // The first scoring totals 12 + 2 = 14. Raising item 1 from 1 to 3 makes the second 16,
        // and having two scorings is what brings the second page with the course of the totals.
        f.exec("UPDATE Answer SET \"1\" = '3' WHERE Code = '3'");
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        shell::testing::queueAnswer("99");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("notice").last(), QString("فردي با اين مشخصات وجود ندارد"));
        // The detail box is empty while code and total remain, so a sheet put together from the
        // visible boxes alone would lack the name. This is the state the printing below starts
        // from.
        QCOMPARE(w.findChild<QLineEdit*>("Text3_3")->text(), QString());
        QCOMPARE(w.findChild<QLineEdit*>("Text5")->text(), QString("3"));
        QCOMPARE(w.findChild<QLineEdit*>("Text2")->text(), base::displayDigits("16"));

        w.findChild<QPushButton*>("Command6")->click();
        QCOMPARE(report.pages.size(), 2);
        const QString text = pdfText(report, f.file("sheet.pdf"));
        for (const QString& part : {QString("مینا"), QString("کاظمی"), QString("لیسانس"), base::displayDigits("16"),
                                    QString("بررسی درمانگر"), QString("روند نمره")})
            QVERIFY2(text.contains(part), qPrintable(part + "\n" + text));
        QVERIFY(!text.contains("نوروزی"));
        QVERIFY(text.contains(base::displayDigits("1405/09/27")));
    }

    void allSubjectsPreviewListsByGroupAndNumbersFromOne()
    {
        DataFolderFixture f;
        // The subject of group B is added first and has the lowest code, so neither insertion
        // order nor code order gives the expected list: 702, 703, then 701.
        f.addSubject("701", "a", "b", "B");
        f.addSubject("702", "a", "b", "A");
        f.addSubject("703", "a", "b", "A");
        f.exec("UPDATE Theme SET Name = 'کلینیک مهر', Adress = 'خیابان آزادی'");
        FrmkLID w;
        w.show();
        for (int showing = 0; showing < 2; ++showing) { // a second showing numbers from 1 again
            w.findChild<QPushButton*>("Command3")->click();
            auto* preview = w.findChild<scoring::ReportPreview*>();
            QVERIFY(preview);
            // The preview writes its PDF while the event loop runs. Page count and file are
            // meaningful only once writing has ended, so nothing is read before that.
            QTRY_VERIFY_WITH_TIMEOUT(!preview->isWriting(), 20000);
            QCOMPARE(preview->pageCount(), 1);
            // The path is kept now because the preview can no longer be asked for it after
            // closing.
            const QString path = preview->pdfPath();
            const QString text = pdfFileText(path);
            QVERIFY2(text.contains("کلینیک مهر") && text.contains("آزادی"), qPrintable(text));
            // the footer's label reads as a Persian label: the word, then its colon at the left
            QVERIFY2(text.contains("آدرس:") && !text.contains(":آدرس"), qPrintable(text));
            const QStringList lines = text.split('\n');
            auto lineOf = [&](const QString& code) {
                for (int i = 0; i < lines.size(); ++i)
                    if (lines[i].contains(code))
                        return i;
                return -1;
            };
            // codes in the reader's digits, as every number of the table
            const int a1 = lineOf(base::displayDigits("702")), a2 = lineOf(base::displayDigits("703")),
                      b = lineOf(base::displayDigits("701"));
            // lineOf gives -1 for a missing code. Checking only a1 against it is enough, since the
            // rising order then forces the other two to be found as well.
            QVERIFY2(a1 >= 0 && a1 < a2 && a2 < b, qPrintable(text));
            // row numbers in the reader's digits
            QVERIFY(QRegularExpression("(^|\\s)" + base::displayDigits("1") + "\\s").match(lines[a1] + ' ').hasMatch());
            // The added space lets a number at the very end of the line match too. Requiring white
            // space around the digit keeps one that is part of a longer number, such as a code,
            // from passing as the row number.
            QVERIFY(QRegularExpression("(^|\\s)" + base::displayDigits("3") + "\\s").match(lines[b] + ' ').hasMatch());
            preview->close();
            // Waiting until the child is gone matters for the second round, where findChild()
            // could otherwise return the old preview.
            QTRY_VERIFY(!w.findChild<scoring::ReportPreview*>());
            QVERIFY(!QFile::exists(path)); // the preview's file goes with it
        }
    }

    // Numbers are set from glyphs shaped once for all rows; each row must still show its own,
    // whole up to seven digits.
    void everyRowShowsItsOwnCode()
    {
        // The codes are chosen to expose digits taken from another row: 4210 and 4012 hold the
        // same digits in another order, 81203 and 81210 share a beginning, as do 5550001 and
        // 5559876. The last has nine digits and is the only one long enough to be shortened.
        const QStringList codes{"7", "42", "4210", "4012", "81203", "81210", "5550001", "5559876", "123456789"};
        QVector<QStringList> rows;
        for (const QString& code : codes)
            rows << QStringList{code, "A", "30", "زن", "", "", "12", ""};
        QTemporaryDir dir;
        const QString text = pdfText(score::subjectTable(rows, "کلینیک", "", QImage()), dir.filePath("t.pdf"));
        const QStringList lines = text.split('\n');
        for (int row = 0; row < codes.size(); ++row) {
            const QString number = base::displayDigits(QString::number(row + 1));
            QString line;
            // A row's line is known by its group A and by the row number at its end. The number is
            // not among the cells passed in; it follows from the row's position, counted from 1.
            for (const QString& l : lines)
                if (l.contains(" A ") && QRegularExpression("\\s" + number + "\\s*$").match(l).hasMatch())
                    line = l;
            // a code wider than its cell is set smaller and printed whole; only one too wide
            // even then keeps its first digits, shortened at its end
            const QRegularExpressionMatch shown =
                QRegularExpression("\\s(\\.\\.\\.)?([0-9۰-۹]+)(\\.\\.\\.)?\\s+" + number).match(line);
            QVERIFY2(shown.hasMatch(), qPrintable(line));
            const QString digits = shown.captured(2);
            const bool cut = shown.hasCaptured(1) || shown.hasCaptured(3);
            // A shortened code has to be longer than seven digits, keep at least two, and keep
            // them from its start: 123456789 may appear as 12345 with dots, but 5550001 may not be
            // cut at all.
            QVERIFY2(
                cut ? (codes[row].size() > 7 && digits.size() >= 2 && codes[row].startsWith(base::asciiDigits(digits)))
                    : base::asciiDigits(digits) == codes[row],
                qPrintable(codes[row] + " shown as " + line));
        }
    }

    // The pages are painted side by side and joined: each page holds the rows that follow the
    // last page's, under its own number, and nothing of the pieces is left.
    void longTableReadsInOrderPageAfterPage()
    {
        DataFolderFixture f;
        {
            store::Transaction t(store::Db::Main);
            for (int i = 1; i <= 420; ++i)
                f.addSubject(QString::number(9000 + i), "a", "b", QString(QChar('A' + i % 3)));
            // The groups run B, C, A in turn, so the table's order is not that of the codes. This
            // is why the checks below follow the row numbers; the codes, 9001 to 9420, only serve
            // to recognise a row's line.
            QVERIFY(t.commit());
        }
        QTemporaryDir out;
        const QString path = out.filePath("table.pdf");
        score::TableJob job;
        job.databasePath = f.file("DBDarvel/DBDarvel.mdb");
        QString error;
        // A temporary folder of this test's own: other tests running beside it make work
        // folders of their own in the system's.
        QTemporaryDir temp;
        const QByteArray systemTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const score::JobResult result = score::saveSubjectTablePdf(job, path, &error);
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and the tests after it would inherit a folder that no longer exists.
        qputenv("TMPDIR", systemTemp);
        QVERIFY2(result == score::JobResult::Done, qPrintable(error));
        QVERIFY(QDir(temp.path()).entryList({"darvel-work-*"}, QDir::Dirs).isEmpty());
        int pages = 0, lastRow = 0;
        // The number of pages is not known beforehand: the loop goes on until pdftotext fails for
        // a page past the last one.
        for (int page = 1;; ++page) {
            QProcess p;
            p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", path, "-"});
            p.waitForFinished(30000);
            if (p.exitCode() != 0)
                break;
            QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
            for (char16_t mark : {0x202A, 0x202B, 0x202C, 0x200F})
                text.remove(QChar(mark));
            QVERIFY2(text.contains("صفحه " + base::displayDigits(QString::number(page))), qPrintable(text));
            // the row numbers stand at the right end of each line, after the codes (both in the reader's digits)
            QVector<int> rows;
            for (const QString& line : text.split('\n')) {
                const QRegularExpressionMatch m = QRegularExpression("\\s[9۹][0-9۰-۹]{3}\\s+([۰-۹]+)\\s*$").match(line);
                if (m.hasMatch())
                    rows << base::asciiDigits(m.captured(1)).toInt();
            }
            QVERIFY2(!rows.isEmpty() || lastRow == 420, qPrintable(text)); // only the footer may stand alone
            if (!rows.isEmpty()) {
                // Continues the count across the page break: if a page ends with row 38, the next
                // has to begin with 39. A lost, repeated or swapped page breaks the chain here.
                QCOMPARE(rows.first(), lastRow + 1);
                for (int i = 1; i < rows.size(); ++i)
                    QCOMPARE(rows.at(i), rows.at(i - 1) + 1);
                lastRow = rows.last();
            }
            pages = page;
        }
        QCOMPARE(lastRow, 420);
        // Eleven pages for 420 rows means about 38 rows a page on average; fewer pages would mean
        // more rows were put on each.
        QVERIFY2(pages >= 11, qPrintable(QString::number(pages)));
    }

    void cancelledTableLeavesNoHalfWrittenFile_data()
    {
        QTest::addColumn<int>("cancelAt"); // rows done when cancelled; 0: never
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("at the first row") << 1 << false;
        QTest::newRow("on the third page") << 130 << false;
        QTest::newRow("at the last row, over an earlier file") << 150 << true;
        QTest::newRow("not cancelled, over an earlier file") << 0 << true;
    }
    void cancelledTableLeavesNoHalfWrittenFile()
    {
        QFETCH(int, cancelAt);
        QFETCH(bool, earlierFile);
        DataFolderFixture f;
        {
            store::Transaction t(store::Db::Main);
            // 149 subjects and the odd row added below make the 150 rows that the progress
            // callback has to report as its total.
            for (int i = 1; i <= 149; ++i)
                f.addSubject(QString::number(i), "a", "b", QString(QChar('A' + i % 7)));
            // odd values: no code, no group, a comment of two megabytes
            QVERIFY(f.exec("INSERT INTO IDE (Code, \"Group\", comment) VALUES (NULL, NULL, ?)",
                           {QString(2 * 1024 * 1024, QChar(0x0627))}));
            QVERIFY(t.commit());
        }
        QTemporaryDir out;
        const QString path = out.filePath("table.pdf");
        if (earlierFile) {
            // The block ends the file object's life, so the old content is closed and on disk
            // before the job starts.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        score::TableJob job;
        job.databasePath = f.file("DBDarvel/DBDarvel.mdb");
        int totalSeen = 0;
        // Returning false asks the job to stop. With cancelAt 130 the call for 129 rows still
        // returns true and the one for 130 false; with 0 it never returns false.
        job.progress = [&](int done, int total) {
            totalSeen = total;
            return cancelAt == 0 || done < cancelAt;
        };
        QString error;
        const score::JobResult result = score::saveSubjectTablePdf(job, path, &error);
        // totalSeen starts at 0, so this also fails if the callback was never called.
        QCOMPARE(totalSeen, 150);
        // Hidden files are listed too, so a partly written file under a dotted name would also be
        // found.
        const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        if (cancelAt) {
            QCOMPARE(int(result), int(score::JobResult::Cancelled));
            // Cancelling leaves the folder as it was: empty, or with the earlier file, whose bytes
            // are compared below. With cancelAt 150 even a table whose rows are all done must not
            // replace it.
            QCOMPARE(left, earlierFile ? QStringList{"table.pdf"} : QStringList());
            if (earlierFile) {
                QFile old(path);
                QVERIFY(old.open(QIODevice::ReadOnly));
                QCOMPARE(old.readAll(), QByteArray("earlier"));
            }
        } else {
            QVERIFY2(result == score::JobResult::Done, qPrintable(error));
            QCOMPARE(left, QStringList{"table.pdf"});
            const QString text = pdfFileText(path);
            // The codes stop at 149, so 150 can only be found as a number the table itself gives:
            // the row without code or group is counted like the others.
            QVERIFY2(text.contains(base::displayDigits("150")) && text.contains("صفحه " + base::displayDigits("4")),
                     qPrintable(text.right(400)));
            QVERIFY(QFileInfo(path).size() < 1024 * 1024); // the long comment is cut to its cell
        }
    }

    void cancelInThePreviewClosesItWithoutAFile()
    {
        DataFolderFixture f;
        {
            store::Transaction t(store::Db::Main);
            // There are this many rows so that the writing is still going on when the cancel
            // button is clicked; the check of isWriting() below depends on it.
            for (int i = 1; i <= 3000; ++i)
                f.addSubject(QString::number(i), "a", "b", "C");
            QVERIFY(t.commit());
        }
        FrmkLID w;
        w.show();
        w.findChild<QPushButton*>("Command3")->click();
        auto* preview = w.findChild<scoring::ReportPreview*>();
        QVERIFY(preview && preview->isWriting());
        // Asked for while the preview still exists. After the cancel the whole folder has to be
        // gone, not just the PDF in it.
        const QString folder = QFileInfo(preview->pdfPath()).absolutePath();
        QTest::mouseClick(preview->findChild<QPushButton*>("ReportCancel"), Qt::LeftButton);
        QTRY_VERIFY(!w.findChild<scoring::ReportPreview*>());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(shell::testing::shownTexts("message").isEmpty()); // a cancel is no failure
    }

    // A saved report names subjects: it is for its owner alone, like every file of the data
    // folder, and saving says where the file went; a failure says it failed.
    void savedPdfIsOwnerOnlyAndNoticed_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("fails");
        QTest::newRow("sheet") << false << false;
        QTest::newRow("table") << true << false;
        QTest::newRow("sheet into a missing folder") << false << true;
        QTest::newRow("table into a missing folder") << true << true;
    }
    void savedPdfIsOwnerOnlyAndNoticed()
    {
        QFETCH(bool, table);
        QFETCH(bool, fails);
        DataFolderFixture f;
        f.addSubject("3", "مینا", "کاظمی", "A", QStringList(13, "1"));
        // With this mask a plainly created file would be readable by group and others (0644), so
        // the owner-only permissions checked below have to come from the saving code. The old mask
        // is put back after the save.
        const mode_t previous = ::umask(022);
        const QString path = f.file(fails ? "missing/saved.pdf" : "saved.pdf");
        FrmkLID w;
        w.show();
        if (table) {
            w.findChild<QPushButton*>("Command3")->click();
            auto* preview = w.findChild<scoring::ReportPreview*>();
            QVERIFY(preview);
            QTRY_VERIFY_WITH_TIMEOUT(!preview->isWriting(), 20000);
            // Qt reports the rights of the current user beside those of the owner, so a file of
            // mode 0600 shows as these four flags.
            QCOMPARE(QFileInfo(preview->pdfPath()).permissions(),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
            shell::testing::queueAnswer(path);
            preview->findChild<QPushButton*>("ReportSave")->click();
        } else {
            shell::testing::queueAnswer("3");
            w.findChild<QPushButton*>("Command1")->click();
            // Scoring has left its own notice in the log. Clearing it means that whatever is found
            // afterwards comes from saving.
            shell::testing::shown().clear();
            score::Report sheet;
            scoring::testing::setPreviewHandler([&](const score::Report& r) { sheet = r; });
            w.findChild<QPushButton*>("Command6")->click();
            // The handler received the report, so the test builds the preview from that copy
            // itself. It is declared after the sheet and goes away at the end of the block, before
            // its parent window.
            scoring::SheetPreview preview(sheet, &w);
            shell::testing::queueAnswer(path);
            preview.findChild<QPushButton*>("SheetSave")->click();
        }
        ::umask(previous);
        const QStringList notices = shell::testing::shownTexts("notice");
        // A failed save leaves no file and no notice but exactly one message, for the sheet and
        // the table alike.
        if (fails) {
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(notices.isEmpty());
            QCOMPARE(shell::testing::shownTexts("message").size(), 1);
            return;
        }
        QVERIFY(shell::testing::shownTexts("message").isEmpty());
        QCOMPARE(notices, QStringList{scoring::savedNotice(path)});
        QVERIFY(notices.first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(pdfFileText(path).contains("لیسانس")); // the file is the report itself
    }

    void badLogoBytesPrintWithoutALogo()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET check1 = 1", {}, store::Db::Flags);
        // The switch for the logo and the picture itself are in different databases. The switch is
        // on here, so the null logo is due to the bytes, which no image reader accepts.
        f.exec("INSERT INTO test (Establishment_Logo) VALUES (?)", {QByteArray("not a picture")}, store::Db::Logo);
        FrmkLID w;
        QVERIFY(w.logo().isNull());
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        img.save(&buf, "PNG");
        f.exec("UPDATE test SET Establishment_Logo = ?", {png}, store::Db::Logo);
        // The same window returns the new picture without being rebuilt, so logo() has to follow
        // the database. Switching check1 off then hides the logo although the valid picture is
        // still stored.
        QCOMPARE(w.logo().size(), QSize(20, 10));
        f.exec("UPDATE Theme SET check1 = 0", {}, store::Db::Flags);
        QVERIFY(w.logo().isNull());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below has to stay,
// because a class with Q_OBJECT declared in a .cpp file gets its generated code that way.
QTEST_MAIN(TestScoring)
#include "test_scoring.moc"
