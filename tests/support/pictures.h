#pragma once

#include <QImage>
#include <QRect>

// The colour most pixels of the image have, inside area when one is given: the ground a text
// or a mark stands on.
QRgb mostCommonColour(const QImage& image, const QRect& area = QRect());

// The contrast ratio of two colours, as the program's own checks reckon it (1 to 21).
double contrast(QRgb a, QRgb b);
