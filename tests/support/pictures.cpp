/*
 * Counts exact pixel values to find a background colour, and hands contrast to the program's own
 * calculation.
 */
#include "pictures.h"

#include "contrast.h"

#include <QColor>
#include <QHash>

#include <algorithm>

QRgb mostCommonColour(const QImage& image, const QRect& area)
{
    // A null area means the whole image; otherwise the area must overlap it.
    const QRect inside = area.isNull() ? image.rect() : area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    return std::max_element(counts.cbegin(), counts.cend()).key();
}

double contrast(QRgb a, QRgb b)
{
    return darvel::artwork::contrastRatio(QColor(a), QColor(b));
}
