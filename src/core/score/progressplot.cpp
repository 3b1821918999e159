/*
 * Lays out the progress chart as a list of report items with their coordinates, painting nothing
 * itself. progressItems measures the texts, sets the scorings along the time axis with
 * spreadApart, places the dates, and only then fixes the plot rectangle, since the number of date
 * rows decides its height. The stripes, rules, axes, line and points follow from that rectangle,
 * and placeLabels finds room for the totals last. The entries are expected oldest first, because
 * the first and last give the time span and neighbours are grouped by day.
 */
#include "progressplot.h"

#include "bands.h"
#include "persiantext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>

namespace darvel::score {

// Neighbouring totals with the same bandSentence are joined, so the limits come from that function
// alone. Both ends are inclusive: if 0 to 5 shared a sentence and 6 did not, the first stripe
// would be {0, 5}.
QVector<BandStripe> bandStripes()
{
    QVector<BandStripe> out;
    for (int t = 0; t <= MaxTotal; ++t) {
        if (!out.isEmpty() && bandSentence(t) == bandSentence(out.last().low))
            out.last().high = t;
        else
            out << BandStripe{t, t};
    }
    return out;
}

// Needs the ideal places in ascending order and answers in the same order. With places 10, 12 and
// 50, gap 10 and range 0 to 100, the first two merge around their mean 11 and start at 6, giving
// 6, 16 and 50.
QVector<double> spreadApart(const QVector<double>& ideal, double gap, double low, double high)
{
    const int n = int(ideal.size());
    QVector<double> out(n);
    if (n == 0)
        return out;
    // When the range cannot hold all points at the full gap, they are spread evenly from end to
    // end and the gap is given up. Past this test a run of several points fits the range, which
    // keeps qBound's limits in order.
    if (n > 1 && gap * (n - 1) > high - low) {
        for (int i = 0; i < n; ++i)
            out[i] = low + (high - low) * i / (n - 1);
        return out;
    }
    // Runs of points too close together are merged, each run centred on the mean of its
    // points' ideal places and kept inside the range; a run that then comes too near the run
    // before it is merged with that one too.
    struct Run {
        int first, count;
        double sum, start;
    };
    auto startOf = [&](const Run& r) {
        const double width = gap * (r.count - 1);
        return qBound(low, r.sum / r.count - width / 2, high - width);
    };
    QVector<Run> runs;
    for (int i = 0; i < n; ++i) {
        Run r{i, 1, ideal.at(i), 0};
        r.start = startOf(r);
        runs << r;
        while (runs.size() > 1) {
            Run& a = runs[runs.size() - 2];
            const Run& b = runs.last();
            // The small tolerance keeps runs that stand exactly one gap apart from merging through
            // rounding.
            if (b.start - (a.start + gap * (a.count - 1)) >= gap - 1e-9)
                break;
            a.count += b.count;
            a.sum += b.sum;
            a.start = startOf(a);
            runs.removeLast();
        }
    }
    for (const Run& r : runs)
        for (int k = 0; k < r.count; ++k)
            out[r.first + k] = r.start + k * gap;
    return out;
}

// Gives one rectangle per point, in the same order; a null one means that no candidate was free
// and the label has no place. Earlier points choose first.
QVector<QRectF> placeLabels(const QVector<QPointF>& points, const QVector<QSizeF>& sizes, const QRectF& plot,
                            double markerRadius, double gap)
{
    QVector<QRectF> markers;
    for (const QPointF& p : points)
        markers << QRectF(p.x() - markerRadius, p.y() - markerRadius, 2 * markerRadius, 2 * markerRadius);
    QVector<QRectF> placed;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = points.at(i);
        const QSizeF s = sizes.value(i);
        const double w = s.width(), h = s.height(), near = markerRadius + gap;
        // Above the point, below it, beside it, then further above and below.
        QVector<QRectF> candidates{
            QRectF(p.x() - w / 2, p.y() - near - h, w, h),
            QRectF(p.x() - w / 2, p.y() + near, w, h),
            QRectF(p.x() + near, p.y() - h / 2, w, h),
            QRectF(p.x() - near - w, p.y() - h / 2, w, h),
        };
        // With a height of 100 and a gap of 24, the steps lie 124, 248 and 372 beyond the first
        // places above and below.
        for (int step = 1; step <= 3; ++step) {
            const double further = step * (h + gap);
            candidates << candidates.at(0).translated(0, -further) << candidates.at(1).translated(0, further);
        }
        QRectF chosen;
        for (const QRectF& c : std::as_const(candidates)) {
            if (!plot.contains(c))
                continue;
            const QRectF spaced = c.adjusted(-gap, -gap, gap, gap);
            bool free = true;
            for (const QRectF& other : std::as_const(placed))
                free = free && !spaced.intersects(other);
            // The point's own marker is passed over, as each candidate already clears it by the
            // gap. Other markers must only not be covered, while other labels must stay a gap
            // away.
            for (int m = 0; m < markers.size() && free; ++m)
                free = m == i || !c.intersects(markers.at(m));
            if (free) {
                chosen = c;
                break;
            }
        }
        placed << chosen;
    }
    return placed;
}

namespace {
// One and a half totals of room beyond 0 and MaxTotal keep points at the extremes off the plot's
// edge.
constexpr double Low = -1.5, High = MaxTotal + 1.5;
constexpr int ValueSize = 6, AxisSize = 5;

QFontMetricsF metrics(int pointSize, bool bold)
{
    QFont f = QGuiApplication::font();
    // Twenty units make a point, so size 6 is measured at 120 units.
    f.setPixelSize(pointSize * 20);
    f.setBold(bold);
    return QFontMetricsF(f);
}

// The band stripes' colours as printed: from green (no depression) through yellow to red
// (severe), laid over white.
QColor stripeColor(int index, int count)
{
    const double f = count > 1 ? double(index) / (count - 1) : 0;
    const QColor c = QColor::fromHsvF(0.33 * (1 - f), 0.55, 0.95);
    constexpr double alpha = 0.45;
    // Mixes the colour with white into an opaque one: a channel of 0.5 gives 140.25 + 57.375,
    // rounded to 198.
    auto over = [](double channel) { return int(qRound(255 * (1 - alpha) + channel * 255 * alpha)); };
    return QColor(over(c.redF()), over(c.greenF()), over(c.blueF()));
}

ReportItem shapeItem(const QPainterPath& path, const QColor& color, double penWidth = 0)
{
    ReportItem i;
    i.kind = ReportItem::Shape;
    i.rect = path.boundingRect().toAlignedRect();
    i.path = path;
    i.color = color;
    i.penWidth = penWidth;
    return i;
}
} // namespace

QVector<ReportItem> progressItems(const QVector<record::HistoryEntry>& entries, const QRect& area)
{
    QVector<ReportItem> items;
    if (entries.isEmpty())
        return items;
    const QFontMetricsF valueMetrics = metrics(ValueSize, true), axisMetrics = metrics(AxisSize, false);
    const double axisLine = axisMetrics.height() + 20;
    // The score axis stands at the right, where the reading starts, with its title above it.
    const double scoreLabelWidth = axisMetrics.horizontalAdvance(base::displayNumber(MaxTotal)) + 120;
    const double left = area.left() + 100, right = area.right() - scoreLabelWidth - 40, width = right - left;

    // The time axis runs right to left. Points follow their moments, but scorings close
    // together (several on one day) stand apart in their order, far enough for their totals.
    double widest = 0;
    QVector<QSizeF> sizes;
    for (const record::HistoryEntry& e : entries) {
        const double w = valueMetrics.horizontalAdvance(base::displayNumber(e.total)) + 30;
        sizes << QSizeF(w, valueMetrics.height());
        widest = qMax(widest, w);
    }
    constexpr double radius = 30, gap = 24;
    // Where the width allows, neighbouring points stand at least the widest total and a gap apart,
    // so their totals fit side by side.
    const double spacing = qMax(widest, 2 * radius) + gap;
    const double pad = qMax(spacing, width * 0.06);
    const double span = entries.first().moment.msecsTo(entries.last().moment);
    QVector<double> ideal;
    for (const record::HistoryEntry& e : entries) {
        // With one entry, or all at one moment, the span is 0 and each point starts from the
        // middle. Otherwise, with width 4000 and pad 240, a scoring a quarter of the way through
        // the span lies at 240 + 0.25 * 3520 = 1120.
        const double f = span > 0 ? entries.first().moment.msecsTo(e.moment) / span : 0.5;
        ideal << pad + qBound(0.0, f, 1.0) * (width - 2 * pad);
    }
    const QVector<double> along = spreadApart(ideal, spacing, pad, width - pad);
    // The distances are taken from the right edge, so the oldest scoring stands rightmost.
    QVector<double> xs;
    for (double a : along)
        xs << right - a;

    // One date under the scorings of each day, in the reader's digits; dates that would touch
    // go to a second row, and a date with no room in either is left to the table below.
    struct DateLabel {
        QString text;
        double centre, width;
        int row;
    };
    QVector<DateLabel> dates;
    QVector<QPair<double, double>> taken[2];
    for (int i = 0; i < entries.size();) {
        int j = i;
        double sum = 0;
        // This takes at least the entry at i, so j - i is never 0 below and the outer loop moves
        // on.
        while (j < entries.size() && entries.at(j).solarDate == entries.at(i).solarDate)
            sum += xs.at(j++);
        const QString date = base::displayDigits(entries.at(i).solarDate);
        const double w = axisMetrics.horizontalAdvance(date) + 40;
        const double centre = qBound(area.left() + w / 2, sum / (j - i), area.right() - w / 2);
        for (int row = 0; row < 2; ++row) {
            bool free = true;
            // A row is free when this date keeps 40 units clear of each one already in it.
            for (const auto& [from, to] : std::as_const(taken[row]))
                free = free && (centre + w / 2 + 40 <= from || centre - w / 2 - 40 >= to);
            if (free) {
                taken[row] << qMakePair(centre - w / 2, centre + w / 2);
                dates.append({date, centre, w, row});
                break;
            }
        }
        i = j;
    }
    const int dateRows = taken[1].isEmpty() ? 1 : 2;
    const double top = area.top() + axisLine + 80;
    const double bottom = area.bottom() - 60 - (dateRows + 1) * axisLine - 40;
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));
    // y grows downward: Low falls on the plot's bottom and High on its top, so a higher total
    // stands higher.
    auto yOf = [&](double value) { return plot.bottom() - (value - Low) / (High - Low) * plot.height(); };

    // The seven bands as stripes, lowest first.
    const QVector<BandStripe> stripes = bandStripes();
    // Neighbouring stripes meet halfway between totals: one ending at 5 and the next starting at 6
    // both reach 5.5. The outermost ones run to the plot's edges.
    for (int i = 0; i < stripes.size(); ++i) {
        const double high = i == stripes.size() - 1 ? High : stripes[i].high + 0.5;
        const double low = i == 0 ? Low : stripes[i].low - 0.5;
        items << fillItem(QRectF(QPointF(plot.left(), yOf(high)), QPointF(plot.right(), yOf(low))).toAlignedRect(),
                          stripeColor(i, int(stripes.size())));
    }
    // Every third total: a faint rule across the plot and its number beside the axis.
    QPainterPath grid, ticks;
    for (int t = 0; t <= MaxTotal; t += 3) {
        const double y = yOf(t);
        grid.moveTo(plot.left(), y);
        grid.lineTo(plot.right(), y);
        ticks.moveTo(plot.right(), y);
        ticks.lineTo(plot.right() + 40, y);
        items << textItem(
            QRect(qRound(plot.right() + 60), qRound(y - axisLine / 2), qRound(scoreLabelWidth - 60), qRound(axisLine)),
            base::displayNumber(t), AxisSize, false, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    items << shapeItem(grid, QColor(255, 255, 255), 6);
    items << textItem(
        QRect(qRound(plot.right() - 900), area.top(), qRound(area.right() - plot.right() + 900), qRound(axisLine)),
        QStringLiteral("نمره کل"), AxisSize, true, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

    QPainterPath axes, marks;
    axes.moveTo(plot.left(), plot.bottom());
    axes.lineTo(plot.right(), plot.bottom());
    axes.lineTo(plot.right(), plot.top());
    for (double x : std::as_const(xs)) {
        marks.moveTo(x, plot.bottom());
        marks.lineTo(x, plot.bottom() + 40);
    }
    const QColor rule(90, 90, 90);
    items << shapeItem(axes, rule, 10) << shapeItem(ticks, rule, 8) << shapeItem(marks, rule, 8);
    for (const DateLabel& d : std::as_const(dates))
        items << textItem(
            QRectF(d.centre - d.width / 2, plot.bottom() + 60 + d.row * axisLine, d.width, axisLine).toAlignedRect(),
            d.text, AxisSize);
    items << textItem(QRect(qRound(plot.left()), qRound(plot.bottom() + 60 + dateRows * axisLine + 40),
                            qRound(plot.width()), qRound(axisLine)),
                      QStringLiteral("تاریخ آزمون"), AxisSize, true, Qt::AlignCenter);

    // The line of the totals, its points, and each total beside its point, none over another.
    QVector<QPointF> points;
    for (int i = 0; i < entries.size(); ++i)
        points << QPointF(xs.at(i), yOf(entries.at(i).total));
    QPainterPath line, dots;
    line.moveTo(points.first());
    for (const QPointF& p : std::as_const(points)) {
        line.lineTo(p);
        dots.addEllipse(p, radius, radius);
    }
    const QColor blue(20, 60, 160);
    items << shapeItem(line, blue, 18) << shapeItem(dots, blue);
    // sizes was measured with the bold ValueSize font that the totals are given below; the two
    // have to change together, or the places found here no longer fit the texts.
    const QVector<QRectF> labels = placeLabels(points, sizes, plot, radius, gap);
    for (int i = 0; i < labels.size(); ++i)
        if (!labels.at(i).isNull())
            items << textItem(labels.at(i).toAlignedRect(), base::displayNumber(entries.at(i).total), ValueSize, true,
                              Qt::AlignCenter);
    return items;
}

} // namespace darvel::score
