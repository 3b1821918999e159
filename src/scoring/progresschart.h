#pragma once

#include "history.h"

#include <QImage>
#include <QVector>

class QChart;

namespace darvel::scoring {

// The totals of a subject's entries over time, right to left (the first entry at the right),
// over the seven bands drawn as coloured stripes, with Solar Hijri dates on the time axis.
QChart* progressChart(const QVector<record::HistoryEntry>& entries, bool dark = false);
// The same chart painted on a white picture, for the printed sheet: laid out at the given size
// and painted at three times it.
QImage progressChartImage(const QVector<record::HistoryEntry>& entries, const QSize& size);

} // namespace darvel::scoring
