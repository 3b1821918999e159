#pragma once

#include <QFontMetricsF>
#include <QString>

namespace darvel::artwork {

// A text too wide for its room, shortened at its end: its start kept, as much of it as fits with
// "…" after it (in a right-to-left line the "…" stands at the left). A text that fits is returned
// as it is.
QString elideAtEnd(const QString& text, const QFontMetricsF& metrics, qreal width);

} // namespace darvel::artwork
