/*
 * Checks how the progress chart places its points, and what the printed chart really shows. The
 * placing is tested on plain numbers through score::spreadApart. For the rest, a sheet with a
 * history is saved as a PDF and its second page is read back with the external programs pdftotext
 * and pdfimages, which must be installed. entriesOf makes the history from short scorings,
 * pdfTexts turns the page into texts with boxes in the sheet's units, and the test sorts these
 * into axis numbers, totals and dates by position and content.
 */
#include "fixture.h"
#include "historysheet.h"
#include "persian.h"
#include "progressplot.h"
#include "report.h"
#include "reportpreview.h"
#include "ui.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <numeric>

using namespace darvel;

namespace {
// One scoring as the data rows write it; entriesOf fills in the rest of a history entry.
struct Scoring {
    QString day; // yyyy-MM-dd
    // HH:mm:ss, since it is joined to the day as an ISO moment and also stored as the entry's own
    // time text.
    QString time;
    int total;
};

// Entries as the history keeps them, with Solar Hijri dates made up from the days' order
// (the sheet takes the date as stored).
QVector<record::HistoryEntry> entriesOf(const QList<Scoring>& scorings)
{
    QVector<record::HistoryEntry> out;
    for (const Scoring& s : scorings) {
        record::HistoryEntry e;
        e.code = QStringLiteral("7");
        e.moment = QDateTime::fromString(s.day + QLatin1Char('T') + s.time, Qt::ISODate);
        const QDate d = e.moment.date();
        // The month moves back by three and wraps round: September 20 becomes 1405/06/20, January
        // 5 becomes 1405/10/05. The year is fixed, so scorings must stay within one Gregorian year
        // for different days to keep different dates.
        e.solarDate = QStringLiteral("1405/%1/%2")
                          .arg(d.month() - 3 > 0 ? d.month() - 3 : d.month() + 9, 2, 10, QLatin1Char('0'))
                          .arg(d.day(), 2, 10, QLatin1Char('0'));
        e.solarTime = s.time;
        e.total = s.total;
        e.band = QStringLiteral("افسردگي خفيف وجود دارد");
        out << e;
    }
    return out;
}

// At first a single glyph or word as pdftotext reports it, later the joined text with the box
// around all its parts.
struct Word {
    QString text;
    QRectF box;
};

// The texts of one page of a PDF with their boxes, in twips of the sheet's layout. pdftotext
// gives Persian glyph by glyph: glyphs on one line that touch are joined into their text.
QList<Word> pdfTexts(const QString& path, int page)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
    // The result is not checked here: without the program or its output no text is found, and the
    // caller fails on the empty chart.
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const auto size = QRegularExpression("<page width=\"([^\"]*)\" height=\"([^\"]*)\"").match(html);
    // 8 mm in points, about 22.7.
    const double margin = 8 / 25.4 * 72;
    // Points for one unit of the layout, which is 6300 by 8800 and must fit inside the margins
    // both ways, so the smaller ratio counts. A page of 595 by 842 points gives 0.0872 and 0.0905,
    // and 0.0872 is used. A change to the layout's size or margin has to be repeated here, or
    // every box is misplaced.
    const double scale =
        qMin((size.captured(1).toDouble() - 2 * margin) / 6300, (size.captured(2).toDouble() - 2 * margin) / 8800);
    QList<Word> glyphs;
    const QRegularExpression word(
        "<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">([^<]*)</word>");
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        auto twips = [&](int i) { return (w.captured(i).toDouble() - margin) / scale; };
        // Compatibility normalisation turns the shaped forms of Arabic letters back into the plain
        // letters.
        glyphs << Word{w.captured(5).normalized(QString::NormalizationForm_KC),
                       QRectF(QPointF(twips(1), twips(2)), QPointF(twips(3), twips(4)))};
    }
    // Sorted by left edge, so the pieces are later joined from left to right. That is the reading
    // order of numbers and dates; Persian words come out in the order they stand on the page,
    // reversed.
    std::sort(glyphs.begin(), glyphs.end(), [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
    // Each glyph starts as a group of its own, pointing to itself. root follows the pointers to
    // the group's head and shortens the path on its way.
    QVector<int> group(glyphs.size());
    std::iota(group.begin(), group.end(), 0);
    std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
    for (int i = 0; i < glyphs.size(); ++i)
        for (int j = i + 1; j < glyphs.size(); ++j) {
            const QRectF a = glyphs.at(i).box, b = glyphs.at(j).box;
            // Same line means centres less than 15 apart; touching means a gap under 12, negative
            // when boxes overlap. Boxes from 100 to 140 and from 148 to 180 have a gap of 8 and
            // are joined; a second one starting at 155 stays apart. Two totals printed this close
            // would also merge into one number, and the comparison of totals would then fail.
            if (qAbs(a.center().y() - b.center().y()) < 15
                && qMax(a.left(), b.left()) - qMin(a.right(), b.right()) < 12)
                group[root(j)] = root(i);
        }
    QMap<int, Word> joined;
    for (int i = 0; i < glyphs.size(); ++i) {
        Word& w = joined[root(i)];
        w.text += glyphs.at(i).text;
        w.box = w.box.isNull() ? glyphs.at(i).box : w.box.united(glyphs.at(i).box);
    }
    return joined.values();
}

// Whole text in ASCII or Persian digits; a date fails because of its slashes, which keeps it out
// of the totals.
bool isNumber(const QString& text)
{
    static const QRegularExpression number("^[0-9\u06F0-\u06F9]+$");
    return number.match(text).hasMatch();
}
} // namespace

// The progress chart of the printed sheet: every scoring shown and readable, however close
// together the scorings were.
class TestProgressPlot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        shell::installFonts();
        shell::installConventions(qApp);
    }
    void cleanup() { base::setLatinDigits(false); }

    void pointsStandApartInTheirOrder_data()
    {
        QTest::addColumn<QVector<double>>("ideal");
        QTest::addColumn<double>("gap");
        QTest::addColumn<QVector<double>>("expected");
        // clang-format off
        QTest::newRow("far apart: where they are") << QVector<double>{10, 50, 90} << 10.0 << QVector<double>{10, 50, 90};
        // The run keeps its centre: three points 10 apart around 50.
        QTest::newRow("three at one moment: around it") << QVector<double>{50, 50, 50} << 10.0
                                                        << QVector<double>{40, 50, 60};
        // The three at 20 spread to 10, 20 and 30; 90 is still far enough from 30 to stay.
        QTest::newRow("a day's run beside a later one") << QVector<double>{20, 20, 20, 90} << 10.0
                                                        << QVector<double>{10, 20, 30, 90};
        // Spread separately, the pairs would be 35, 45 and 50, 60, with only 5 between them.
        // Joined, the four stand around their mean of 47.5, from 32.5 to 62.5.
        QTest::newRow("runs that meet become one") << QVector<double>{40, 40, 55, 55} << 10.0
                                                   << QVector<double>{32.5, 42.5, 52.5, 62.5};
        // Centred on 0 the run would begin at -10, so it is moved to begin at the edge.
        QTest::newRow("a run at the edge stays inside") << QVector<double>{0, 0, 0} << 10.0
                                                        << QVector<double>{0, 10, 20};
        // Four points 40 apart need 120 and the room is 100, so the gap shrinks to a third of the
        // room.
        QTest::newRow("too many for the room: evenly") << QVector<double>{50, 50, 50, 50} << 40.0
                                                       << QVector<double>{0, 33.3333, 66.6667, 100};
        // clang-format on
    }
    void pointsStandApartInTheirOrder()
    {
        QFETCH(QVector<double>, ideal);
        QFETCH(double, gap);
        QFETCH(QVector<double>, expected);
        const QVector<double> got = score::spreadApart(ideal, gap, 0, 100);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got.at(i) - expected.at(i)) < 0.01,
                     qPrintable(QString("point %1 at %2, expected %3").arg(i).arg(got.at(i)).arg(expected.at(i))));
    }

    void sheetShowsEveryTotalWithoutOverlap_data()
    {
        QTest::addColumn<QList<Scoring>>("scorings");
        QTest::addColumn<bool>("latin");
        // Three scorings share November 20 and two of those have the total 9, so a point hidden
        // behind its equal would be missed in the count.
        const QList<Scoring> oneDayAndOthers{{"2026-09-20", "09:00:00", 14}, {"2026-10-20", "09:10:00", 11},
                                             {"2026-11-20", "10:00:00", 9},  {"2026-11-20", "10:20:00", 12},
                                             {"2026-11-20", "11:00:00", 9},  {"2026-12-18", "09:00:00", 6}};
        QTest::newRow("three on one day among others") << oneDayAndOthers << false;
        QTest::newRow("the same in Latin digits") << oneDayAndOthers << true;
        QTest::newRow("a whole history on one day") << QList<Scoring>{{"2026-12-18", "09:00:00", 20},
                                                                      {"2026-12-18", "09:05:00", 21},
                                                                      {"2026-12-18", "09:10:00", 19},
                                                                      {"2026-12-18", "09:15:00", 20}}
                                                    << false;
        // at the top and bottom of the scale, where a label above or below would leave the plot
        QTest::newRow("extremes on one day") << QList<Scoring>{{"2026-11-01", "09:00:00", 39},
                                                               {"2026-11-01", "09:30:00", 39},
                                                               {"2026-11-01", "10:00:00", 0},
                                                               {"2026-11-02", "10:00:00", 0},
                                                               {"2026-11-03", "10:00:00", 38}}
                                             << false;
        QList<Scoring> year;
        // Pairs of neighbouring days, a pair every 30 days: offsets 0, 1, 30, 31 and so on to 331,
        // all inside 2026. The totals step by 7 modulo 40, so the 24 are all different.
        for (int i = 0; i < 24; ++i)
            year << Scoring{QDate(2026, 1, 5).addDays(i / 2 * 30 + i % 2).toString(Qt::ISODate), "10:00:00",
                            (i * 7) % 40};
        QTest::newRow("two a month for a year") << year << false;
    }
    void sheetShowsEveryTotalWithoutOverlap()
    {
        QFETCH(QList<Scoring>, scorings);
        QFETCH(bool, latin);
        // Set before the sheet is built, so that its texts and the expected ones below use the
        // same digits.
        base::setLatinDigits(latin);
        DataFolderFixture f;
        const QVector<record::HistoryEntry> entries = entriesOf(scorings);
        score::Report sheet =
            score::resultSheet({"7", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, "6",
                               QStringLiteral(" افسردگي خفيف وجود دارد "), QString(), QImage());
        score::addHistorySection(sheet, entries);
        const QString path = f.file("sheet.pdf");
        QVERIFY(scoring::savePdf(sheet, path));

        // The chart is what stands above the table.
        QList<Word> chart;
        for (const Word& w : pdfTexts(path, 2))
            if (w.box.bottom() < 800 + 3100)
                chart << w;
        QVERIFY(!chart.isEmpty());
        // The score axis is the column of numbers at the right, each beside the axis; the
        // other numbers are the totals, one for every scoring, in the reader's digits.
        double axis = 0;
        // The rightmost number marks the axis column. A number whose left edge lies within 20
        // units of it belongs to the axis, every other one is taken for a total.
        for (const Word& w : std::as_const(chart))
            if (isNumber(w.text))
                axis = qMax(axis, w.box.left());
        auto onAxis = [&](const Word& w) { return isNumber(w.text) && w.box.left() > axis - 20; };
        QStringList shown, expected, axisNumbers;
        for (const Word& w : std::as_const(chart))
            if (onAxis(w))
                axisNumbers << w.text;
            else if (isNumber(w.text))
                shown << w.text;
        // No total touches another text of the chart, nor does a date or a title: the numbers
        // of the axis alone stand closer than their fonts' full height, as they are meant to.
        for (int i = 0; i < chart.size(); ++i)
            for (int j = i + 1; j < chart.size(); ++j)
                if (!onAxis(chart.at(i)) || !onAxis(chart.at(j)))
                    QVERIFY2(!chart.at(i).box.intersects(chart.at(j).box),
                             qPrintable(QString("«%1» over «%2»").arg(chart.at(i).text, chart.at(j).text)));
        for (const record::HistoryEntry& e : entries)
            expected << base::displayNumber(e.total);
        // Sorted because position does not matter here, but repeats do: two totals of 9 need two
        // nines on the chart.
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        // The axis has the same 14 numbers in every row, whatever the scorings.
        QCOMPARE(axisNumbers.size(), 14);
        QVERIFY(axisNumbers.contains(latin ? QStringLiteral("39") : QStringLiteral("۳۹")));
        // Each day's date once, under the axis, in the reader's digits.
        QStringList dates;
        for (const Word& w : std::as_const(chart))
            if (w.text.contains(QLatin1Char('/')))
                dates << w.text;
        QStringList days;
        for (const record::HistoryEntry& e : entries)
            if (!days.contains(base::displayDigits(e.solarDate)))
                days << base::displayDigits(e.solarDate);
        // Six scorings on four days must show four dates. A longer history may leave some out, so
        // there only the dates that do appear are checked against the entries.
        if (entries.size() <= 8)
            QCOMPARE(dates.size(), days.size());
        for (const QString& d : std::as_const(dates))
            QVERIFY2(days.contains(d), qPrintable(d));
    }

    // Drawn as lines and shapes, not as a picture: sharp at every zoom, in the preview and the PDF.
    void chartIsDrawnNotPictured()
    {
        DataFolderFixture f;
        score::Report sheet = score::resultSheet({"7", "a", "b", "زن", "34", "", "", "1405/09/27", "10:15:00"}, "6",
                                                 QString(), QString(), QImage());
        score::addHistorySection(sheet, entriesOf({{"2026-09-20", "09:00:00", 14}, {"2026-12-18", "09:00:00", 6}}));
        QVERIFY(scoring::savePdf(sheet, f.file("sheet.pdf")));
        QProcess p;
        p.start("pdfimages", {"-list", "-f", "2", "-l", "2", f.file("sheet.pdf")});
        // Checked here, unlike in pdfTexts, so a missing pdfimages is reported as such and not as
        // a wrong count of lines.
        QVERIFY(p.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // a heading, a rule and the page frame alone
        QCOMPARE(lines.size(), 3);
    }
};

QTEST_MAIN(TestProgressPlot)
#include "test_progressplot.moc"
