#pragma once

#include "history.h"
#include "report.h"

#include <QRectF>
#include <QSizeF>
#include <QVector>

namespace darvel::score {

// The highest total: thirteen items of at most 3.
constexpr int MaxTotal = 39;

// A band of the scale as the run of totals that share its sentence.
struct BandStripe {
    int low, high;
};
// The bands as such runs, lowest first.
QVector<BandStripe> bandStripes();

// Where points stand along an axis, from their ideal places (ascending): in the same order,
// none nearer than gap to the next, all within [low, high]. Points closer than gap (scorings
// of one day) are spread apart evenly around where they would stand; when even that does not
// fit, all are spaced evenly over the whole range.
QVector<double> spreadApart(const QVector<double>& ideal, double gap, double low, double high);

// Boxes of the given sizes for the labels of points, each beside its point (above it where
// there is room, else below, else further out), none overlapping another label or another
// point's marker, all inside the plot. A label that finds no such place gets an empty box.
QVector<QRectF> placeLabels(const QVector<QPointF>& points, const QVector<QSizeF>& sizes, const QRectF& plot,
                            double markerRadius, double gap);

// The progress chart of the printed sheet, drawn in the report's own items (stripes, rules,
// line, points and texts) so that it stays sharp at every zoom and its texts stay text: the
// totals over time, right to left (the first entry at the right), over the seven bands.
QVector<ReportItem> progressItems(const QVector<record::HistoryEntry>& entries, const QRect& area);

} // namespace darvel::score
