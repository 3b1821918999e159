#pragma once

#include "history.h"

#include <QVector>

class QChart;
class QWidget;

namespace darvel::scoring {

// The progress window's chart, a widget named "ChartRavand": Qt Charts' view of
// progressChart where the build has Qt Charts (progresschart.cpp), else the printed sheet's own
// drawing of the chart (progresspicture.cpp).
QWidget* newProgressView(QWidget* parent);
void showProgress(QWidget* view, const QVector<record::HistoryEntry>& entries, bool dark);

// The totals of a subject's entries over time, right to left (the first entry at the right),
// over the seven bands drawn as coloured stripes, with Solar Hijri dates on the time axis.
QChart* progressChart(const QVector<record::HistoryEntry>& entries, bool dark = false);

} // namespace darvel::scoring
