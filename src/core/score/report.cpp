#include "report.h"
#include "pdftext.h"

#include "artwork.h"
#include "historysheet.h"
#include "persiantext.h"
#include "subjecttext.h"
#include "textfit.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <QtMath>

#include <algorithm>
#include <utility>

namespace darvel::score {

ReportItem textItem(const QRect& r, const QString& t, int size, bool bold, Qt::Alignment align, bool wrap,
                    const QColor& color)
{
    ReportItem i;
    i.kind = ReportItem::Text;
    i.rect = r;
    i.text = t;
    i.pointSize = size;
    i.bold = bold;
    i.align = align;
    i.wrap = wrap;
    i.color = color;
    return i;
}

ReportItem fillItem(const QRect& r, const QColor& c)
{
    ReportItem i;
    i.kind = ReportItem::Fill;
    i.rect = r;
    i.color = c;
    return i;
}

ReportItem lineItem(const QPoint& a, const QPoint& b)
{
    ReportItem i;
    i.kind = ReportItem::Line;
    i.rect = QRect(a, b);
    return i;
}

ReportItem pictureItem(const QRect& r, const QImage& img)
{
    ReportItem i;
    i.kind = ReportItem::Picture;
    i.rect = r;
    i.picture = img;
    return i;
}

namespace {
QFont reportFont(const ReportItem& item);

// A wrapped text breaks between words, and inside a word only when the word alone is wider
// than its box (a name pasted without spaces): it never runs past the box's sides.
constexpr QTextOption::WrapMode wrapped = QTextOption::WrapAtWordBoundaryOrAnywhere;

// The height of an item's text laid out on one line or wrapped to its box's width, and the
// ascent of its first line, in twips.
std::pair<qreal, qreal> laidOutHeight(const ReportItem& item)
{
    // an empty text (no address) still has the line it would stand on
    QTextLayout layout(item.text.isEmpty() ? QStringLiteral(" ") : item.text, reportFont(item));
    QTextOption o(item.align & Qt::AlignHorizontal_Mask);
    o.setTextDirection(Qt::RightToLeft);
    o.setWrapMode(item.wrap ? wrapped : QTextOption::NoWrap);
    layout.setTextOption(o);
    qreal height = 0, ascent = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(item.rect.width());
        line.setPosition(QPointF(0, height));
        if (height == 0)
            ascent = line.ascent();
        height += line.height();
        if (!item.wrap)
            break;
    }
    layout.endLayout();
    return {height, ascent};
}

// Where the painter sets the baseline of an item's first line, in twips: the text laid out
// on one line or wrapped to its box's width, then placed by its vertical alignment.
double firstBaseline(const ReportItem& item)
{
    const auto [height, ascent] = laidOutHeight(item);
    double top = item.rect.top();
    if (item.align & Qt::AlignVCenter)
        top += (item.rect.height() - height) / 2;
    else if (item.align & Qt::AlignBottom)
        top += item.rect.height() - height;
    return top + ascent;
}

// A label in a smaller type than its value, each centred in a box of its own, stands above
// the value's line; set from the top of its box instead, it reads on the value's line. The
// box keeps its place, width and bottom.
void putOnLineOf(ReportItem& label, const ReportItem& value)
{
    label.align = (label.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    const double ascent = firstBaseline(label) - label.rect.top();
    const int bottom = label.rect.bottom();
    label.rect.setTop(qRound(firstBaseline(value) - ascent));
    label.rect.setBottom(qMax(bottom, label.rect.top() + label.pointSize * 20 * 2));
}
} // namespace

int textHeight(const ReportItem& item)
{
    return qCeil(laidOutHeight(item).first);
}

QString detailsLine(const SubjectDetails& d, QVector<int>* pairStarts)
{
    const QString S = QStringLiteral(" "), G = QStringLiteral("    ");
    // Age, date, time and the code in the reader's digits.
    const QString age = base::displayDigits(d.age), date = base::displayDigits(d.date),
                  time = base::displayDigits(d.time);
    const QString pairs[] = {
        QStringLiteral("کد:") + S + base::displayDigits(d.code) + G,
        QStringLiteral("نام:") + S + d.first + S + G,
        QStringLiteral("نام خانوادگي:") + S + d.last + S + G,
        QStringLiteral("جنس:") + S + d.sex + S + G,
        QStringLiteral("سن:") + S + age + S + G,
        QStringLiteral("وضعيت تاهل:") + S + d.marital + S + G,
        QStringLiteral("ميزان تحصيلات:") + S + d.education + S + G,
        QStringLiteral("تاريخ:") + S + date + S + G,
        QStringLiteral("ساعت:") + S + time,
    };
    QString line;
    for (const QString& pair : pairs) {
        if (pairStarts && !line.isEmpty())
            *pairStarts << line.size();
        line += pair;
    }
    return line;
}

Report resultSheet(const SubjectDetails& stored, const QString& total, const QString& sentence, const QString& address,
                   const QImage& logo)
{
    // Each value as long as its box takes it: a longer one stored before the limits is cut at
    // its end, so the details stay in their frame above the score.
    using registration::Field;
    using registration::shownText;
    const SubjectDetails details{shownText(Field::Code, stored.code),
                                 shownText(Field::FirstName, stored.first),
                                 shownText(Field::LastName, stored.last),
                                 shownText(Field::Sex, stored.sex),
                                 shownText(Field::Age, stored.age),
                                 shownText(Field::Marital, stored.marital),
                                 shownText(Field::Education, stored.education),
                                 shownText(Field::Date, stored.date),
                                 shownText(Field::Time, stored.time)};
    Report r;
    r.title = QStringLiteral("پرسش نامه افسردگي دارول فرم کوتاه");
    // one subject's sheet is not saved over another's: the name carries who it is
    r.fileStem = QStringLiteral("نتیجه‌ی %1 %2 کد %3").arg(details.first, details.last, details.code);
    r.width = 6300;
    r.height = 8800;
    QVector<ReportItem> page;
    page << pictureItem(QRect(0, 0, r.width, r.height), artwork::pageFrame(QSize(840, 1170)).toImage());
    if (!logo.isNull())
        page << pictureItem(QRect(576, 291, 1253, 999), logo);
    // A title too wide for one line is set as "… دارول" over "فرم کوتاه", not with a word alone.
    const QString title = QStringLiteral("پرسش نامه افسردگي دارول فرم کوتاه");
    page << textItem(QRect(2080, 251, 2240, 720), title, 8, true, Qt::AlignCenter, true);
    page.last().lineStarts = {int(title.indexOf(QStringLiteral("فرم")))};
    QVector<int> pairStarts;
    const QString line = detailsLine(details, &pairStarts);
    page << textItem(QRect(480, 1440, 5485, 1105), line, 6, false, Qt::AlignRight | Qt::AlignTop, true);
    page.last().lineStarts = pairStarts;
    // Long details are set smaller until they fit their frame, with a line to spare for keeping
    // each label on the line of its value; printed, the smallest is still about 7 points.
    for (ReportItem& details = page.last(); details.pointSize > 4;) {
        ReportItem oneLine = details;
        oneLine.wrap = false;
        if (textHeight(details) + textHeight(oneLine) <= details.rect.height())
            break;
        --details.pointSize;
    }
    // Each label is set on the line of its value (the first, when the value wraps).
    const ReportItem totalItem =
        textItem(QRect(3843, 2880, 1032, 465), base::displayDigits(total), 11, true, Qt::AlignCenter);
    const ReportItem sentenceItem =
        textItem(QRect(504, 3780, 4056, 717), sentence, 8, true, Qt::AlignRight | Qt::AlignVCenter, true);
    const ReportItem addressItem =
        textItem(QRect(378, 5480, 4913, 570), address, 7, false, Qt::AlignRight | Qt::AlignTop, true);
    ReportItem scoreLabel = textItem(QRect(4913, 2898, 942, 435), QStringLiteral("سطح نمره"), 7, true);
    ReportItem degreeLabel = textItem(QRect(4536, 3807, 1296, 435), QStringLiteral("درجه افسردگي"), 7, true);
    ReportItem addressLabel = textItem(QRect(5291, 5480, 642, 465), QStringLiteral("آدرس"), 7, true);
    putOnLineOf(scoreLabel, totalItem);
    putOnLineOf(degreeLabel, sentenceItem);
    putOnLineOf(addressLabel, addressItem);
    page << scoreLabel << totalItem << degreeLabel << sentenceItem << addressLabel << addressItem;
    r.pages << page;
    return r;
}

QVector<QStringList> inPrintOrder(QVector<QStringList> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QStringList& a, const QStringList& b) { return a.value(1) < b.value(1); });
    return rows;
}

namespace {
struct Column {
    const char* heading;
    int left, width;
};
const Column tableColumns[] = {{"رديف", 9008, 495},     {"کد", 8441, 480},   {"گروه", 7721, 690},
                               {"سن", 7200, 474},       {"جنس", 6528, 570},  {"تاهل", 5760, 675},
                               {"تحصيلات", 4320, 1446}, {"نمره", 3648, 570}, {"درجات افسردگي", 0, 3615}};
constexpr int tableMargin = 300, rowHeight = 330, headerHeight = 360, footerHeight = 400;
// Room between a heading or a value and the rules of its cell (50 twips: 2.5 points); a text
// wider than what is left is set smaller. The headings share one size that leaves the
// narrowest cells («رديف», «جنس») that room.
constexpr int headingPadding = 50, cellPadding = 30, headingSize = 8;
// A cell shows a few dozen letters at most; a longer value (a pasted document) is cut
// before it is measured, so one odd row cannot stall the report.
constexpr int cellTextLimit = 400;
int tx(int left)
{
    return left + tableMargin;
}
} // namespace

namespace {
// The table's heading as it stands in its header, its trailing spaces and all.
QString subjectTableHeading()
{
    return base::displayDigits(QStringLiteral("گزارش نتيجه تست افسردگي دارول فرم 13 سوالي   "));
}
} // namespace

QString subjectTableTitle()
{
    return subjectTableHeading().trimmed();
}

QString subjectTableFileStem()
{
    return QStringLiteral("فهرست آزمودنی‌ها");
}

SubjectTableLayout::SubjectTableLayout(const QString& clinicName, const QString& address, const QImage& logo)
    : m_address(address)
{
    m_width = 9503 + 2 * tableMargin;
    m_height = m_width * 297 / 210;
    m_y = tableMargin;
    // report header
    m_page << fillItem(QRect(tableMargin, m_y, 9503, 1500), QColor(192, 192, 192));
    if (!logo.isNull())
        m_page << pictureItem(QRect(tx(128), m_y + 387 - 189, 1253, 999), logo);
    m_page << textItem(QRect(tx(1386), m_y + 189, 6105, 500), clinicName, 14, true, Qt::AlignCenter);
    m_page << textItem(QRect(tx(1386), m_y + 800, 6105, 450), subjectTableHeading(), 12, true, Qt::AlignCenter);
    m_y += 1500 + 120;
    pageHeader();
}

void SubjectTableLayout::pageHeader()
{
    m_page << fillItem(QRect(tableMargin, m_y, 9503, headerHeight), QColor(225, 225, 225));
    for (const Column& c : tableColumns) {
        m_page << textItem(QRect(tx(c.left) + headingPadding, m_y, c.width - 2 * headingPadding, headerHeight),
                           QString::fromUtf8(c.heading), headingSize, true, Qt::AlignCenter);
        m_page << lineItem(QPoint(tx(c.left), m_y), QPoint(tx(c.left), m_y + headerHeight));
    }
    m_page << lineItem(QPoint(tx(9503), m_y), QPoint(tx(9503), m_y + headerHeight));
    m_y += headerHeight;
    m_rowsTop = m_y;
}

// The rules between the columns run down the whole page at once rather than row by row:
// the same lines, drawn with a tenth of the strokes.
void SubjectTableLayout::columnRules()
{
    if (m_y <= m_rowsTop)
        return;
    for (const Column& c : tableColumns)
        m_page << lineItem(QPoint(tx(c.left), m_rowsTop), QPoint(tx(c.left), m_y));
    m_page << lineItem(QPoint(tx(9503), m_rowsTop), QPoint(tx(9503), m_y));
    m_rowsTop = m_y;
}

void SubjectTableLayout::pageFooter()
{
    m_page << textItem(QRect(tableMargin, m_height - tableMargin - footerHeight + 100, 9503, 300),
                       QStringLiteral("صفحه %1").arg(base::displayNumber(m_pageNumber)), 9, false, Qt::AlignCenter);
}

bool SubjectTableLayout::addRow(const QStringList& row, QVector<ReportItem>* finished)
{
    const int bottom = m_height - tableMargin - footerHeight;
    bool full = false;
    if (m_y + rowHeight > bottom) {
        columnRules();
        pageFooter();
        *finished = std::move(m_page);
        m_page = QVector<ReportItem>();
        full = true;
        ++m_pageNumber;
        m_y = tableMargin;
        pageHeader();
    }
    // A ninth value "1" marks a subject whose answer needs the clinician's attention.
    const bool flagged = row.value(8) == QLatin1String("1");
    m_anyFlagged = m_anyFlagged || flagged;
    if (flagged)
        m_page << fillItem(QRect(tableMargin, m_y, 9503, rowHeight), QColor(255, 222, 222));
    QStringList cells = QStringList{QString::number(++m_number)} + row.mid(0, 8);
    while (cells.size() < 9)
        cells << QString();
    // Row number, code, age and total in the reader's digits.
    for (int c : {0, 1, 3, 7})
        cells[c] = base::displayDigits(cells.at(c));
    for (int c = 0; c < 9; ++c) {
        const Column& col = tableColumns[c];
        QRect room(tx(col.left) + cellPadding, m_y, col.width - 2 * cellPadding, rowHeight);
        // The mark beside the band, in the row itself: a black-and-white printer loses the colour.
        if (c == 8 && flagged)
            room = addAttentionMark(m_page, room, 12);
        m_page << textItem(room, cells.value(c).left(cellTextLimit), 8, false,
                           c == 8 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
    }
    m_page << lineItem(QPoint(tableMargin, m_y + rowHeight), QPoint(tx(9503), m_y + rowHeight));
    m_y += rowHeight;
    return full;
}

QVector<QVector<ReportItem>> SubjectTableLayout::finish()
{
    QVector<QVector<ReportItem>> pages;
    const int bottom = m_height - tableMargin - footerHeight;
    columnRules();
    // report footer
    if (m_y + (m_anyFlagged ? 900 : 500) > bottom) {
        pageFooter();
        pages << m_page;
        m_page.clear();
        ++m_pageNumber;
        m_y = tableMargin;
    }
    m_y += 150;
    // written as it looks, with the colon at the left of the word
    m_page << textItem(QRect(tx(8403), m_y, 1100, 400), base::persianOrder(QStringLiteral(":آدرس")), 10, true);
    m_page << textItem(QRect(tableMargin, m_y, 8053, 400), m_address, 10, false, Qt::AlignRight | Qt::AlignVCenter,
                       true);
    if (m_anyFlagged) {
        ReportItem note = textItem(QRect(tableMargin, m_y + 450, 9503, 350), flaggedRowsNote(), 9, true);
        note.color = QColor(190, 0, 0);
        m_page << note;
    }
    pageFooter();
    pages << m_page;
    m_page.clear();
    return pages;
}

Report subjectTable(const QVector<QStringList>& rows, const QString& clinicName, const QString& address,
                    const QImage& logo)
{
    SubjectTableLayout layout(clinicName, address, logo);
    Report r;
    r.title = subjectTableTitle();
    r.fileStem = subjectTableFileStem();
    r.width = layout.width();
    r.height = layout.height();
    QVector<ReportItem> page;
    for (const QStringList& row : rows)
        if (layout.addRow(row, &page))
            r.pages << page;
    r.pages << layout.finish();
    return r;
}

namespace {
// The smallest size a text too wide for its box is set in: still readable on paper.
int smallestSize(const ReportItem& item)
{
    return qMax(5, (item.pointSize * 6 + 9) / 10);
}

QFont reportFont(const ReportItem& item)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(item.pointSize * 20);
    f.setBold(item.bold);
    return f;
}
} // namespace

struct ReportPainter::Shaped {
    QList<QGlyphRun> runs;
    QPointF offset;
};

ReportPainter::ReportPainter(QPaintDevice* device, int width, int height)
    : m_painter(std::make_unique<QPainter>(device)), m_device(device)
{
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect viewport = m_painter->viewport();
    m_scale = qMin(viewport.width() / double(width), viewport.height() / double(height));
}

ReportPainter::~ReportPainter()
{
    end();
}

bool ReportPainter::isActive() const
{
    return m_painter && m_painter->isActive();
}

void ReportPainter::end()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void ReportPainter::paintPage(const QVector<ReportItem>& items)
{
    QPainter& p = *m_painter;
    if (m_pages++ > 0)
        if (auto* paged = dynamic_cast<QPagedPaintDevice*>(m_device))
            paged->newPage();
    p.save();
    p.scale(m_scale, m_scale);
    const QPen rulePen(QColor(60, 60, 60), 12);
    for (const ReportItem& item : items) {
        if (item.kind != ReportItem::Text)
            flushRuns(); // what is painted keeps the layout's order
        switch (item.kind) {
        case ReportItem::Fill:
            p.fillRect(item.rect, item.color);
            break;
        case ReportItem::Line:
            if (p.pen() != rulePen)
                p.setPen(rulePen);
            p.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case ReportItem::Picture:
            p.drawImage(item.rect, item.picture);
            break;
        case ReportItem::Shape:
            p.save();
            if (item.penWidth > 0) {
                p.setPen(QPen(item.color, item.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(item.color);
            }
            p.drawPath(item.path);
            p.restore();
            break;
        case ReportItem::Text:
            paintText(item);
            break;
        }
    }
    flushRuns();
    p.restore();
}

// A PDF engine writes each run of glyphs with its own text object, colour and font set
// anew. The cells between two rules are drawn as one run per font and colour instead: the
// same glyphs at the same places, a few text objects a row instead of one a cell.
void ReportPainter::queueRun(const QGlyphRun& run, const QPointF& origin, const QColor& color)
{
    const QRawFont font = run.rawFont();
    auto same = std::find_if(m_pending.begin(), m_pending.end(),
                             [&](const PendingRun& r) { return r.color == color && r.font == font; });
    if (same == m_pending.end()) {
        m_pending.append({font, color, {}, {}});
        same = m_pending.end() - 1;
    }
    same->glyphs += run.glyphIndexes();
    for (const QPointF& at : run.positions())
        same->positions << at + origin;
}

void ReportPainter::flushRuns()
{
    QPainter& p = *m_painter;
    for (const PendingRun& pending : std::as_const(m_pending)) {
        if (p.pen().color() != pending.color || p.pen().widthF() != 1)
            p.setPen(QPen(pending.color));
        QGlyphRun run;
        run.setRawFont(pending.font);
        run.setGlyphIndexes(pending.glyphs);
        run.setPositions(pending.positions);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    m_pending.clear();
}

// Row numbers and codes are mostly different on every row, so shaping each would cost a
// text layout a cell. A centred number of plain digits is set from the digits' own glyphs,
// shaped once per size: digits neither join nor kern.
ReportPainter::Digits* ReportPainter::digitsFor(const ReportItem& item, const std::function<QFont()>& font)
{
    constexpr auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    if ((item.align & centred) != centred || item.text.isEmpty() || item.text.size() > 24)
        return nullptr;
    // ASCII or Persian digits, one kind in a number
    const char16_t zero = item.text.at(0) >= QChar(0x06F0) ? 0x06F0 : u'0';
    for (QChar c : item.text)
        if (c.unicode() < zero || c.unicode() > zero + 9)
            return nullptr;
    Digits& d =
        m_digits[(int(zero != u'0') << 30) | (item.pointSize << 17) | (int(item.bold) << 16) | item.rect.height()];
    if (!d.known) {
        d.known = true;
        d.zero = zero;
        QString digits;
        for (int i = 0; i < 10; ++i)
            digits += QChar(char16_t(zero + i));
        QTextLayout layout(digits, font());
        layout.beginLayout();
        QTextLine l = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (!l.isValid() || runs.size() != 1 || runs.first().glyphIndexes().size() != 10)
            return nullptr;
        const QGlyphRun& run = runs.first();
        d.font = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> advances = d.font.advancesForGlyphIndexes(glyphs);
        d.evenWidth = true;
        for (int i = 0; i < 10; ++i) {
            d.glyph[i] = glyphs.at(i);
            d.advance[i] = advances.at(i).x();
            d.evenWidth = d.evenWidth && qFuzzyCompare(d.advance[i], d.advance[0]);
        }
        d.baseline = (item.rect.height() - l.height()) / 2 + l.ascent();
        d.usable = true;
    }
    return d.usable ? &d : nullptr;
}

bool ReportPainter::paintNumber(const ReportItem& item, const Digits& d)
{
    qreal width = 0;
    for (QChar c : item.text)
        width += d.advance[c.unicode() - d.zero];
    if (width > item.rect.width())
        return false;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    qreal x = item.rect.left() + (item.rect.width() - width) / 2;
    for (QChar c : item.text) {
        const int digit = c.unicode() - d.zero;
        glyphs << d.glyph[digit];
        positions << QPointF(x, item.rect.top() + d.baseline);
        x += d.advance[digit];
    }
    QGlyphRun run;
    run.setRawFont(d.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    queueRun(run, QPointF(0, 0), item.color);
    return true;
}

// A number too wide for its cell is cut short by the text layout, and every code of a large
// clinic is: shaping each would cost a text layout a row. Where all digits are equally wide,
// every number of a length is cut and placed alike, so the cut layout of zeros of that length
// is shaped once and its zeros are given the number's own digits.
bool ReportPainter::paintCutNumber(const ReportItem& item, const Digits& d)
{
    if (!d.evenWidth)
        return false;
    const std::shared_ptr<Shaped> shaped = shapedText(item, QString(item.text.size(), QChar(d.zero)));
    QList<QGlyphRun> runs = shaped->runs;
    // The digits left after the cut, left to right as they are drawn: the number's last ones.
    struct Place {
        qreal x;
        int run, glyph;
    };
    QVector<Place> places;
    for (int r = 0; r < runs.size(); ++r) {
        if (runs.at(r).rawFont() != d.font)
            continue;
        const QVector<quint32> glyphs = runs.at(r).glyphIndexes();
        const QVector<QPointF> positions = runs.at(r).positions();
        for (int g = 0; g < glyphs.size(); ++g)
            if (glyphs.at(g) == d.glyph[0])
                places.append({positions.at(g).x(), r, g});
    }
    if (places.isEmpty() || places.size() > item.text.size())
        return false;
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.x < b.x; });
    QVector<QVector<quint32>> glyphs;
    for (const QGlyphRun& run : runs)
        glyphs << run.glyphIndexes();
    const int first = item.text.size() - places.size();
    for (int i = 0; i < places.size(); ++i)
        glyphs[places.at(i).run][places.at(i).glyph] = d.glyph[item.text.at(first + i).unicode() - d.zero];
    for (int r = 0; r < runs.size(); ++r) {
        runs[r].setGlyphIndexes(glyphs.at(r));
        queueRun(runs.at(r), item.rect.topLeft(), item.color);
    }
    return true;
}

// A print preview records what is painted and lays each recorded run of text out again,
// left to right, when it shows the page: mixed Persian text came back scrambled (brackets
// turned, ":کد1"). A paragraph is laid out once; a recording device gets the laid-out
// glyphs, and so shows exactly what the PDF and the printer get.
void ReportPainter::paintParagraph(const ReportItem& item, const QFont& font, const QTextOption& option)
{
    QPainter& p = *m_painter;
    QTextLayout layout(item.text, font, p.device());
    QTextOption o = option;
    o.setAlignment(option.alignment() & Qt::AlignHorizontal_Mask);
    layout.setTextOption(o);
    qreal height = 0;
    // A line holds as many whole pieces (between two permitted starts) as fit; a piece
    // wider than the box alone is wrapped as usual.
    const QFontMetricsF metrics(font, p.device());
    auto fits = [&](int from, int to) {
        return metrics.horizontalAdvance(item.text.mid(from, to - from).trimmed()) <= item.rect.width();
    };
    auto lineEnd = [&](int from) {
        if (fits(from, int(item.text.size())))
            return int(item.text.size());
        int end = -1; // none: the first piece alone is too wide
        for (int start : item.lineStarts) {
            if (start <= from)
                continue;
            if (!fits(from, start))
                break;
            end = start;
        }
        return end;
    };
    int from = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const int end = item.lineStarts.isEmpty() ? -1 : lineEnd(from);
        if (end > from)
            line.setNumColumns(end - from, item.rect.width());
        else
            line.setLineWidth(item.rect.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        from = line.textStart() + line.textLength();
    }
    layout.endLayout();
    qreal top = item.rect.top();
    if (option.alignment() & Qt::AlignVCenter)
        top += (item.rect.height() - height) / 2;
    else if (option.alignment() & Qt::AlignBottom)
        top += item.rect.height() - height;
    const QPointF origin(item.rect.left(), top);
    if (p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Picture) {
        for (const QGlyphRun& run : layout.glyphRuns())
            p.drawGlyphRun(origin, run);
    } else {
        layout.draw(&p, origin);
    }
}

void ReportPainter::paintText(const ReportItem& item)
{
    if (item.text.isEmpty())
        return;
    auto font = [&] { return reportFont(item); };
    // Every block is a right-to-left paragraph, whatever letter it starts with, but one that
    // opens with a left-to-right mark asks for its own order (a label such as ":آدرس").
    QTextOption o(item.align);
    o.setTextDirection(item.text.startsWith(QChar(0x200E)) ? Qt::LeftToRight : Qt::RightToLeft);
    o.setWrapMode(item.wrap ? wrapped : QTextOption::NoWrap);
    if (item.wrap) {
        flushRuns();
        QPainter& p = *m_painter;
        if (p.pen().color() != item.color || p.pen().widthF() != 1)
            p.setPen(QPen(item.color));
        paintParagraph(item, font(), o);
        return;
    }
    if (const Digits* d = digitsFor(item, font)) {
        if (paintNumber(item, *d))
            return;
        // A large clinic's codes and row numbers are wider than their cells: they are set
        // smaller until they fit, and cut short only when even the smallest size is too wide.
        ReportItem smaller = item;
        while (--smaller.pointSize >= smallestSize(item)) {
            const Digits* s = digitsFor(smaller, [&] { return reportFont(smaller); });
            if (s && paintNumber(smaller, *s))
                return;
        }
        if (const Digits* again = digitsFor(item, font); again && paintCutNumber(item, *again))
            return;
    }
    const std::shared_ptr<Shaped> shaped = shapedText(item, item.text);
    for (const QGlyphRun& run : shaped->runs)
        queueRun(run, item.rect.topLeft(), item.color);
}

// One line of text in its box, shaped once for all the boxes of its size that show it; only
// a text too wide for its box is shaped again, cut short.
std::shared_ptr<ReportPainter::Shaped> ReportPainter::shapedText(const ReportItem& item, const QString& text)
{
    QString key;
    key.reserve(text.size() + 6);
    key.append(QChar(item.pointSize)).append(QChar(item.bold)).append(QChar(item.rect.width()));
    key.append(QChar(item.rect.height())).append(QChar(int(item.align))).append(text);
    // Texts that rarely come twice (a long comment) must not make the cache grow without end.
    if (m_shaped.size() > 20000 && !m_shaped.contains(key))
        m_shaped.clear();
    std::shared_ptr<Shaped>& shaped = m_shaped[key];
    if (shaped)
        return shaped;
    shaped = std::make_shared<Shaped>();
    const QFont f = reportFont(item);
    QTextOption o(item.align);
    o.setTextDirection(text.startsWith(QChar(0x200E)) ? Qt::LeftToRight : Qt::RightToLeft);
    o.setWrapMode(QTextOption::NoWrap);
    auto shape = [&](const QString& t, const QFont& font) {
        auto layout = std::make_unique<QTextLayout>(t, font);
        layout->setTextOption(o);
        layout->beginLayout();
        QTextLine l = layout->createLine();
        if (l.isValid())
            l.setLineWidth(item.rect.width());
        layout->endLayout();
        return layout;
    };
    std::unique_ptr<QTextLayout> layout = shape(text, f);
    const auto tooWide = [&] {
        return layout->lineCount() == 1 && layout->lineAt(0).naturalTextWidth() > item.rect.width();
    };
    // A text too wide for its box is set smaller until it fits; one that does not fit even at
    // the smallest size is shortened at its end at that size, its start kept.
    for (ReportItem smaller = item; tooWide() && --smaller.pointSize >= smallestSize(item);)
        layout = shape(text, reportFont(smaller));
    if (tooWide()) {
        ReportItem smallest = item;
        smallest.pointSize = smallestSize(item);
        const QFont sf = reportFont(smallest);
        layout = shape(artwork::elideAtEnd(text, QFontMetricsF(sf), item.rect.width()), sf);
    }
    if (layout->lineCount() == 1) {
        QTextLine l = layout->lineAt(0);
        double y = 0;
        if (item.align & Qt::AlignVCenter)
            y = (item.rect.height() - l.height()) / 2;
        else if (item.align & Qt::AlignBottom)
            y = item.rect.height() - l.height();
        l.setPosition(QPointF(0, y));
        shaped->runs = layout->glyphRuns();
    }
    return shaped;
}

void paintReport(const Report& report, QPagedPaintDevice* device)
{
    ReportPainter painter(device, report.width, report.height);
    for (const QVector<ReportItem>& page : report.pages)
        painter.paintPage(page);
}

void setUpPage(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
}

bool writePdf(const Report& report, QIODevice* device, QString* error)
{
    qint64 start = device && device->isWritable() ? device->pos() : -1;
    if (start >= 0) {
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&written);
            setUpPage(writer);
            writer.setResolution(300);
            writer.setTitle(report.title);
            writer.setCreator(QStringLiteral("Darvel"));
            paintReport(report, &writer);
        }
        if (!written.data().isEmpty() && !writeWithPlainLetters(written.data(), device))
            start = -1;
    }
    if (start < 0 || device->pos() <= start) {
        if (error)
            *error = QStringLiteral("پرونده‌ی PDF نوشته نشد.");
        return false;
    }
    return true;
}

} // namespace darvel::score
