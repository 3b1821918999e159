/*
 * Checks the conversion of Gregorian dates to solar calendar text. A table pins single dates in
 * each style, two moments near midnight pin the time zone rule, and a walk through the years 1332
 * to 1500 compares leap years and year ends with a fixed list. The walk takes its dates from that
 * list and not from the code under test, so the two stay independent.
 */
#include "solar.h"

#include <QTest>
#include <QTimeZone>

using namespace darvel::calendar;

class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void styles_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << QDate(1953, 3, 21) << 0 << "1332/01/01";
        // The day before the first supported one has no date, yet the style's separators are still
        // written: slashes in style 0, dots in style 4.
        QTest::newRow("before epoch") << QDate(1953, 3, 20) << 0 << "/0/0";
        QTest::newRow("before epoch style 4") << QDate(1953, 3, 20) << 4 << "..";
        QTest::newRow("leap 1395 last day") << QDate(2017, 3, 20) << 0 << "1395/12/30";
        QTest::newRow("1396 new year") << QDate(2017, 3, 21) << 0 << "1396/01/01";
        QTest::newRow("1402 last day") << QDate(2024, 3, 19) << 0 << "1402/12/29";
        QTest::newRow("1403 new year") << QDate(2024, 3, 20) << 0 << "1403/01/01";
        QTest::newRow("1404 new year") << QDate(2025, 3, 21) << 0 << "1404/01/01";
        // The first six months have 31 days each, 186 together. The year 1395 began on 20 March
        // 2016, so 186 days later, on 22 September, the seventh month starts.
        QTest::newRow("31st of Shahrivar") << QDate(2016, 9, 21) << 0 << "1395/06/31";
        QTest::newRow("1st of Mehr") << QDate(2016, 9, 22) << 0 << "1395/07/01";
        // 5 April is 15 days after the new year on 21 March, hence day 16. Style 4 leaves month
        // and day unpadded, while style 0 writes 01/16 for the same date.
        QTest::newRow("style 4") << QDate(2017, 4, 5) << 4 << "1396.1.16";
        QTest::newRow("style 0 same day") << QDate(2017, 4, 5) << 0 << "1396/01/16";
        QTest::newRow("style 0 example") << QDate(2018, 3, 15) << 0 << "1396/12/24";
        QTest::newRow("style 1") << QDate(2018, 3, 15) << 1 << "24 اسفند 1396";
        QTest::newRow("style 2") << QDate(2018, 3, 15) << 2 << "پنجشنبه 1396/12/24";
        QTest::newRow("style 3") << QDate(2018, 3, 15) << 3 << "پنجشنبه 24 اسفند 1396";
        QTest::newRow("saturday") << QDate(2018, 3, 17) << 2 << "شنبه 1396/12/26";
        QTest::newRow("sunday") << QDate(2018, 3, 18) << 2 << "يکشنبه 1396/12/27";
        // A style number outside 0 to 4 gives an empty text, not a fallback to the default style.
        QTest::newRow("other style") << QDate(2018, 3, 15) << 5 << "";
        QTest::newRow("1436 is leap") << QDate(2058, 3, 20) << 0 << "1436/12/30";
        QTest::newRow("1437 new year") << QDate(2058, 3, 21) << 0 << "1437/01/01";
        QTest::newRow("end of 1500") << QDate(2122, 3, 20) << 0 << "1500/12/29";
    }
    void styles()
    {
        QFETCH(QDate, date);
        QFETCH(int, style);
        QFETCH(QString, text);
        QCOMPARE(SolarDate(QDateTime(date, QTime(13, 7)), style), text);
    }

    // A moment names the day of the place it was taken in, not the day in Greenwich: ten past
    // midnight in Tehran is already the new year, five to midnight in Los Angeles is not yet.
    void momentNamesTheDayWhereItWasTaken()
    {
        // In Greenwich these moments fall on the other day: 00:10 in Tehran is 20:40 on 20 March,
        // and 23:55 in Los Angeles is 06:55 on 21 March. Converting to UTC first would therefore
        // swap the two expected results.
        const QDateTime tehran(QDate(2025, 3, 21), QTime(0, 10), QTimeZone("Asia/Tehran"));
        const QDateTime losAngeles(QDate(2025, 3, 20), QTime(23, 55), QTimeZone("America/Los_Angeles"));
        QVERIFY2(tehran.timeZone().isValid() && losAngeles.timeZone().isValid(), "the time zone database is missing");
        QCOMPARE(SolarDate(tehran, 0), QString("1404/01/01"));
        QCOMPARE(SolarDate(losAngeles, 0), QString("1403/12/30"));
    }

    void defaultStyleIsZero() { QCOMPARE(SolarDate(QDate(2018, 3, 15)), QString("1396/12/24")); }

    void negativeDayCountIsEmpty() { QVERIFY(!SolarFromDays(-1).valid); }

    // Every year's first day from 1332 to 1500 falls where the official calendar puts it.
    void everyNewYearAgreesWithTheOfficialLeapYears()
    {
        // The gap is usually four years but sometimes five, as from 1370 to 1375, so a plain
        // division by four cannot reproduce this list.
        const QList<int> leap = {1333, 1337, 1342, 1346, 1350, 1354, 1358, 1362, 1366, 1370, 1375, 1379, 1383, 1387,
                                 1391, 1395, 1399, 1403, 1408, 1412, 1416, 1420, 1424, 1428, 1432, 1436, 1441, 1445,
                                 1449, 1453, 1457, 1461, 1465, 1469, 1474, 1478, 1482, 1486, 1490, 1494, 1498};
        QDate newYear(1953, 3, 21);
        for (int year = 1332; year <= 1500; ++year) {
            QCOMPARE(IsSolarLeapYear(year), leap.contains(year));
            QCOMPARE(SolarDate(newYear, 0), QStringLiteral("%1/01/01").arg(year));
            // A year's last day is 364 days after its first, or 365 in a leap year: 1333 starts on
            // 21 March 1954 and ends on 21 March 1955, written 1333/12/30.
            const QDate lastDay = newYear.addDays(leap.contains(year) ? 365 : 364);
            QCOMPARE(SolarDate(lastDay, 0), QStringLiteral("%1/12/%2").arg(year).arg(leap.contains(year) ? 30 : 29));
            newYear = lastDay.addDays(1);
        }
        // The loop covers these two years as well, but here the answer does not depend on the
        // list.
        QCOMPARE(IsSolarLeapYear(1437), false);
        QCOMPARE(IsSolarLeapYear(1470), false);
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "test_calendar.moc"
