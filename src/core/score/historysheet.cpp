/*
 * Lays out the parts of a report that show a subject's progress and mark answers needing
 * attention. addHistorySection fills a page of its own with the plot and the table, hands it to
 * the sheet when the next row does not fit, and starts another. addAttentionBox instead draws on
 * the sheet's first page, so that page must exist before the call. Coloured fills are appended
 * ahead of the text and lines that lie over them.
 */
#include "historysheet.h"

#include "artwork.h"
#include "persiantext.h"
#include "progressplot.h"

#include <algorithm>

namespace darvel::score {

namespace {
// The sheet's cells: wrapped, centred unless told otherwise.
ReportItem cell(const QRect& r, const QString& t, int size, bool bold = false, Qt::Alignment align = Qt::AlignCenter,
                const QColor& color = Qt::black)
{
    return textItem(r, t, size, bold, align, true, color);
}

void box(QVector<ReportItem>& page, const QRect& r)
{
    page << lineItem(r.topLeft(), r.topRight()) << lineItem(r.topRight(), r.bottomRight())
         << lineItem(r.bottomRight(), r.bottomLeft()) << lineItem(r.bottomLeft(), r.topLeft());
}

// Fewer points mean a milder band, so a negative direction is the improvement.
QString directionWord(int direction)
{
    return direction < 0   ? QStringLiteral("بهبود")
           : direction > 0 ? QStringLiteral("وخامت")
                           : QStringLiteral("بدون تغییر");
}
} // namespace

QString attentionMark()
{
    return QStringLiteral("٭");
}

// Puts the mark at the cell's right edge, where a Persian line begins, and returns what is left of
// the cell for the text. At size 9 the mark takes 180 units.
QRect addAttentionMark(QVector<ReportItem>& page, const QRect& cell, int size)
{
    const int width = size * 20; // an em of the mark's type
    page << textItem(QRect(cell.right() - width, cell.top(), width, cell.height()), attentionMark(), size, true,
                     Qt::AlignCenter);
    return cell.adjusted(0, 0, -width, 0);
}

QString flaggedRowsNote()
{
    return QStringLiteral(
               "ردیف‌های رنگی، نشان‌دار با %1: پاسخ آزمودنی به گویه‌ی %2 همین امروز به بررسی "
               "درمانگر نیاز دارد.")
        .arg(attentionMark(), QChar(0x2067) + record::attentionHeading().trimmed() + QChar(0x2069));
}

void addAttentionBox(Report& sheet)
{
    if (sheet.pages.isEmpty())
        return;
    const QRect r(504, 4620, 5350, 720);
    sheet.pages[0] << fillItem(r, QColor(255, 228, 228));
    box(sheet.pages[0], r);
    const QString text = record::attentionText();
    // This cell has to stay the last item appended, because the line break below is set on the
    // page's last item.
    sheet.pages[0] << cell(r.adjusted(90, 30, -90, -30), text, 7, true, Qt::AlignCenter, QColor(190, 0, 0));
    // Too long for one line by a word: set as two balanced lines, not with "دارد." alone.
    if (const qsizetype today = text.indexOf(QStringLiteral("همین امروز")); today > 0)
        sheet.pages[0].last().lineStarts = {int(today)};
}

// Adds nothing for fewer than two entries, since there is no change to show.
void addHistorySection(Report& sheet, const QVector<record::HistoryEntry>& entries)
{
    if (entries.size() < 2)
        return;
    // Neighbouring columns share an edge: 4420 + 600 is 5020, where the column to the right
    // begins. A changed width therefore means moving its neighbours, and the first column must
    // still end at the table's right edge, 5920. The cells of a row are matched to these columns
    // by index.
    struct Column {
        const char* heading;
        int left, width;
    };
    // From the right edge to the left, as the table is read.
    static const Column columns[] = {{"تاریخ", 5020, 900},
                                     {"ساعت", 4420, 600},
                                     {"نمره کل", 3870, 550},
                                     {"درجه افسردگی", 2570, 1300},
                                     {"تغییر از نوبت پیش", 1820, 750},
                                     {"تغییر از نخستین نوبت", 1070, 750},
                                     {"تغییر درجه", 370, 700}};
    // A row is as tall as its tallest cell: a band's sentence wrapped in its column, never over
    // the rules above and below it.
    constexpr int right = 5920, headerHeight = 420, rowHeight = 300, rowPadding = 40, bottom = 8300;
    // Worked out for the whole history before paging, so the first row on a continued page still
    // compares with the last row of the page before.
    const QVector<record::ChangeRow> rows = record::changeRows(entries);

    // Only builds the page; it reaches the sheet once it is full or the table ends. The frame goes
    // in first, beneath the rest.
    auto newPage = [&](bool first) {
        QVector<ReportItem> page;
        page << pictureItem(QRect(0, 0, sheet.width, sheet.height), artwork::pageFrame(QSize(840, 1170)).toImage());
        page << cell(QRect(800, 300, 4700, 450),
                     first
                         ? QStringLiteral("روند نمره‌ها در نوبت‌های آزمون")
                         : QStringLiteral("روند نمره‌ها در نوبت‌های آزمون (دنباله)"),
                     9, true);
        return page;
    };
    QVector<ReportItem> page = newPage(true);
    int y = 800;
    page << progressItems(entries, QRect(370, y, right - 370, 3100));
    // The table starts at 4100 on the first page and its rows at 4520, leaving room for 12 rows of
    // the least height; a continued page starts its rows at 1220 and holds 23.
    y += 3100 + 200;

    // Draws at the current y and moves y below itself, so the caller can place the next row at
    // once.
    auto header = [&] {
        page << fillItem(QRect(370, y, right - 370, headerHeight), QColor(225, 225, 225));
        for (const Column& c : columns) {
            page << cell(QRect(c.left + 20, y, c.width - 40, headerHeight), QString::fromUtf8(c.heading), 5, true);
            page << lineItem(QPoint(c.left, y), QPoint(c.left, y + headerHeight));
        }
        page << lineItem(QPoint(right, y), QPoint(right, y + headerHeight));
        page << lineItem(QPoint(370, y), QPoint(right, y));
        page << lineItem(QPoint(370, y + headerHeight), QPoint(right, y + headerHeight));
        y += headerHeight;
    };
    header();
    for (const record::ChangeRow& row : rows) {
        const QStringList cells{base::displayDigits(row.date),
                                base::displayDigits(row.time),
                                base::displayNumber(row.total),
                                row.band,
                                base::displayDigits(record::pointsText(row.fromPrevious)),
                                base::displayDigits(record::pointsText(row.fromFirst)),
                                row.fromPrevious ? directionWord(row.bandDirection) : QStringLiteral("—")};
        // The texts are held back until the row's height is known, because that height decides
        // which page they go on.
        QVector<ReportItem> texts;
        int height = rowHeight;
        // The band's text gives up markSize * 20 units of width, the same width addAttentionMark
        // uses for this size. The two must agree, or text and mark would overlap.
        constexpr int band = 3, markSize = 9;
        for (int c = 0; c < cells.size(); ++c) {
            const Column& col = columns[c];
            QColor color = Qt::black;
            if (c == 6 && row.bandDirection != 0)
                color = row.bandDirection > 0 ? QColor(190, 0, 0) : QColor(0, 120, 50);
            // A flagged row carries the mark beside its band, so a black-and-white printer keeps it.
            const int mark = c == band && row.flag ? markSize * 20 : 0;
            texts << cell(QRect(col.left + 20, y, col.width - 40 - mark, rowHeight), cells.at(c), 5, false,
                          c == band ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter, color);
            // A text 380 units high makes the row 460; one of 200 needs only 280, so the row keeps
            // its 300.
            height = qMax(height, textHeight(texts.last()) + 2 * rowPadding);
        }
        // A row moves to the next page whole. One that ends exactly at the bottom limit still
        // fits.
        if (y + height > bottom) {
            sheet.pages << page;
            page = newPage(false);
            y = 800;
            header();
        }
        // Comes after the page break, so the colour lands on the same page as its row.
        if (row.flag)
            page << fillItem(QRect(370, y, right - 370, height), QColor(255, 228, 228));
        for (int c = 0; c < texts.size(); ++c) {
            ReportItem& text = texts[c];
            // The texts were measured at the y before a possible page break; here they get their
            // final top and the full row height, which centres short cells beside a wrapped one.
            text.rect.moveTop(y);
            text.rect.setHeight(height);
            if (c == band && row.flag)
                addAttentionMark(page, QRect(columns[c].left + 20, y, columns[c].width - 40, height), markSize);
            page << text << lineItem(QPoint(columns[c].left, y), QPoint(columns[c].left, y + height));
        }
        page << lineItem(QPoint(right, y), QPoint(right, y + height));
        page << lineItem(QPoint(370, y + height), QPoint(right, y + height));
        y += height;
    }
    // The note appears only when some row is flagged and the table ends above 7900; it does not
    // open a page of its own.
    if (y + 400 < bottom && std::any_of(rows.begin(), rows.end(), [](const record::ChangeRow& r) { return r.flag; }))
        page << cell(
            QRect(370, y + 80, right - 370, 320),
            QStringLiteral(
                "ردیف‌های رنگی، نشان‌دار با %1: پاسخ گویه‌ی %2 در آن نوبت نیاز به توجه "
                "درمانگر داشت.")
                .arg(attentionMark(), QChar(0x2067) + record::attentionHeading().trimmed() + QChar(0x2069)),
            5, false, Qt::AlignRight | Qt::AlignVCenter, QColor(190, 0, 0));
    // The last page is still held locally, since the loop hands over only pages that another row
    // has overrun.
    sheet.pages << page;
}

} // namespace darvel::score
