#pragma once

#include <QStringList>
#include <QVector>

namespace darvel::score {

struct Score {
    double total = 0;
    QVector<int> unanswered; // item numbers from 1, in item order
};

// Adds up the answers of items 1 to 13 as stored (one text each, empty when the item was
// not answered). A text that is not one of the scores 0 to 3, or a missing one, is
// unanswered and counts nothing.
Score score(const QStringList& answers);

} // namespace darvel::score
