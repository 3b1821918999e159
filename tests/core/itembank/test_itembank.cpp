/*
 * Checks the built-in table of thirteen items with four statements each, and the rules that turn a
 * statement's place into a score and a stored answer back into either. Score and place mirror each
 * other, the score being 4 minus the position. Stored text that no statement would give counts as
 * no answer, though blanks around a valid score are let through.
 */
#include "itembank.h"

#include <QSet>
#include <QTest>

using namespace darvel::itembank;

class TestItemBank : public QObject {
    Q_OBJECT
private slots:
    void headingsKeepTheirSpaces()
    {
        QCOMPARE(darvel::itembank::heading(1), QString(" A (غمگيني) "));
        QCOMPARE(darvel::itembank::heading(7), QString(" G (خود آزاررساني) "));
        QCOMPARE(darvel::itembank::heading(13), QString(" M (بي اشتهائي) "));
        QVERIFY(darvel::itembank::heading(0).isEmpty());
        QVERIFY(darvel::itembank::heading(14).isEmpty());
    }
    void fiftyTwoDistinctStatements()
    {
        QSet<QString> all;
        for (int item = 1; item <= darvel::itembank::ItemCount; ++item) {
            QVERIFY(darvel::itembank::heading(item).startsWith(' ' + darvel::itembank::letter(item) + " ("));
            for (int p = 1; p <= 4; ++p) {
                QVERIFY(!darvel::itembank::statement(item, p).isEmpty());
                all.insert(darvel::itembank::statement(item, p));
            }
        }
        // Thirteen items times four statements; a repeated text would collapse in the set and
        // lower the count.
        QCOMPARE(all.size(), 52);
        QCOMPARE(darvel::itembank::qusRows().size(), 13);
        // Rows count from 0, so row 12 is item 13, while index 4 in it is the fourth statement.
        QCOMPARE(darvel::itembank::qusRows().at(12).at(4), darvel::itembank::statement(13, 4));
    }
    void scoresComeFromThePosition()
    {
        QCOMPARE(QList<int>({darvel::itembank::score(1), darvel::itembank::score(2), darvel::itembank::score(3),
                             darvel::itembank::score(4)}),
                 QList<int>({3, 2, 1, 0}));
        QCOMPARE(darvel::itembank::position("3"), 1);
        QCOMPARE(darvel::itembank::position("0"), 4);
        // Positions start at 1, which leaves 0 to mean no answer.
        QCOMPARE(darvel::itembank::position(""), 0);
        QCOMPARE(darvel::itembank::position("7"), 0);
    }

    // The one reading of an answer field, which the scoring, the history and the exports share.
    void storedScore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("score"); // -1: no answer
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("blanks around") << " 2 " << 2;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("leading zero") << "01" << -1;
        QTest::newRow("sign") << "+1" << -1;
        QTest::newRow("no statement gives it") << "7" << -1;
        QTest::newRow("fraction") << "2.5" << -1;
        QTest::newRow("Persian digit") << "۲" << -1;
        QTest::newRow("text") << "x" << -1;
    }
    void storedScore()
    {
        QFETCH(QString, stored);
        QFETCH(int, score);
        QCOMPARE(darvel::itembank::storedScore(stored), score < 0 ? std::nullopt : std::optional<int>(score));
        // For " 2 " the score is 2 and the position 4 - 2 = 2; without an answer it is 0.
        QCOMPARE(darvel::itembank::position(stored), score < 0 ? 0 : 4 - score);
    }
};

QTEST_GUILESS_MAIN(TestItemBank)
#include "test_itembank.moc"
