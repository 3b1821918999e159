#pragma once

#include "history.h"

#include <QVector>

class QChart;

namespace darvel::scoring {

// The totals of a subject's entries over time, right to left (the first entry at the right),
// over the seven bands drawn as coloured stripes, with Solar Hijri dates on the time axis.
QChart* progressChart(const QVector<record::HistoryEntry>& entries, bool dark = false);

} // namespace darvel::scoring
