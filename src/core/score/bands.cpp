/*
 * Picks the sentence for a total by testing ranges with whole-number ends, from 0 upward. A total
 * of 3 and one of 4 fall in neighbouring bands, while 3.5 passes no test and gives an empty
 * string.
 */
#include "bands.h"

namespace darvel::score {

QString bandSentence(double t)
{
    if (t == 0)
        return QStringLiteral(" هيچگونه افسردگي وجود ندارد ");
    if (t == 1)
        return QStringLiteral(" تقريباً هيچگونه افسردگي وجود ندارد ");
    if (t >= 2 && t <= 3)
        return QStringLiteral(" افسردگي ناچيز وجود دارد ");
    if (t >= 4 && t <= 7)
        return QStringLiteral(" افسردگي خفيف وجود دارد ");
    if (t >= 8 && t <= 10)
        return QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد ");
    if (t >= 11 && t <= 14)
        return QStringLiteral(" افسردگي متوسط(كمتر از شديد) وجود دارد ");
    if (t > 14)
        return QStringLiteral(" افسردگي شديد وجود دارد ");
    return QString();
}

} // namespace darvel::score
