/*
 * Sums thirteen answers; empty or missing ones add 0 and are listed by number, from 1.
 */
#include "score.h"

namespace darvel::scoring {

Score score(const QStringList& answers)
{
    Score s;
    for (int n = 0; n < 13; ++n) {
        const QString answer = answers.value(n);
        if (answer.isEmpty())
            s.unanswered << n + 1;
        s.total += answer.toDouble();
    }
    return s;
}

} // namespace darvel::scoring
