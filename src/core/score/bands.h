#pragma once

#include <QString>

#include <optional>

namespace darvel::score {

// The interpretation sentence of a total, with its leading and trailing space; empty when
// the value falls in no band (negative, or a fraction between two bands).
QString bandSentence(double total);

// The score an answer field holds: 0 to 3, written as one digit (blanks around it are
// allowed). Anything else, empty or a value no statement gives ("7", "x", "2.5"), is no
// answer and counts nothing.
std::optional<int> answerScore(const QString& stored);

} // namespace darvel::score
