/*
 * Checks which code ProposeCode() offers when the table already holds some. The test inserts the
 * codes of a data row in their listed order, reads IDE through a TableView and compares the
 * proposal. The expected values show that counting starts from the last code, not the largest, and
 * goes on past codes already taken.
 */
#include "database.h"
#include "proposecode.h"
#include "tableview.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace darvel;

// The code proposed for a new subject, on a real main database in a temporary folder.
class TestProposeCode : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row, also after a failed check, so the next row opens its
    // own folder afresh.
    void cleanup() { store::closeAll(); }

    void proposal_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("empty table") << QStringList() << "";
        QTest::newRow("after 12") << QStringList{"12"} << "13";
        // The last code is 12; 13 and 14 are taken, which leaves 15.
        QTest::newRow("13 and 14 taken") << QStringList{"13", "14", "12"} << "15";
        // Without leading digits a code counts as 0, so 1 comes next.
        QTest::newRow("A7") << QStringList{"A7"} << "1";
        QTest::newRow("A7 with 1 taken") << QStringList{"1", "A7"} << "2";
        QTest::newRow("table order 1 2 10 3") << QStringList{"1", "2", "10", "3"} << "4";
        QTest::newRow("table order 1 2 4 3") << QStringList{"1", "2", "4", "3"} << "5";
        QTest::newRow("leading blanks") << QStringList{"  8x"} << "9";
        QTest::newRow("last code smaller than an earlier one") << QStringList{"5", "1"} << "2";
    }
    void proposal()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, proposal);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(store::openDatabase(store::Db::Main, dir.path(), &error), qPrintable(error));
        QSqlQuery q(store::database(store::Db::Main));
        QVERIFY(q.prepare("INSERT INTO IDE (Code) VALUES (?)"));
        for (const QString& c : codes) {
            // After exec() the next addBindValue() fills the first placeholder again, so one
            // prepared statement serves the whole list.
            q.addBindValue(c);
            QVERIFY(q.exec());
        }
        store::TableView view(store::Db::Main, "IDE");
        QCOMPARE(registration::ProposeCode(view), proposal);
    }
};

QTEST_GUILESS_MAIN(TestProposeCode)
#include "test_proposecode.moc"
