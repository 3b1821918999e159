/*
 * Shortens a text by a binary search over how many characters to keep, measuring each candidate
 * with its mark.
 */
#include "textfit.h"

namespace darvel::artwork {

QString elideAtEnd(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString mark = QStringLiteral("…");
    auto shortened = [&](int length) {
        QString start = text.left(length);
        // no space or joiner left hanging before the mark
        while (!start.isEmpty() && (start.back().isSpace() || start.back() == QChar(0x200C)))
            start.chop(1);
        return start + mark;
    };
    int fits = 0;
    // The whole text is known to be too wide, so the search stops one short of it. If no length
    // fits, the mark is returned alone, however narrow the room.
    for (int low = 1, high = text.size() - 1; low <= high;) {
        const int middle = (low + high) / 2;
        if (metrics.horizontalAdvance(shortened(middle)) <= width) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return fits > 0 ? shortened(fits) : mark;
}

} // namespace darvel::artwork
