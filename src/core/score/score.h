#pragma once

#include "history.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace darvel::score {

// One scoring of a subject's answers, as the scoring window shows it and stores it.
struct Score {
    double total = 0;
    QVector<int> unanswered; // item numbers from 1, in item order
    record::ItemScores items;
    QString band;           // the sentence of the total's band, with its leading and trailing space
    bool attention = false; // the answer the item bank marks asks for the clinician today
};

// Scores the answers of items 1 to 13 as stored (one text each, empty when the item was not
// answered). A text that is not a score (itembank::storedScore), or a missing one, is
// unanswered and counts nothing.
Score score(const QStringList& answers);

} // namespace darvel::score
