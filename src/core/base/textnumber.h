#pragma once

#include <QString>

namespace darvel::base {

// The number at the start of a text: blanks, tabs and line breaks are skipped, then an
// optional sign, digits with at most one point, an optional exponent; reading stops at
// the first other character. A text that starts with no number reads as 0.
double leadingNumber(const QString& text);

} // namespace darvel::base
