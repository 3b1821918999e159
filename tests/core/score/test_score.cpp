/*
 * Follows a questionnaire from its answer strings to the printed result. score() adds up the
 * answers and lists the unanswered items, and carries the band, the item scores and the attention
 * mark along; bandSentence() is checked by itself at the band edges. The last tests cover the row
 * order for printing and the writing of the PDF to a device. Answers are indexed from 0, but
 * unanswered items are numbered from 1.
 */
#include "bands.h"
#include "report.h"
#include "score.h"

#include <QBuffer>
#include <QTest>

using namespace darvel;

// The score, its band and the reports' content, without a window.
class TestScore : public QObject {
    Q_OBJECT
private slots:
    void score_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<int>>("unanswered");
        const QStringList all3(13, QStringLiteral("3"));
        // A list that is too short leaves the rest unanswered instead of failing.
        QTest::newRow("none") << QStringList() << 0.0 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        QTest::newRow("all answered") << all3 << 39.0 << QList<int>{};
        // The eleven answers between give 6 + 6 + 6 = 18; places 0 and 12 of the list are reported
        // as items 1 and 13.
        QTest::newRow("first and last missing")
            << QStringList{"", "1", "2", "3", "0", "1", "2", "3", "0", "1", "2", "3", ""} << 18.0 << QList<int>{1, 13};
        // The total equals that of an empty form, so only the list of unanswered items tells the
        // two apart.
        QTest::newRow("zero is an answer") << QStringList(13, QStringLiteral("0")) << 0.0 << QList<int>{};
        // Neither "x" nor "7" adds to the total, which is eleven times 2.
        QTest::newRow("a value no statement gives is unanswered")
            << QStringList{"x", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "7"} << 22.0
            << QList<int>{1, 13};
        QTest::newRow("spaces around a score") << QStringList(13, QStringLiteral(" 1 ")) << 13.0 << QList<int>{};
        // Fourteen answers of 3 would make 42; the total stays at 39.
        QTest::newRow("items past 13 are not counted") << (all3 + QStringList{"3"}) << 39.0 << QList<int>{};
    }
    void score()
    {
        QFETCH(QStringList, answers);
        QFETCH(double, total);
        QFETCH(QList<int>, unanswered);
        const score::Score s = score::score(answers);
        QCOMPARE(s.total, total);
        QCOMPARE(s.unanswered, unanswered);
    }

    // What the scoring window shows and stores comes whole from the score: the band of the total,
    // the item scores the history keeps and the attention mark.
    void scoreCarriesItsBandItemsAndAttention()
    {
        QStringList answers(13, QStringLiteral("0"));
        answers[6] = QStringLiteral("1"); // G, the item the bank marks
        // Reads as 1 if parsed as a number, yet it has to count as unanswered. The total of 1
        // below therefore comes from G alone.
        answers[0] = QStringLiteral("01");
        const score::Score s = score::score(answers);
        QCOMPARE(s.total, 1.0);
        QCOMPARE(s.band, QString(" تقريباً هيچگونه افسردگي وجود ندارد "));
        QCOMPARE(s.unanswered, QList<int>{1});
        // An unanswered item has no value at all, which keeps it distinct from an answer of 0.
        QVERIFY(!s.items[0].has_value());
        QCOMPARE(s.items[6], std::optional<int>(1));
        QVERIFY(s.attention);
        // Nothing else changes between the two calls, so the mark is shown to hang on this item.
        answers[6] = QStringLiteral("0");
        QVERIFY(!score::score(answers).attention);
        QCOMPARE(score::score(QStringList(13, QStringLiteral("3"))).band, QString(" افسردگي شديد وجود دارد "));
    }

    void bands_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("sentence");
        // The rows stand at both ends of each band: 0, 1, 2 to 3, 4 to 7, 8 to 10, 11 to 14 and 15
        // to 39. The blanks around a sentence are part of it and are compared too.
        QTest::newRow("0") << 0.0 << " هيچگونه افسردگي وجود ندارد ";
        QTest::newRow("1") << 1.0 << " تقريباً هيچگونه افسردگي وجود ندارد ";
        QTest::newRow("2") << 2.0 << " افسردگي ناچيز وجود دارد ";
        QTest::newRow("3") << 3.0 << " افسردگي ناچيز وجود دارد ";
        QTest::newRow("4") << 4.0 << " افسردگي خفيف وجود دارد ";
        QTest::newRow("7") << 7.0 << " افسردگي خفيف وجود دارد ";
        QTest::newRow("8") << 8.0 << " افسردگي متوسط(بيشتر از خفيف) وجود دارد ";
        QTest::newRow("10") << 10.0 << " افسردگي متوسط(بيشتر از خفيف) وجود دارد ";
        QTest::newRow("11") << 11.0 << " افسردگي متوسط(كمتر از شديد) وجود دارد ";
        QTest::newRow("14") << 14.0 << " افسردگي متوسط(كمتر از شديد) وجود دارد ";
        QTest::newRow("15") << 15.0 << " افسردگي شديد وجود دارد ";
        QTest::newRow("39") << 39.0 << " افسردگي شديد وجود دارد ";
        QTest::newRow("negative") << -1.0 << "";
        // The band below ends at 3 and the next starts at 4. A total is not rounded into either,
        // so the sentence is empty.
        QTest::newRow("between bands") << 3.5 << "";
    }
    void bands()
    {
        QFETCH(double, total);
        QFETCH(QString, sentence);
        QCOMPARE(score::bandSentence(total), sentence);
    }

    void subjectTableIsInGroupOrderKeepingTableOrderWithinAGroup()
    {
        // The second column is the group. Rows 2 and 4 come first as A, then 1 and 3 as B; a sort
        // that isn't stable could swap the rows within a group.
        const QVector<QStringList> rows{{"1", "B"}, {"2", "A"}, {"3", "B"}, {"4", "A"}};
        const QVector<QStringList> expected{{"2", "A"}, {"4", "A"}, {"1", "B"}, {"3", "B"}};
        QCOMPARE(score::inPrintOrder(rows), expected);
    }

    void pdfIsWrittenToTheDevice()
    {
        score::SubjectDetails d;
        d.code = QStringLiteral("3");
        QBuffer pdf;
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        QString error;
        QVERIFY(score::writePdf(score::resultSheet(d, "9", " افسردگي خفيف وجود دارد ", "", QImage()), &pdf, &error));
        QVERIFY(pdf.data().startsWith("%PDF-"));
        // The end mark shows that the document was finished and not just begun; trimming removes a
        // line break after it.
        QVERIFY(pdf.data().trimmed().endsWith("%%EOF"));
    }

    void deviceNotOpenForWritingIsAnError()
    {
        // Never opened, so the write has to fail with a message and leave the buffer empty.
        QBuffer closed;
        QString error;
        QVERIFY(!score::writePdf(score::resultSheet({}, "0", "", "", QImage()), &closed, &error));
        QCOMPARE(error, QString("پرونده‌ی PDF نوشته نشد."));
        QVERIFY(closed.data().isEmpty());
    }
};

QTEST_MAIN(TestScore)
#include "test_score.moc"
