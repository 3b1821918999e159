#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <QHash>
#include <QRawFont>

#include <functional>
#include <memory>

class QFont;
class QTextOption;
class QGlyphRun;
class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace darvel::score {

// A report as pages of positioned texts, lines, fills, pictures and drawn shapes, in twips.
struct ReportItem {
    enum Kind { Text, Line, Fill, Picture, Shape } kind = Text;
    QRect rect;
    QString text;
    int pointSize = 10;
    bool bold = false;
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
    bool wrap = false;
    QColor color = Qt::black;
    QImage picture;
    // A shape's outline, drawn with a pen of penWidth twips in color, or filled with it when
    // penWidth is 0.
    QPainterPath path;
    double penWidth = 0;
    // Where a wrapped text may begin a new line (offsets into the text, ascending); empty:
    // at any break the language allows. A label is so kept on the line of its value.
    QVector<int> lineStarts;
};

// The items a layout is made of.
ReportItem textItem(const QRect& r, const QString& t, int size = 10, bool bold = false,
                    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, bool wrap = false,
                    const QColor& color = Qt::black);
ReportItem fillItem(const QRect& r, const QColor& c);
ReportItem lineItem(const QPoint& a, const QPoint& b);
ReportItem pictureItem(const QRect& r, const QImage& img);
// The height in twips a text item takes, wrapped to its box's width when it wraps.
int textHeight(const ReportItem& item);

struct Report {
    QString title;    // the PDF's title and the print job's name
    QString fileStem; // the start of the name a saved copy is offered under (the day follows)
    int width = 0;    // twips the layout spans; the page is scaled to fit it
    int height = 0;
    QVector<QVector<ReportItem>> pages;
};

struct SubjectDetails {
    QString code, first, last, sex, age, marital, education, date, time;
};

// The details line of the result sheet: "کد:" code, then each field after four spaces.
// *pairStarts, when given, gets the offset of each label after the first.
QString detailsLine(const SubjectDetails& d, QVector<int>* pairStarts = nullptr);
// The one-subject result sheet.
Report resultSheet(const SubjectDetails& details, const QString& total, const QString& sentence, const QString& address,
                   const QImage& logo);
// The title of the table of all subjects, on its pages, its window and its PDF.
QString subjectTableTitle();
// The start of the name a saved copy of the table is offered under.
QString subjectTableFileStem();
// The table of all subjects: rows of (Code, Group, Sen, Jens, Taahol, Tahsil, Kol, comment), given
// in print order; a ninth value "1" marks the row of a subject whose answer needs attention.
Report subjectTable(const QVector<QStringList>& rows, const QString& clinicName, const QString& address,
                    const QImage& logo);

// The rows of the subject table in print order: by group, table order within a group.
QVector<QStringList> inPrintOrder(QVector<QStringList> rows);

// The same table laid out a row at a time, so that a table of any length is built with the
// memory of one page: each page is handed on as soon as it is full.
class SubjectTableLayout final {
public:
    SubjectTableLayout(const QString& clinicName, const QString& address, const QImage& logo);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Adds the next row in print order; when it did not fit, the full page is moved into
    // *finished and true is returned.
    bool addRow(const QStringList& row, QVector<ReportItem>* finished);
    // Adds the report footer and returns the last page or two.
    QVector<QVector<ReportItem>> finish();

private:
    void pageHeader();
    void pageFooter();
    void columnRules();
    QVector<ReportItem> m_page;
    QString m_address;
    int m_width = 0, m_height = 0, m_y = 0, m_pageNumber = 1, m_number = 0;
    int m_rowsTop = 0; // where this page's rows begin
    bool m_anyFlagged = false;
};

// Paints pages of a report onto a device, one after the other. Texts that come again and
// again (groups, sexes, sentences, headings) are shaped once and then drawn from their glyphs.
class ReportPainter final {
public:
    ReportPainter(QPaintDevice* device, int width, int height);
    ~ReportPainter();
    ReportPainter(const ReportPainter&) = delete;
    ReportPainter& operator=(const ReportPainter&) = delete;
    bool isActive() const;
    // Starts a new page of a paged device before every page but the first.
    void paintPage(const QVector<ReportItem>& items);
    void end();

private:
    struct Shaped;
    struct Digits {
        bool known = false, usable = false, evenWidth = false;
        char16_t zero = u'0';
        QRawFont font;
        quint32 glyph[10] = {};
        qreal advance[10] = {};
        qreal baseline = 0;
    };
    void paintText(const ReportItem& item);
    void paintParagraph(const ReportItem& item, const QFont& font, const QTextOption& option);
    Digits* digitsFor(const ReportItem& item, const std::function<QFont()>& font);
    bool paintNumber(const ReportItem& item, const Digits& digits);
    bool paintCutNumber(const ReportItem& item, const Digits& digits);
    std::shared_ptr<Shaped> shapedText(const ReportItem& item, const QString& text);
    void queueRun(const QGlyphRun& run, const QPointF& origin, const QColor& color);
    void flushRuns();
    struct PendingRun {
        QRawFont font;
        QColor color;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    QVector<PendingRun> m_pending;
    std::unique_ptr<QPainter> m_painter;
    QPaintDevice* m_device;
    QHash<QString, std::shared_ptr<Shaped>> m_shaped;
    QHash<int, Digits> m_digits;
    double m_scale = 1;
    int m_pages = 0;
};

void paintReport(const Report& report, QPagedPaintDevice* device);
// The page every report is laid out on: the PDF, the printer and the preview alike.
void setUpPage(QPagedPaintDevice& device);
// Writes the report as an A4 PDF to a device open for writing.
bool writePdf(const Report& report, QIODevice* device, QString* error = nullptr);

} // namespace darvel::score
