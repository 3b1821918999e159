/*
 * Drives the scoring window through its buttons and checks what it stores, shows and prints. A
 * test fills the fixture's data folder, queues the subject code that the click on Command1 will
 * ask for, and then reads the IDE table and the list of shown messages. Command6 prints the sheet
 * of the subject chosen before, and Command3 the table of all subjects. For those a handler takes
 * the place of the preview and hands the report to the test.
 */
#include "bands.h"
#include "fixture.h"
#include "frmklid.h"
#include "reportpreview.h"
#include "ui.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace darvel;
using scoring::FrmkLID;

namespace {
// Gives the text of the report as pdftotext reads it. If the PDF cannot be made or saved the
// result is a null string, so the checks for a text in it fail.
QString pdfText(const scoring::Report& report, const QString& path)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QFile file(path);
    if (!scoring::writePdf(report, &pdf) || !file.open(QIODevice::WriteOnly) || file.write(pdf.data()) != pdf.size())
        return QString();
    // Closed before the tool starts, so that no bytes are still in the buffer when it reads the
    // file.
    file.close();
    QProcess p;
    // The layout option keeps a table row on one line, which the comparison of line numbers in the
    // subject table needs.
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    // The PDF holds shaped glyphs; their compatibility forms are the letters themselves.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // These are invisible direction marks; left inside a word they would make a search for it
    // fail.
    text.remove(QChar(0x202B)).remove(QChar(0x202C)).remove(QChar(0x200F));
    return text;
}
} // namespace

class TestScoring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }
    void cleanup()
    {
        // The handlers capture local variables of a test by reference, so none may stay installed
        // after that test has returned.
        scoring::testing::setPreviewHandler({});
        closeAllWindows();
    }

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
        // Each number has one space before it and two after, and the text is compared exactly, so
        // the spacing counts.
        for (int i = 1; i <= 13; ++i)
            list += QString(" %1  ").arg(i);
        QCOMPARE(shown.at(1).text, QString("شما به سوالات زير پاسخ نداده ايد\r\n\r\n") + list);
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"اطلاعات با موفقيت محاسبه و ذخيره شد"});
        // Unanswered items add nothing, and the total 0 is stored with the sentence of its band in
        // spite of the warning.
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("0"));
        QCOMPARE(f.scalar("SELECT comment FROM IDE").toString(), QString("هيچگونه افسردگي وجود ندارد"));
    }

    void rescoringOverwrites()
    {
        DataFolderFixture f;
        // Twelve items at 1 and the last at 0 give 12. The 0 is a real answer, so no item is
        // reported as missing.
        f.addSubject("3", "a", "b", "A", {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "0"});
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("12"));
        QVERIFY(shell::testing::shownTexts("message").isEmpty());
        // Items 1 and 13 rise to 3: 11 times 1 plus 3 plus 3 is 17. The quotes make 13 and 1
        // column names; bare, SQL would take them for numbers.
        f.exec("UPDATE Answer SET \"13\" = '3', \"1\" = '3'");
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(f.scalar("SELECT Kol || '|' || comment FROM IDE").toString(), QString("17|افسردگي شديد وجود دارد"));
        // The label shows the sentence with a space at both ends, while the stored comment has
        // none.
        QCOMPARE(w.findChild<QLabel*>("SkinLabel3")->text(), QString(" افسردگي شديد وجود دارد "));
    }

    void unknownOrEmptyCodeStoresNothing()
    {
        DataFolderFixture f;
        f.addSubject("3", "a", "b", "A", {}, false);
        FrmkLID w;
        // Both cases run in one window, first no code and then one that is not found, and their
        // notices are compared in that order.
        shell::testing::queueAnswer(QString());
        w.findChild<QPushButton*>("Command1")->click();
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("notice"),
                 QStringList({"شما بايد شماره آزمودني مورد نظر را وارد كنيد", "فردي با اين مشخصات وجود ندارد"}));
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString(""));
    }

    // Hand-edited answers: a value no statement gives is an unanswered item, never counted.
    void valuesOutsideZeroToThreeAreUnanswered_data()
    {
        // 2.5 lies inside the range and 33 begins with a valid digit, so neither a range check
        // alone nor reading the first character is enough.
        QTest::addColumn<QString>("value");
        QTest::newRow("7") << "7";
        QTest::newRow("x") << "x";
        QTest::newRow("-1") << "-1";
        QTest::newRow("2.5") << "2.5";
        QTest::newRow("33") << "33";
    }
    void valuesOutsideZeroToThreeAreUnanswered()
    {
        QFETCH(QString, value);
        DataFolderFixture f;
        QStringList answers(13, "1");
        // Index 4 is item 5, the one number the warning may list; the other twelve answers of 1
        // give the total 12.
        answers[4] = value;
        f.addSubject("3", "a", "b", "A", answers);
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"شما به سوالات زير پاسخ نداده ايد\r\n\r\n 5  "});
        QCOMPARE(f.scalar("SELECT Kol FROM IDE").toString(), QString("12"));
        // Spaces around the digit are accepted, and 0 is a score of its own, distinct from no
        // value.
        QCOMPARE(scoring::answerScore(" 2 "), std::optional<int>(2));
        QCOMPARE(scoring::answerScore("0"), std::optional<int>(0));
    }

    void answersWithoutASubjectRowReportThatNothingWasStored()
    {
        DataFolderFixture f;
        f.addSubject("3", "a", "b", "A", QStringList(13, "2"));
        // The answers remain, so the total can still be worked out as 13 times 2, but there is no
        // subject row to store it in.
        f.exec("DELETE FROM IDE");
        FrmkLID w;
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        QVERIFY(!shell::testing::shownTexts("notice").contains("اطلاعات با موفقيت محاسبه و ذخيره شد"));
        const auto messages = shell::testing::shownTexts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("ذخیره نشد"), qPrintable(messages.first()));
        // The window shows the total even though storing failed, and no row may be added to make
        // up for the missing one.
        QCOMPARE(w.findChild<QLineEdit*>("Text2")->text(), QString("26"));
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 0);
    }

    void printingBeforeSelectingNotifies()
    {
        DataFolderFixture f;
        FrmkLID w;
        bool previewed = false;
        scoring::testing::setPreviewHandler([&](const scoring::Report&) { previewed = true; });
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
        // 3 + 3 + 3 + 0 gives the 9 whose sentence is expected on the sheet.
        f.addSubject("3", "مینا", "کاظمی", "A", {"3", "3", "3", "0"});
        FrmkLID w;
        scoring::Report report;
        // Copies the report, so it can be examined after the click has returned.
        scoring::testing::setPreviewHandler([&](const scoring::Report& r) { report = r; });
        shell::testing::queueAnswer("3");
        w.findChild<QPushButton*>("Command1")->click();
        w.findChild<QPushButton*>("Command6")->click();
        QCOMPARE(report.pages.size(), 1);
        bool hasLine = false, hasSentence = false;
        for (const auto& item : report.pages[0]) {
            hasLine = hasLine || item.text.startsWith("کد: 3    نام: مینا     نام خانوادگي: کاظمی ");
            hasSentence = hasSentence || item.text == " افسردگي متوسط(بيشتر از خفيف) وجود دارد ";
        }
        QVERIFY(hasLine);
        QVERIFY(hasSentence);
        const QString text = pdfText(report, f.file("sheet.pdf"));
        QVERIFY2(text.contains("کاظمی"), qPrintable(text));
        QVERIFY(text.contains("درجه افسردگي"));
        QVERIFY(text.contains("9"));
        QVERIFY(text.contains("آزادی"));
    }

    void subjectTableSortsByGroupAndNumbersFromOne()
    {
        DataFolderFixture f;
        // Group B is added first, so the order of entry differs from the expected order by group.
        f.addSubject("701", "a", "b", "B");
        f.addSubject("702", "a", "b", "A");
        f.addSubject("703", "a", "b", "A");
        f.exec("UPDATE Theme SET Name = 'کلینیک مهر'");
        FrmkLID w;
        scoring::Report report;
        scoring::testing::setPreviewHandler([&](const scoring::Report& r) { report = r; });
        // The second showing must number from 1 again and not carry on from the first.
        for (int showing = 0; showing < 2; ++showing) {
            w.findChild<QPushButton*>("Command3")->click();
            QStringList cells;
            // Keeps the codes and the cells of one character, which here are the row number and
            // the group.
            for (const auto& item : report.pages[0])
                if (item.kind == scoring::ReportItem::Text && (item.text.startsWith("70") || item.text.size() == 1))
                    cells << item.text;
            QCOMPARE(cells.join(' '), QString("1 702 A 2 703 A 3 701 B"));
        }
        const QString text = pdfText(report, f.file("table.pdf"));
        const QStringList lines = text.split('\n');
        // -1 means not found. Asking for b above a found a covers both, and shows that the last of
        // group A stands before group B.
        int a = -1, b = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains("703"))
                a = i;
            if (lines[i].contains("701"))
                b = i;
        }
        QVERIFY2(a >= 0 && b > a, qPrintable(text));
    }

    void badLogoBytesPrintWithoutALogo()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET check1 = 1", {}, store::Db::Flags);
        f.exec("INSERT INTO test (Establishment_Logo) VALUES (?)", {QByteArray("not a picture")}, store::Db::Logo);
        FrmkLID w;
        // The logo is switched on and a row exists, so a null image here comes from bytes that
        // cannot be decoded.
        QVERIFY(w.logo().isNull());
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        img.save(&buf, "PNG");
        f.exec("UPDATE test SET Establishment_Logo = ?", {png}, store::Db::Logo);
        // The same window gives the new picture, so logo() must not keep an earlier result.
        QCOMPARE(w.logo().size(), QSize(20, 10));
        // The picture is still stored and valid; the flag alone takes it off the print.
        f.exec("UPDATE Theme SET check1 = 0", {}, store::Db::Flags);
        QVERIFY(w.logo().isNull());
    }
};

QTEST_MAIN(TestScoring)
#include "test_scoring.moc"
