#include "fixture.h"
#include "pdftext.h"
#include "persian.h"
#include "report.h"
#include "reportpreview.h"
#include "ui.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace darvel;

namespace {
QStringList pdfLines(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(30000);
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QChar(0x202B)).remove(QChar(0x202C)).remove(QChar(0x200F)).remove(QChar(0x200E));
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        const QString l = line.simplified();
        if (!l.isEmpty() && l != QStringLiteral("\f"))
            lines << l;
    }
    return lines;
}

// The words of a PDF with the height of their line, as pdftotext finds them.
QList<QPair<QString, double>> pdfWords(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QPair<QString, double>> words;
    const QRegularExpression word("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\"[^>]*>([^<]*)</word>");
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        words << qMakePair(match.captured(2).normalized(QString::NormalizationForm_KC), match.captured(1).toDouble());
    }
    return words;
}

// The page the preview window shows, as its own view paints it.
QImage previewPage(const score::Report& report, const QSize& size)
{
    QImage page(size * 2, QImage::Format_RGB32);
    page.fill(Qt::magenta);
    QTimer::singleShot(0, [&page] {
        scoring::SheetPreview* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<scoring::SheetPreview*>(w); d && d->isVisible())
                dialog = d;
        QVERIFY(dialog);
        auto* view = dialog->findChild<QGraphicsView*>();
        QVERIFY(view && view->scene() && !view->scene()->items().isEmpty());
        QGraphicsItem* first = view->scene()->items(Qt::AscendingOrder).constFirst();
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setLayoutDirection(view->viewport()->layoutDirection());
        view->scene()->render(&painter, QRectF(page.rect()), first->sceneBoundingRect());
        painter.end();
        dialog->reject();
    });
    scoring::previewReport(report, nullptr);
    // The view shows the sheet on a grey ground with a shadow: keep the sheet alone.
    QRect sheet;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 255, 255))
                sheet |= QRect(x, y, 1, 1);
    return page.copy(sheet).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage pdfPage(const QString& pdf, const QString& stem)
{
    QProcess p;
    p.start("pdftoppm", {"-r", "80", "-png", "-singlefile", pdf, stem});
    p.waitForFinished(30000);
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

// Of the pixels that carry ink in either picture, the share that differs clearly, in the
// worst strip of the page: a text drawn in another order or with turned brackets differs
// over its whole line.
double inkDifference(const QImage& a, const QImage& b)
{
    const int strip = qMax(8, a.height() / 60);
    double worst = 0;
    for (int top = 1; top + 1 < a.height(); top += strip) {
        int ink = 0, differ = 0;
        for (int y = top; y < qMin(top + strip, a.height() - 1); ++y)
            for (int x = 1; x + 1 < a.width(); ++x) {
                const int ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
                if (ga > 200 && gb > 200)
                    continue;
                ++ink;
                // a pixel of one picture is matched by its neighbourhood in the other
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        best = qMin(best, qAbs(ga - qGray(b.pixel(x + dx, y + dy))));
                if (best > 90)
                    ++differ;
            }
        if (ink > 20)
            worst = qMax(worst, double(differ) / ink);
    }
    return worst;
}

// The glyphs of a PDF page in twips of a report laid out width × height twips on the A4 page
// every report uses: the box of each glyph and its baseline.
struct PlacedGlyph {
    QRectF box;
    double baseline = 0;
};
QList<PlacedGlyph> pdfGlyphs(const QString& path, int width, int height)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const auto page = QRegularExpression("<page width=\"([^\"]*)\" height=\"([^\"]*)\"").match(html);
    const double margin = 8 / 25.4 * 72;
    const double scale =
        qMin((page.captured(1).toDouble() - 2 * margin) / width, (page.captured(2).toDouble() - 2 * margin) / height);
    // pdftotext gives a glyph's box from the font's ascent to its descent; every text of the
    // report is in the one font family, so the baseline is the same share down each box.
    const QFontMetricsF metrics(QGuiApplication::font());
    const double down = metrics.ascent() / (metrics.ascent() + metrics.descent());
    QList<PlacedGlyph> glyphs;
    const QRegularExpression word("<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">");
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        auto twips = [&](int i) { return (match.captured(i).toDouble() - margin) / scale; };
        const QRectF box(QPointF(twips(1), twips(2)), QPointF(twips(3), twips(4)));
        glyphs << PlacedGlyph{box, box.top() + down * box.height()};
    }
    return glyphs;
}

// A one-subject sheet (kind 0) or a one-row table of all subjects (kind 1) under the address.
score::Report sampleReport(int kind, const QString& address)
{
    const QString sentence = QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد ");
    if (kind == 0) {
        score::SubjectDetails d{"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"};
        return score::resultSheet(d, "9", sentence, address, QImage());
    }
    const QVector<QStringList> rows{{"A7", "A", "34", "زن", "متأهل", "کارشناسی", "9", sentence}};
    return score::subjectTable(rows, QStringLiteral("کلینیک مهر"), address, QImage());
}
} // namespace

// The preview shows exactly what the PDF and the printer get.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        shell::installFonts();
        shell::installConventions(qApp);
    }

    void previewCarriesThePdfTextOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("result sheet") << 0;
        QTest::newRow("table of all subjects") << 1;
    }
    void previewCarriesThePdfTextOrder()
    {
        QFETCH(int, kind);
        DataFolderFixture f;
        const QString address = QStringLiteral("تهران، خیابان آزادی، پلاک 12 (طبقه 3)");
        const score::Report report = sampleReport(kind, address);
        QVERIFY(scoring::savePdf(report, f.file("printed.pdf")));
        QVERIFY(pdfLines(f.file("printed.pdf")).join('\n').contains(QStringLiteral("آزادی")));
        // The preview draws the same page, text for text. (It draws the laid-out glyphs, so
        // the comparison is of the pictures, not of extracted text.)
        const QImage pdf = pdfPage(f.file("printed.pdf"), f.file("printed"));
        QVERIFY(!pdf.isNull());
        const QImage preview = previewPage(report, pdf.size());
        QVERIFY(!preview.isNull());
        const double difference = inkDifference(preview, pdf);
        QVERIFY2(difference < 0.05, qPrintable(QString::number(difference)));
    }

    // A saved PDF's text is ordinary Persian letters, as typed: copied or searched, a name in it
    // matches what the user types (Qt alone gives the joined letters' presentation forms).
    void savedTextIsInOrdinaryLetters_data() { previewCarriesThePdfTextOrder_data(); }
    void savedTextIsInOrdinaryLetters()
    {
        QFETCH(int, kind);
        DataFolderFixture f;
        const QString address = QStringLiteral("تهران، خیابان آزادی، کلاس پنجم");
        const score::Report report = sampleReport(kind, address);
        QVERIFY(scoring::savePdf(report, f.file("saved.pdf")));
        QProcess p;
        p.start("pdftotext", {f.file("saved.pdf"), "-"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QString forms;
        for (const QChar c : text)
            if ((c.unicode() >= 0xFB50 && c.unicode() <= 0xFDFF) || (c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFF))
                forms += c;
        QVERIFY2(forms.isEmpty(), qPrintable(forms));
        for (const QString& word : {QStringLiteral("آزادی"), QStringLiteral("کلاس"), QStringLiteral("متأهل")})
            QVERIFY2(text.contains(word), qPrintable(word + " in " + text));
        // The file stays whole: its pages still draw.
        QVERIFY(!pdfPage(f.file("saved.pdf"), f.file("saved")).isNull());
        // What is not a PDF of this kind is left as it is.
        for (const QByteArray& other : {QByteArray("not a pdf"), QByteArray("%PDF-1.4\nstartxref\n99999\n%%EOF\n")})
            QCOMPARE(score::withPlainLetters(other), other);
        // A disk that fills while the rewritten file goes out is a failure, with its reason.
        if (QFile::exists("/dev/full")) {
            QFile full("/dev/full");
            QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QString error;
            QVERIFY(!score::writePdf(report, &full, &error));
            QVERIFY(!error.isEmpty());
        }
    }

    // The details line wraps only where a label begins: no label ends a line whose value
    // is on the next, on paper or in the preview (which share one layout).
    void eachDetailLabelStaysWithItsValue_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("as registered") << QStringList{"2",     "مریم",     "احمدی",      "مرد",     "34",
                                                      "متأهل", "کارشناسی", "1405/09/27", "10:00:00"};
        QTest::newRow("long education and names")
            << QStringList{"118",
                           "سیدمحمدرضا",
                           "حسینی‌نژاد",
                           "زن",
                           "41",
                           "مطلقه",
                           "کارشناسی ارشد روان‌شناسی بالینی",
                           "1405/1/3",
                           "8:05:00"};
    }
    void eachDetailLabelStaysWithItsValue()
    {
        QFETCH(QStringList, values);
        DataFolderFixture f;
        const score::SubjectDetails d{values[0], values[1], values[2], values[3], values[4],
                                      values[5], values[6], values[7], values[8]};
        const score::Report sheet = score::resultSheet(d, "9", QStringLiteral(" افسردگي خفيف وجود دارد "), {}, {});
        // the text itself is the details line, exactly
        bool found = false;
        for (const score::ReportItem& item : sheet.pages[0])
            found = found || item.text == score::detailsLine(d);
        QVERIFY(found);
        QVERIFY(scoring::savePdf(sheet, f.file("sheet.pdf")));
        // pdftotext gives the glyphs one by one, left to right: a line read backwards is its
        // Persian text (a ligature's letters, too, stand as they are read backwards)
        QMap<int, QString> lines;
        for (const auto& [glyph, y] : pdfWords(f.file("sheet.pdf"))) {
            QString read = glyph;
            std::reverse(read.begin(), read.end());
            lines[qRound(y)].prepend(read);
        }
        auto lineOf = [&](const QString& text) {
            QString wanted = text.normalized(QString::NormalizationForm_KC);
            wanted.remove(' ').remove(QChar(0x200C));
            for (auto l = lines.cbegin(); l != lines.cend(); ++l)
                if (l.value().contains(wanted))
                    return l.key();
            return -1;
        };
        // each label with its value (the Persian ones: digits come out turned)
        const QList<QPair<QString, QString>> pairs{{"نام:", values[1]},
                                                   {"خانوادگي:", values[2]},
                                                   {"جنس:", values[3]},
                                                   {"تاهل:", values[5]},
                                                   {"تحصيلات:", values[6]}};
        for (const auto& [label, value] : pairs) {
            const int labelAt = lineOf(label), valueAt = lineOf(value);
            QVERIFY2(labelAt >= 0 && valueAt >= 0, qPrintable(label + ' ' + value));
            QVERIFY2(labelAt == valueAt, qPrintable(QStringLiteral("%1 %2 / %3").arg(label).arg(labelAt).arg(valueAt)));
        }
        QVERIFY(lineOf("کد:") != lineOf("ساعت:")); // the line did wrap
    }

    // Qt's print dialog, as it opens from the preview's print button, with its options shown
    // too: every label and button reads whole, and the printer's and file's boxes have room.
    void printDialogReadsWhole()
    {
        score::Report report =
            score::resultSheet({"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, "9",
                               QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد "), {}, {});
        scoring::SheetPreview preview(report, nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QStringList cut;
        int width = 0, roomy = 0;
        const auto look = [&cut](QWidget* dialog) {
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                QString text;
                if (auto* label = qobject_cast<QLabel*>(w))
                    text = label->text();
                else if (auto* button = qobject_cast<QPushButton*>(w))
                    text = button->text();
                else
                    continue;
                if (w->isVisible() && !text.isEmpty() && w->width() < w->sizeHint().width())
                    cut << QStringLiteral("%1 (%2 < %3)").arg(text).arg(w->width()).arg(w->sizeHint().width());
            }
        };
        QTimer::singleShot(400, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog && dialog != &preview);
            look(dialog);
            width = dialog->width();
            roomy = dialog->fontMetrics().averageCharWidth() * 60;
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text().contains(QLatin1String("<<"))) {
                    b->click();
                    QApplication::processEvents();
                    look(dialog);
                }
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
        });
        preview.findChild<QPushButton*>("SheetPrint")->click();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        QVERIFY2(width >= roomy, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(roomy)));
    }

    // Each label of the sheet stands on the line of its value: on the total, the sentence's
    // first line and the address's first line.
    void eachLabelSitsOnItsValuesBaseline_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("address");
        QTest::newRow("short") << "9"
                               << " افسردگي خفيف وجود دارد "
                               << "تهران، خیابان آزادی";
        QTest::newRow("long")
            << "30"
            << " افسردگي متوسط(بيشتر از خفيف) وجود دارد "
            << "تهران، خیابان آزادی، کوچه‌ی بهار، پلاک ۱۲، طبقه‌ی سوم، واحد ۷، کد پستی ۱۴۱۵۶۳۴۵۶۷";
    }
    void eachLabelSitsOnItsValuesBaseline()
    {
        QFETCH(QString, total);
        QFETCH(QString, sentence);
        QFETCH(QString, address);
        DataFolderFixture f;
        const score::Report sheet =
            score::resultSheet({"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, total,
                               sentence, address, {});
        QVERIFY(scoring::savePdf(sheet, f.file("sheet.pdf")));
        const QList<PlacedGlyph> glyphs = pdfGlyphs(f.file("sheet.pdf"), sheet.width, sheet.height);
        // the glyphs inside a box, by the boxes' twips (left, top, width, height)
        auto baselines = [&](const QRect& r) {
            QList<double> found;
            for (const PlacedGlyph& g : glyphs)
                if (r.contains(g.box.center().toPoint()))
                    found << g.baseline;
            std::sort(found.begin(), found.end());
            return found;
        };
        struct Pair {
            const char* what;
            QRect label, value;
        };
        const Pair pairs[] = {{"score", {4913, 2700, 942, 800}, {3843, 2700, 1032, 800}},
                              {"degree", {4600, 3600, 1232, 900}, {504, 3600, 4000, 1100}},
                              {"address", {5291, 5300, 642, 800}, {378, 5300, 4913, 900}}};
        for (const Pair& pair : pairs) {
            const QList<double> label = baselines(pair.label), value = baselines(pair.value);
            QVERIFY2(!label.isEmpty() && !value.isEmpty(), pair.what);
            // a bracket or a Latin letter comes from another font, with other metrics: the
            // line is where most of its glyphs stand
            auto lineOf = [](const QList<double>& line) { return line.at(line.size() / 2); };
            QList<double> firstLine;
            for (double b : value)
                if (b < value.first() + 100)
                    firstLine << b;
            const double labelLine = lineOf(label), valueLine = lineOf(firstLine);
            QVERIFY2(qAbs(labelLine - valueLine) < 8,
                     qPrintable(QStringLiteral("%1: label %2, value %3").arg(pair.what).arg(labelLine).arg(valueLine)));
        }
    }

    // Each heading of the table stands clear of the rules of its cell, the narrow ones too.
    void tableHeadingsKeepClearOfTheirRules()
    {
        DataFolderFixture f;
        const score::Report table = score::subjectTable(
            {{"1234567", "A", "34", "زن", "متأهل", "کارشناسی", "9", " افسردگي خفيف وجود دارد "}}, "کلینیک", "", {});
        QVERIFY(scoring::savePdf(table, f.file("table.pdf")));
        const QList<PlacedGlyph> glyphs = pdfGlyphs(f.file("table.pdf"), table.width, table.height);
        // the cells of the heading row, in twips of the layout: from the right, as printed
        struct Cell {
            const char* heading;
            int left, width;
        };
        const Cell cells[] = {{"رديف", 9008, 495},     {"کد", 8441, 480},   {"گروه", 7721, 690},
                              {"سن", 7200, 474},       {"جنس", 6528, 570},  {"تاهل", 5760, 675},
                              {"تحصيلات", 4320, 1446}, {"نمره", 3648, 570}, {"درجات افسردگي", 0, 3615}};
        const int margin = 300, top = 300 + 1500 + 120, height = 360, clear = 40; // 2 points
        for (const Cell& c : cells) {
            const QRectF cell(margin + c.left, top, c.width, height);
            QRectF ink;
            for (const PlacedGlyph& g : glyphs)
                if (cell.contains(g.box.center()))
                    ink |= g.box;
            QVERIFY2(!ink.isEmpty(), c.heading);
            QVERIFY2(ink.left() - cell.left() >= clear && cell.right() - ink.right() >= clear,
                     qPrintable(QStringLiteral("%1: %2 … %3 in %4 … %5")
                                    .arg(QString::fromUtf8(c.heading))
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(cell.left())
                                    .arg(cell.right())));
        }
    }

    void sheetPreviewReadsInTheReadersDigits_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::newRow("Persian digits") << false;
        QTest::newRow("Latin digits") << true;
    }
    void sheetPreviewReadsInTheReadersDigits()
    {
        QFETCH(bool, latin);
        base::setLatinDigits(latin);
        score::Report report =
            score::resultSheet({"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, "9",
                               QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد "), {}, {});
        report.pages << report.pages.first(); // two pages, as with the history section
        scoring::SheetPreview preview(report, nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY2(!preview.windowTitle().contains(QRegularExpression("[A-Za-z]")), qPrintable(preview.windowTitle()));
        auto number = [latin](int n) { return latin ? QString::number(n) : base::displayNumber(n); };
        QCOMPARE(preview.pageText(), QStringLiteral("صفحه‌ی %1 از %2").arg(number(1), number(2)));
        const QRegularExpression zoom(latin ? "^[0-9]+%$" : "^[۰-۹]+\u066A$");
        QTRY_VERIFY2(zoom.match(preview.zoomText()).hasMatch(), qPrintable(preview.zoomText()));
        auto percent = [&] { return base::asciiDigits(preview.zoomText()).chopped(1).toInt(); };
        const int fitted = percent();
        preview.findChild<QPushButton*>("SheetZoomIn")->click();
        QVERIFY2(percent() > fitted, qPrintable(preview.zoomText()));
        QVERIFY(zoom.match(preview.zoomText()).hasMatch());
        preview.findChild<QPushButton*>("SheetNext")->click();
        QCOMPARE(preview.pageText(), QStringLiteral("صفحه‌ی %1 از %2").arg(number(2), number(2)));
        QVERIFY(!preview.findChild<QPushButton*>("SheetNext")->isEnabled());
        // the keyboard: minus zooms out, Esc closes
        const int zoomed = percent();
        QTest::keyClick(preview.view(), Qt::Key_Minus);
        QVERIFY2(percent() < zoomed, qPrintable(preview.zoomText()));
        QTest::keyClick(preview.view(), Qt::Key_Escape);
        QVERIFY(!preview.isVisible());
        base::setLatinDigits(false);
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
