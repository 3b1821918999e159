#include "progresschart.h"

#include "bands.h"
#include "persiantext.h"
#include "progressplot.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QLineSeries>
#include <QValueAxis>

namespace darvel::scoring {

namespace {

QColor stripeColor(int index, int count)
{
    // From green (no depression) through yellow to red (severe).
    const double f = count > 1 ? double(index) / (count - 1) : 0;
    return QColor::fromHsvF(0.33 * (1 - f), 0.55, 0.95, 0.45);
}

double dayOf(const record::HistoryEntry& e, const record::HistoryEntry& first)
{
    return first.moment.msecsTo(e.moment) / 86400000.0;
}
} // namespace

QChart* progressChart(const QVector<record::HistoryEntry>& entries, bool dark)
{
    auto* chart = new QChart;
    // The chart lays out its axes itself and reverses its time axis; mirrored as a whole by
    // the program's right-to-left direction it would cut the labels of its score axis.
    chart->setLayoutDirection(Qt::LeftToRight);
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setLocalizeNumbers(false);
    QFont font = QGuiApplication::font();
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(font.pointSizeF() * 1.15);
    chart->setTitleFont(titleFont);
    chart->setTitle(QStringLiteral("روند نمره‌ی کل در نوبت‌های آزمون"));

    double first = 0, last = 0;
    if (!entries.isEmpty()) {
        last = dayOf(entries.last(), entries.first());
    }
    const double pad = qMax(1.0, (last - first) * 0.06);
    const double left = first - pad, right = last + pad;

    const QVector<score::BandStripe> bands = score::bandStripes();
    for (int i = 0; i < bands.size(); ++i) {
        // An area does not own its edges: they are its children, so the chart that owns the area
        // takes them with it.
        auto* area = new QAreaSeries;
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        const double top = qMin(double(score::MaxTotal), bands[i].high + 0.5), bottom = qMax(0.0, bands[i].low - 0.5);
        upper->append(left, top);
        upper->append(right, top);
        lower->append(left, bottom);
        lower->append(right, bottom);
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setName(score::bandSentence(bands[i].low).trimmed());
        area->setColor(stripeColor(i, bands.size()));
        area->setBorderColor(Qt::transparent);
        chart->addSeries(area);
    }

    // Scorings close together (several on one day) stand apart in their order, about the width
    // of a total apart at the window's size, so that each point and its total show.
    QVector<double> ideal;
    for (const record::HistoryEntry& e : entries)
        ideal << dayOf(e, entries.first());
    const double spacing = (right - left) * 0.05;
    const QVector<double> along = score::spreadApart(ideal, spacing, left + spacing * 0.6, right - spacing * 0.6);
    auto* totals = new QLineSeries;
    totals->setName(QStringLiteral("نمره کل"));
    for (int i = 0; i < entries.size(); ++i)
        totals->append(along.at(i), entries.at(i).total);
    QPen pen(dark ? QColor(120, 190, 255) : QColor(20, 60, 160));
    pen.setWidthF(2.5);
    totals->setPen(pen);
    totals->setPointsVisible(true);
    totals->setMarkerSize(7);
    chart->addSeries(totals);

    // The time axis names each entry by its Solar Hijri date, read from right to left.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setReverse(true);
    x->setRange(left, right);
    x->setLabelsFont(font);
    x->setTitleText(QStringLiteral("تاریخ آزمون"));
    x->setTitleFont(font);
    x->setGridLineVisible(false);
    // One date under the scorings of each day.
    QStringList used;
    QVector<QPair<QString, double>> days;
    for (int i = 0; i < entries.size();) {
        int j = i;
        double sum = 0;
        while (j < entries.size() && entries.at(j).solarDate == entries.at(i).solarDate)
            sum += along.at(j++);
        QString label = base::displayDigits(entries.at(i).solarDate);
        // Labels of one axis must differ.
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        days.append({label, sum / (j - i)});
        i = j;
    }
    if (days.size() > 6)
        x->setLabelsAngle(-60);
    // At most ten dates, the first and the last among them, evenly apart: more would not be
    // read on a slanted axis, and each costs the chart a measurement at every layout.
    const int n = int(days.size()), shown = qMin(n, 10);
    for (int j = 0; j < shown; ++j) {
        const auto& [label, at] = days.at(shown > 1 ? qRound(double(j) * (n - 1) / (shown - 1)) : 0);
        x->append(label, at);
    }
    // The score axis names every third total in the reader's digits, with a little room below 0
    // and above 39 so that a point on the edge shows whole.
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setRange(-1.5, score::MaxTotal + 1.5);
    y->setStartValue(-1.5);
    for (int t = 0; t <= score::MaxTotal; t += 3)
        y->append(base::displayNumber(t), t);
    y->setLabelsFont(font);
    y->setTitleText(QStringLiteral("نمره کل"));
    y->setTitleFont(font);
    // Qt elides these short labels to "..." when left to measure them itself.
    x->setTruncateLabels(false);
    y->setTruncateLabels(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignRight);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }

    // Each point carries its total in the reader's digits, placed again whenever the plot moves.
    QVector<QGraphicsSimpleTextItem*> labels;
    for (const record::HistoryEntry& e : entries) {
        auto* label = new QGraphicsSimpleTextItem(base::displayNumber(e.total), chart);
        label->setFont(titleFont);
        label->setBrush(dark ? Qt::white : Qt::black);
        label->setZValue(10);
        labels << label;
    }
    // Above its point where there is room, else below or beside it, never over another total.
    auto place = [chart, totals, labels] {
        QVector<QPointF> points;
        QVector<QSizeF> sizes;
        for (int i = 0; i < labels.size() && i < totals->count(); ++i) {
            points << chart->mapToPosition(totals->at(i), totals);
            sizes << labels[i]->boundingRect().size();
        }
        const QVector<QRectF> boxes =
            score::placeLabels(points, sizes, chart->plotArea(), totals->markerSize() / 2 + 1, 3);
        for (int i = 0; i < boxes.size(); ++i) {
            labels[i]->setVisible(!boxes.at(i).isNull());
            labels[i]->setPos(boxes.at(i).topLeft());
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
    return chart;
}

QWidget* newProgressView(QWidget* parent)
{
    auto* view = new QChartView(parent);
    view->setObjectName(QStringLiteral("ChartRavand"));
    view->setRenderHint(QPainter::Antialiasing);
    // The chart lays out its own axes and reverses its time axis; mirrored by the window it
    // would cut the labels of its score axis.
    view->setLayoutDirection(Qt::LeftToRight);
    return view;
}

void showProgress(QWidget* view, const QVector<record::HistoryEntry>& entries, bool dark)
{
    auto* chart = static_cast<QChartView*>(view);
    // The view came with an empty chart of its own, which it gives up but does not delete.
    QChart* placeholder = chart->chart();
    chart->setChart(progressChart(entries, dark));
    delete placeholder;
    // Around the chart's own rounded ground the window shows through, not a pale frame.
    chart->setFrameShape(QFrame::NoFrame);
    chart->setStyleSheet(QStringLiteral("QGraphicsView#ChartRavand { background: transparent; border: none; }"));
    chart->viewport()->setAutoFillBackground(false);
}

} // namespace darvel::scoring
