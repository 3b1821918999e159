#include "historysheet.h"
#include "pdfpages.h"
#include "persiantext.h"
#include "report.h"
#include "ui.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace darvel;

namespace {
const QString moderate = QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد ");

QString writtenPdf(const score::Report& report, const QTemporaryDir& dir)
{
    const QString path = dir.filePath("report.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !score::writePdf(report, &file))
        return QString();
    return path;
}

QString wordsText(const QList<PdfWord>& words)
{
    QStringList all;
    for (const PdfWord& w : words)
        all << w.text;
    return all.join(' ');
}

// The dark pixels of a box of the page.
int ink(const QImage& page, const QRect& box)
{
    int n = 0;
    for (int y = qMax(0, box.top()); y <= qMin(page.height() - 1, box.bottom()); ++y)
        for (int x = qMax(0, box.left()); x <= qMin(page.width() - 1, box.right()); ++x)
            n += qGray(page.pixel(x, y)) < 128;
    return n;
}

record::HistoryEntry entry(int day, int total, bool flag)
{
    record::HistoryEntry e;
    e.moment = QDateTime(QDate(2025, 4, day), QTime(10, 0));
    e.solarDate = QStringLiteral("1404/01/%1").arg(day, 2, 10, QLatin1Char('0'));
    e.solarTime = QStringLiteral("10:00:00");
    e.total = total;
    e.band = moderate.trimmed();
    e.flag = flag;
    return e;
}
} // namespace

// What the sheet and the table print of long, marked and wrapped texts, read back from their PDF,
// in the program's own font.
class TestPrintedTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }

    // Values stored before the boxes had limits (a pasted document, a name without a space)
    // are cut at their end; the details stay inside the page, above the score.
    void longDetailsStayInTheirFrame()
    {
        const QString endless(10000, QChar(0x0645));
        score::SubjectDetails d{
            QString(500, QChar('7')), endless, endless, "زن", "34", "متأهل", endless, "1405/09/27", "10:15:00"};
        const score::Report sheet = score::resultSheet(d, "9", moderate, "تهران", QImage());
        QTemporaryDir dir;
        const QString pdf = writtenPdf(sheet, dir);
        QVERIFY(!pdf.isEmpty());
        const QList<PdfWord> words = pdfWords(pdf, 1, sheet.width, sheet.height);
        QVERIFY(wordsText(words).contains("...")); // the ellipsis, in its compatibility form
        // Every letter lies on the page, and the details end above the score's line.
        int details = 0;
        for (const PdfWord& w : words) {
            QVERIFY2(w.box.left() >= 0 && w.box.right() <= sheet.width,
                     qPrintable(QString("%1 from %2 to %3").arg(w.text).arg(w.box.left()).arg(w.box.right())));
            QVERIFY2(w.box.bottom() < 2800 || w.box.top() > 2800,
                     qPrintable(QString("%1 from %2 to %3").arg(w.text).arg(w.box.top()).arg(w.box.bottom())));
            details += w.text == QStringLiteral("م") && w.box.bottom() < 2880;
        }
        QVERIFY2(details > 150, qPrintable(QString::number(details))); // three long values, each cut

        QVERIFY(sheet.fileStem.size() < 300);
    }

    // A row whose answer needs attention is told by a sign in its own text, so a printer
    // without colour keeps it: in black and white the marked row differs from its twin.
    void markedRowSurvivesABlackAndWhitePrinter()
    {
        const QStringList plain{"5", "A", "30", "زن", "مجرد", "لیسانس", "9", moderate.trimmed(), ""};
        QStringList marked = plain;
        marked[8] = "1";
        const score::Report table = score::subjectTable({plain, marked}, "کلینیک مهر", "تهران", QImage());
        QTemporaryDir dir;
        const QString pdf = writtenPdf(table, dir);
        const QList<PdfWord> words = pdfWords(pdf, 1, table.width, table.height);
        QList<QRectF> bands; // the marks
        for (const PdfWord& w : words)
            if (w.text.contains(QStringLiteral("٭")))
                bands << w.box;
        QCOMPARE(bands.size(), 2); // the second row, and the note under the table

        // The two rows' band cells, as a printer without colour prints them.
        QRectF firstRow, secondRow;
        for (const score::ReportItem& item : table.pages.first())
            if (item.kind == score::ReportItem::Text && item.text.endsWith(moderate.trimmed()))
                (firstRow.isNull() ? firstRow : secondRow) = item.rect;
        QVERIFY(!firstRow.isNull() && !secondRow.isNull());
        const QImage page = pdfPageImage(pdf, 1, 150, true);
        const int a = ink(page, twipsToPixels(firstRow, table.width, table.height, 150));
        const int b = ink(page, twipsToPixels(secondRow, table.width, table.height, 150));
        QVERIFY2(b > a + 10,
                 qPrintable(QString("%1 dark pixels in the plain row, %2 in the marked one").arg(a).arg(b)));
    }

    // A code or an education stored longer than a cell holds is set smaller, then cut at its end:
    // each stays inside its own column.
    void longCellsStayInTheirColumns()
    {
        const QStringList row{QString(300, QChar('7')), "A", "30", "زن", "مجرد", QString(10000, QChar(0x0645)), "9",
                              moderate.trimmed(),       ""};
        const score::Report table = score::subjectTable({row}, "کلینیک مهر", "تهران", QImage());
        QTemporaryDir dir;
        const QString pdf = writtenPdf(table, dir);
        // the code's and the education's, from the layout; the code in the reader's digits
        const QString seven = base::displayDigits(QStringLiteral("7"));
        QList<QRectF> cells;
        for (const score::ReportItem& item : table.pages.first())
            if (item.kind == score::ReportItem::Text
                && (item.text.startsWith(QString(3, seven.at(0))) || item.text.startsWith("ممم")))
                cells << item.rect;
        QCOMPARE(cells.size(), 2);
        int inside = 0;
        for (const PdfWord& w : pdfWords(pdf, 1, table.width, table.height)) {
            if (!w.text.contains(seven) && !w.text.contains(QChar(0x0645)))
                continue;
            for (const QRectF& cell : cells)
                if (w.box.center().y() > cell.top() && w.box.center().y() < cell.bottom()
                    && w.box.center().x() > cell.left() && w.box.center().x() < cell.right()) {
                    ++inside;
                    QVERIFY2(w.box.left() >= cell.left() - 20 && w.box.right() <= cell.right() + 20,
                             qPrintable(QString("%1 from %2 to %3 in a cell from %4 to %5")
                                            .arg(w.text)
                                            .arg(w.box.left())
                                            .arg(w.box.right())
                                            .arg(cell.left())
                                            .arg(cell.right())));
                }
        }
        QVERIFY(inside >= 2);
    }

    // The history table grows each row to its wrapped sentence: no word runs over a rule.
    void historyRowsGrowToFitTheirSentences()
    {
        score::Report sheet = score::resultSheet({}, "9", moderate, "", QImage());
        QVector<record::HistoryEntry> entries;
        for (int day = 1; day <= 6; ++day)
            entries << entry(day, 8 + day % 3, day == 3);
        score::addHistorySection(sheet, entries);
        QCOMPARE(sheet.pages.size(), 2);
        QList<int> rules; // the rules across the table
        for (const score::ReportItem& item : sheet.pages[1])
            if (item.kind == score::ReportItem::Line && item.rect.top() == item.rect.bottom()
                && item.rect.width() > 5000)
                rules << item.rect.top();
        QCOMPARE(rules.size(), 2 + entries.size());
        QTemporaryDir dir;
        const QString pdf = writtenPdf(sheet, dir);
        const QList<PdfWord> words = pdfWords(pdf, 2, sheet.width, sheet.height);
        int inTable = 0;
        for (const PdfWord& w : words) {
            if (w.box.top() < rules.first() || w.box.bottom() > rules.last())
                continue;
            ++inTable;
            // a glyph box reaches a little above and below its letters
            const QRectF letters = w.box.adjusted(0, w.box.height() * 0.2, 0, -w.box.height() * 0.2);
            for (int rule : rules)
                QVERIFY2(rule <= letters.top() || rule >= letters.bottom(),
                         qPrintable(QString("«%1» from %2 to %3 over the rule at %4")
                                        .arg(w.text)
                                        .arg(letters.top())
                                        .arg(letters.bottom())
                                        .arg(rule)));
        }
        QVERIFY(inTable > 6 * entries.size());
        QVERIFY(wordsText(words).contains(QStringLiteral("٭")));
    }
};

QTEST_MAIN(TestPrintedTexts)
#include "test_printedtexts.moc"
