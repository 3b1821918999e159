#pragma once

#include <QColor>

#include <cmath>

namespace darvel::artwork {

// How well one colour reads on another: the WCAG contrast ratio of their relative luminances,
// from 1 (the same) to 21 (black on white); text wants 4.5, large text and frames 3.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace darvel::artwork
