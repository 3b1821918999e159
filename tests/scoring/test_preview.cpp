#include "fixture.h"
#include "persian.h"
#include "report.h"
#include "reportpreview.h"
#include "ui.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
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

// The page the preview window shows, as its own view paints it.
QImage previewPage(const scoring::Report& report, const QSize& size)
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
        scoring::Report report;
        if (kind == 0) {
            scoring::SubjectDetails d{"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"};
            report = scoring::resultSheet(d, "9", QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد "), address,
                                          QImage());
        } else {
            QVector<QStringList> rows;
            rows << QStringList{"A7",    "A",        "34", "زن",
                                "متأهل", "کارشناسی", "9",  " افسردگي متوسط(بيشتر از خفيف) وجود دارد "};
            report = scoring::subjectTable(rows, QStringLiteral("کلینیک مهر"), address, QImage());
        }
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
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
