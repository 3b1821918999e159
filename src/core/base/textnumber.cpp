/*
 * Matches one anchored pattern and converts its first capture, so " 12.5e kg" gives 12.5: an
 * incomplete exponent is left out.
 */
#include "textnumber.h"

#include <QRegularExpression>

namespace darvel::base {

double leadingNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[ \\t\\r\\n]*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

} // namespace darvel::base
