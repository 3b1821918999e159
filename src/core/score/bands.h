#pragma once

#include <QString>

namespace darvel::score {

// The interpretation sentence of a total, with its leading and trailing space; empty when
// the value falls in no band (negative, or a fraction between two bands).
QString bandSentence(double total);

} // namespace darvel::score
