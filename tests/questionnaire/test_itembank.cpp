/*
 * Checks the questionnaire's fixed texts, and that position() undoes score(), by plain calls
 * without a window or data folder.
 */
#include "itembank.h"

#include <QSet>
#include <QTest>

using namespace darvel::questionnaire;

class TestItemBank : public QObject {
    Q_OBJECT
private slots:
    void headingsKeepTheirSpaces()
    {
        QCOMPARE(heading(1), QString(" A (غمگيني) "));
        QCOMPARE(heading(7), QString(" G (خود آزاررساني) "));
        QCOMPARE(heading(13), QString(" M (بي اشتهائي) "));
        QVERIFY(heading(0).isEmpty());
        QVERIFY(heading(14).isEmpty());
    }
    void fiftyTwoDistinctStatements()
    {
        QSet<QString> all;
        for (int item = 1; item <= ItemCount; ++item) {
            QVERIFY(heading(item).startsWith(' ' + letter(item) + " ("));
            for (int p = 1; p <= 4; ++p) {
                QVERIFY(!statement(item, p).isEmpty());
                all.insert(statement(item, p));
            }
        }
        // 13 items with 4 statements make 52; a statement used twice would collapse in the set and
        // lower the count.
        QCOMPARE(all.size(), 52);
        QCOMPARE(qusRows().size(), 13);
        QCOMPARE(qusRows().at(12).at(4), statement(13, 4));
    }
    void scoresComeFromThePosition()
    {
        QCOMPARE(QList<int>({score(1), score(2), score(3), score(4)}), QList<int>({3, 2, 1, 0}));
        QCOMPARE(position("3"), 1);
        QCOMPARE(position("0"), 4);
        QCOMPARE(position(""), 0);
        // Position 0 stands for no choice, given for an empty text and for a score outside 0 to 3.
        QCOMPARE(position("7"), 0);
    }
};

QTEST_GUILESS_MAIN(TestItemBank)
#include "test_itembank.moc"
