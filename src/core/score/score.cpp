#include "score.h"

#include "bands.h"

namespace darvel::score {

Score score(const QStringList& answers)
{
    Score s;
    for (int n = 0; n < 13; ++n) {
        // A stored value other than 0 to 3 (a hand-edited database) is not an answer.
        const std::optional<int> answer = answerScore(answers.value(n));
        if (!answer)
            s.unanswered << n + 1;
        s.total += answer.value_or(0);
    }
    return s;
}

} // namespace darvel::score
