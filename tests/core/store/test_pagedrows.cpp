/*
 * Compares PagedRows with a plain SQL listing of the same rows on both engines. seed() leaves gaps
 * in the keys, the first test visits places in several orders, over the whole table or one group,
 * and the second follows the stepwise search for markers. reset() comes before the first read and
 * again after the view's filter changes.
 */
#include "engines.h"
#include "pagedrows.h"

#include <QRandomGenerator>

using namespace darvel;
using store::Db;
using store::PagedRows;

// Rows by their place, on both engines: whichever way a place is reached (from the first
// row, from the last, from a page held, from a marker), it reads the row that stands there.
class TestPagedRows : public QObject {
    Q_OBJECT
private:
    // 600 subjects, every seventh then deleted, so that a row's place is not its key.
    static void seed()
    {
        // Group is an SQL keyword, so the name must be quoted as the engine expects.
        const QString group = store::quoted(Db::Main, QStringLiteral("Group"));
        QVERIFY(DataFolderFixture::exec(
            QStringLiteral("INSERT INTO IDE (Code, FName, %1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < 600) SELECT CAST(i AS TEXT), 'n', CASE WHEN i % 3 = 0 THEN 'B' ELSE 'A' "
                           "END FROM n")
                .arg(group)));
        // Codes 7, 14 and so on up to 595 go, 85 in all, which leaves 515 rows. Place 6 then holds
        // code 8, since places count from 0 and code 7 is gone. Group B keeps 172 of its 200.
        QVERIFY(DataFolderFixture::exec(QStringLiteral("DELETE FROM IDE WHERE CAST(Code AS INTEGER) % 7 = 0")));
    }

private slots:
    void everyPlaceReadsItsRow_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("group"); // empty: the whole table
        QTest::addColumn<QString>("order");
        // Two engines, two selections and four orders make 16 rows.
        for (bool server : {false, true})
            for (const char* group : {"", "B"})
                for (const char* order : {"forward", "from the end", "jumps", "jumps after the markers"})
                    QTest::addRow("%s, %s, %s", server ? "postgresql" : "sqlite", *group ? "one group" : "all", order)
                        << server << QString::fromLatin1(group) << QString::fromLatin1(order);
    }
    void everyPlaceReadsItsRow()
    {
        QFETCH(QString, group);
        QFETCH(QString, order);
        ENGINE_FIXTURE(f);
        seed();
        const QString where =
            group.isEmpty() ? QString()
                            : QStringLiteral(" WHERE %1 = 'B'").arg(store::quoted(Db::Main, QStringLiteral("Group")));
        // The reference comes from one plain query, independent of the pages, in the same rowid
        // order that PagedRows must keep.
        const QStringList expected = DataFolderFixture::column("SELECT Code FROM IDE" + where + " ORDER BY rowid");
        store::TableView view(Db::Main, QStringLiteral("IDE"));
        if (!group.isEmpty())
            view.filterByField(QStringLiteral("Group"), group);
        // Pages of 10 rows, at most 5 pages held, and a marker every 4 pages, which is every 40
        // rows. The field order fixes the order of the values in a returned row.
        PagedRows rows(&view, {QStringLiteral("Code"), QStringLiteral("Group")}, {10, 5, 4});
        rows.reset();
        QCOMPARE(rows.count(), expected.size());

        QVector<int> places;
        const int n = int(expected.size());
        if (order == "forward") {
            for (int i = 0; i < n; ++i)
                places << i;
        } else if (order == "from the end") {
            for (int i = n - 1; i >= 0; --i)
                places << i;
        } else {
            if (order == "jumps after the markers") {
                // The generous budget lets one call finish; false means that nothing is left to
                // find.
                QVERIFY(!rows.findMarkers(60000));
                QVERIFY(rows.markersComplete());
            }
            // The fixed seed repeats the same jumps in each run, so a failure can be reproduced.
            QRandomGenerator rng(29);
            // The last, first and middle places come first, as the longest jumps with few pages
            // held yet.
            places << n - 1 << 0 << n / 2;
            for (int i = 0; i < 200; ++i)
                places << int(rng.bounded(n));
        }
        for (int place : places) {
            const QStringList row = rows.row(place);
            QVERIFY2(
                row.value(0) == expected.at(place),
                qPrintable(QStringLiteral("place %1: %2, not %3").arg(place).arg(row.value(0), expected.at(place))));
            if (!group.isEmpty())
                QCOMPARE(row.value(1), group);
            // Checked after each read, because the limit must hold throughout and not just at the
            // end.
            QVERIFY(rows.heldPages() <= 5);
        }
        // Just past either end the answer is an empty row, not an error or the nearest row.
        QVERIFY(rows.row(n).isEmpty());
        QVERIFY(rows.row(-1).isEmpty());
    }

    void markersAreFoundAFewAtATime_data() { engineRows(); }
    void markersAreFoundAFewAtATime()
    {
        ENGINE_FIXTURE(f);
        seed();
        store::TableView view(Db::Main, QStringLiteral("IDE"));
        PagedRows rows(&view, {QStringLiteral("Code")}, {10, 5, 4});
        rows.reset();
        int slices = 0;
        // With a budget of 0 a call does one step and returns true while more remain. Markers at
        // 40, 80, up to 480 make 12 such calls, and the next returns false. The bound of 100 stops
        // a search that would not end.
        while (rows.findMarkers(0))
            QVERIFY(++slices < 100);
        // 515 rows, a marker every 40: each slice finds one, the last one says it was the last
        QCOMPARE(slices, 12);
        // The last of the 515 places holds code 600, which is not a multiple of 7 and so was kept.
        QCOMPARE(rows.row(514).value(0), QStringLiteral("600"));

        // an empty view has nothing to find
        view.filterByField(QStringLiteral("Code"), QStringLiteral("none"));
        rows.reset();
        QCOMPARE(rows.count(), 0);
        QVERIFY(rows.markersComplete());
        QVERIFY(rows.row(0).isEmpty());
    }
};

QTEST_MAIN(TestPagedRows)
#include "test_pagedrows.moc"
