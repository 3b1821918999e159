/*
 * Lays out reports as pages of positioned items and draws them on a paged device. resultSheet and
 * subjectTable only place items, in units of their own sheet; paintReport scales those units to
 * whatever device it gets, and writePdf runs it on a PDF writer. Items are drawn in the order they
 * were appended, so a frame or a fill has to go in before the text that lies on it.
 */
#include "report.h"

#include "artwork.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>

namespace darvel::scoring {

namespace {
ReportItem text(const QRect& r, const QString& t, int size = 10, bool bold = false,
                Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, bool wrap = false)
{
    ReportItem i;
    i.kind = ReportItem::Text;
    i.rect = r;
    i.text = t;
    i.pointSize = size;
    i.bold = bold;
    i.align = align;
    i.wrap = wrap;
    return i;
}

ReportItem fill(const QRect& r, const QColor& c)
{
    ReportItem i;
    i.kind = ReportItem::Fill;
    i.rect = r;
    i.color = c;
    return i;
}

ReportItem line(const QPoint& a, const QPoint& b)
{
    ReportItem i;
    i.kind = ReportItem::Line;
    // QRect takes both points as inclusive corners, so topLeft() and bottomRight() give back
    // exactly a and b when paintReport draws the line, also where it is vertical or horizontal.
    i.rect = QRect(a, b);
    return i;
}

ReportItem picture(const QRect& r, const QImage& img)
{
    ReportItem i;
    i.kind = ReportItem::Picture;
    i.rect = r;
    i.picture = img;
    return i;
}
} // namespace

QString detailsLine(const SubjectDetails& d)
{
    const QString S = QStringLiteral(" "), G = QStringLiteral("    ");
    return QStringLiteral("کد:") + S + d.code + G + QStringLiteral("نام:") + S + d.first + S + G
           + QStringLiteral("نام خانوادگي:") + S + d.last + S + G + QStringLiteral("جنس:") + S + d.sex + S + G
           + QStringLiteral("سن:") + S + d.age + S + G + QStringLiteral("وضعيت تاهل:") + S + d.marital + S + G
           + QStringLiteral("ميزان تحصيلات:") + S + d.education + S + G + QStringLiteral("تاريخ:") + S + d.date + S + G
           + QStringLiteral("ساعت:") + S + d.time;
}

Report resultSheet(const SubjectDetails& details, const QString& total, const QString& sentence, const QString& address,
                   const QImage& logo)
{
    Report r;
    r.title = QStringLiteral("DataR1");
    r.width = 6300;
    r.height = 8800;
    QVector<ReportItem> page;
    // The frame covers the whole sheet and goes in first; later items are painted over it. It is
    // asked for at 840 by 1170 and stretched to the rectangle when drawn.
    page << picture(QRect(0, 0, r.width, r.height), artwork::pageFrame(QSize(840, 1170)).toImage());
    if (!logo.isNull())
        page << picture(QRect(576, 291, 1253, 999), logo);
    page << text(QRect(2080, 251, 2240, 720), QStringLiteral("پرسش نامه افسردگي دارول فرم کوتاه"), 8, true,
                 Qt::AlignCenter, true);
    page << text(QRect(480, 1440, 5485, 1105), detailsLine(details), 6, false, Qt::AlignRight | Qt::AlignTop, true);
    page << text(QRect(4913, 2898, 942, 435), QStringLiteral("سطح نمره"), 7, true);
    page << text(QRect(3843, 2880, 1032, 465), total, 11, true, Qt::AlignCenter);
    page << text(QRect(4536, 3807, 1296, 435), QStringLiteral("درجه افسردگي"), 7, true);
    page << text(QRect(504, 3780, 4056, 717), sentence, 8, true, Qt::AlignRight | Qt::AlignVCenter, true);
    page << text(QRect(5291, 5480, 642, 465), QStringLiteral("آدرس"), 7, true);
    page << text(QRect(378, 5480, 4913, 570), address, 7, false, Qt::AlignRight | Qt::AlignTop, true);
    r.pages << page;
    return r;
}

QVector<QStringList> inPrintOrder(QVector<QStringList> rows)
{
    // Groups are compared as text, so "10" comes before "2", and a row without a second cell sorts
    // as an empty group, ahead of the others. The sort must be stable to keep the table order
    // within a group.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QStringList& a, const QStringList& b) { return a.value(1) < b.value(1); });
    return rows;
}

Report subjectTable(const QVector<QStringList>& rows, const QString& clinicName, const QString& address,
                    const QImage& logo)
{
    // Columns are listed from right to left, with left measured from the page margin. The first
    // one ends at 9008 + 495 = 9503, the table's full width, which the fills and border lines
    // below use as a plain number. Changing a column there means changing 9503 too.
    struct Column {
        const char* heading;
        int left, width;
    };
    static const Column columns[] = {{"رديف", 9008, 495},     {"کد", 8441, 480},   {"گروه", 7721, 690},
                                     {"سن", 7200, 474},       {"جنس", 6528, 570},  {"تاهل", 5760, 675},
                                     {"تحصيلات", 4320, 1446}, {"نمره", 3648, 570}, {"درجات افسردگي", 0, 3615}};
    constexpr int margin = 300, rowHeight = 330, headerHeight = 360, footerHeight = 400;
    Report r;
    r.title = QStringLiteral("DataRPrint");
    r.width = 9503 + 2 * margin;
    // Gives the layout A4's proportions: 10103 * 297 / 210 = 14288. The multiplication has to come
    // first, as 297 / 210 alone is 1 in integers.
    r.height = r.width * 297 / 210;
    // The lowest point a row may reach, 14288 - 300 - 400 = 13588; the page number is printed
    // below it.
    const int bottom = r.height - margin - footerHeight;
    auto x = [&](int left) { return left + margin; };

    QVector<ReportItem> page;
    int y = margin;
    // report header
    page << fill(QRect(margin, y, 9503, 1500), QColor(192, 192, 192));
    if (!logo.isNull())
        page << picture(QRect(x(128), y + 387 - 189, 1253, 999), logo);
    page << text(QRect(x(1386), y + 189, 6105, 500), clinicName, 14, true, Qt::AlignCenter);
    page << text(QRect(x(1386), y + 800, 6105, 450), QStringLiteral("گزارش نتيجه تست افسردگي دارول فرم 13 سوالي   "),
                 12, true, Qt::AlignCenter);
    y += 1500 + 120;

    int pageNumber = 1;
    // Both lambdas work on the current page, y and pageNumber by reference. pageHeader draws at y
    // and moves it past the headings, so y must be set before the call. pageFooter is placed from
    // the sheet's lower edge and leaves y alone, but must run before pageNumber is raised and the
    // page is stored.
    auto pageHeader = [&] {
        page << fill(QRect(margin, y, 9503, headerHeight), QColor(225, 225, 225));
        for (const Column& c : columns) {
            page << text(QRect(x(c.left), y, c.width, headerHeight), QString::fromUtf8(c.heading), 9, true,
                         Qt::AlignCenter);
            page << line(QPoint(x(c.left), y), QPoint(x(c.left), y + headerHeight));
        }
        page << line(QPoint(x(9503), y), QPoint(x(9503), y + headerHeight));
        y += headerHeight;
    };
    auto pageFooter = [&] {
        page << text(QRect(margin, r.height - margin - footerHeight + 100, 9503, 300),
                     QStringLiteral("صفحه %1").arg(pageNumber), 9, false, Qt::AlignCenter);
    };
    pageHeader();
    int number = 0;
    for (const QStringList& row : rows) {
        // Rows start at 2280 on the first page, so 34 fit: they end at 13500, and another would
        // end at 13830, past 13588. Later pages have no report header, start their rows at 660 and
        // hold 39.
        if (y + rowHeight > bottom) {
            pageFooter();
            r.pages << page;
            page.clear();
            ++pageNumber;
            y = margin;
            pageHeader();
        }
        // The running number goes in front, which moves the row's eight values to columns 1 to 8.
        // It counts on across pages. A short row leaves its last cells empty, because value()
        // returns an empty string past the end.
        const QStringList cells = QStringList{QString::number(++number)} + row;
        for (int c = 0; c < 9; ++c) {
            const Column& col = columns[c];
            page << text(QRect(x(col.left) + 30, y, col.width - 60, rowHeight), cells.value(c), 8, false,
                         c == 8 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
            page << line(QPoint(x(col.left), y), QPoint(x(col.left), y + rowHeight));
        }
        page << line(QPoint(x(9503), y), QPoint(x(9503), y + rowHeight));
        page << line(QPoint(margin, y + rowHeight), QPoint(x(9503), y + rowHeight));
        y += rowHeight;
    }
    // report footer
    if (y + 500 > bottom) {
        // The address block moves as a whole to a new page when fewer than 500 units are left.
        // That page gets no column headings, since no rows follow.
        pageFooter();
        r.pages << page;
        page.clear();
        ++pageNumber;
        y = margin;
    }
    y += 150;
    page << text(QRect(x(8403), y, 1100, 400), QStringLiteral(":آدرس"), 10, true);
    page << text(QRect(margin, y, 8053, 400), address, 10, false, Qt::AlignRight | Qt::AlignVCenter, true);
    // The loop stores a page only when the next row needs a new one, so the last page is closed
    // here. With no rows at all, the report is still one page with headings and address.
    pageFooter();
    r.pages << page;
    return r;
}

void paintReport(const Report& report, QPagedPaintDevice* device)
{
    QPainter p(device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The smaller ratio makes the sheet fit in both directions without distortion. On writePdf's
    // A4 page, about 2291 by 3319 dots inside the margins, subjectTable gets min(0.227, 0.232), so
    // the width decides.
    const double scale =
        qMin(p.viewport().width() / double(report.width), p.viewport().height() / double(report.height));
    for (int n = 0; n < report.pages.size(); ++n) {
        // The device starts with its first page open; calling newPage() for that one too would put
        // a blank page in front.
        if (n > 0)
            device->newPage();
        // Undone by restore() after the page. Otherwise the scale would multiply from page to
        // page, and the second would be drawn at scale * scale.
        p.save();
        p.scale(scale, scale);
        for (const ReportItem& item : report.pages.at(n)) {
            switch (item.kind) {
            case ReportItem::Fill:
                p.fillRect(item.rect, item.color);
                break;
            case ReportItem::Line:
                p.setPen(QPen(QColor(60, 60, 60), 12));
                p.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                break;
            case ReportItem::Picture:
                p.drawImage(item.rect, item.picture);
                break;
            case ReportItem::Text: {
                QFont f = QGuiApplication::font();
                // A point is 20 twips, so size 8 becomes 160 layout units and shrinks with the
                // page like the rectangles. A point size would be converted by the device's
                // resolution and then scaled once more.
                f.setPixelSize(item.pointSize * 20);
                f.setBold(item.bold);
                p.setFont(f);
                p.setPen(item.color);
                // every block carries its own direction
                QTextOption o(item.align);
                o.setTextDirection(Qt::RightToLeft);
                o.setWrapMode(item.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
                QString t = item.text;
                // Single-line text is cut to its rectangle's width with an ellipsis, so a long
                // cell can't run into its neighbour. The width is measured in the same layout
                // units as the rectangle.
                if (!item.wrap)
                    t = QFontMetrics(f).elidedText(t, Qt::ElideLeft, item.rect.width());
                p.drawText(QRectF(item.rect), t, o);
                break;
            }
            }
        }
        p.restore();
    }
}

bool writePdf(const Report& report, QIODevice* device, QString* error)
{
    // A null or unwritable device gives -1, which skips the writing and also keeps the check below
    // from touching the device. Any other start is kept because the device need not be at 0.
    const qint64 start = device && device->isWritable() ? device->pos() : -1;
    if (start >= 0) {
        QPdfWriter writer(device);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Darvel"));
        // The writer lives only in this block, so it is finished with the device before the
        // position is read.
        paintReport(report, &writer);
    }
    // The painting reports no result, so success is judged by whether the device has moved past
    // its starting position.
    if (start < 0 || device->pos() <= start) {
        if (error)
            *error = QStringLiteral("پرونده‌ی PDF نوشته نشد.");
        return false;
    }
    return true;
}

} // namespace darvel::scoring
