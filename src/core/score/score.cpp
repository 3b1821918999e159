/*
 * Reads the answers into item scores once, then derives total, unanswered list, band and attention
 * from those.
 */
#include "score.h"

#include "bands.h"

namespace darvel::score {

Score score(const QStringList& answers)
{
    Score s;
    s.items = record::itemScores(answers);
    for (int n = 0; n < 13; ++n) {
        // An empty items[4] is listed as 5 and adds 0 below.
        if (!s.items[n])
            s.unanswered << n + 1;
        s.total += s.items[n].value_or(0);
    }
    // Needs the finished sum, so it follows the loop.
    s.band = bandSentence(s.total);
    s.attention = record::needsAttention(s.items);
    return s;
}

} // namespace darvel::score
