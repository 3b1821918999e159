/*
 * Finds a free code by adding one to the number that starts the last row's code, then filtering
 * codeView until a candidate matches no row, which leaves the view filtered.
 */
#include "proposecode.h"

#include <QRegularExpression>

namespace darvel::subjects {

double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[ \\t\\r\\n]*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString ProposeCode(store::TableView& codeView)
{
    if (codeView.isEmpty())
        return QString();
    codeView.moveLast();
    // After "12a" it tries 13, then 14 if 13 is taken.
    double c = leadingNumber(codeView.text(QStringLiteral("Code"))) + 1;
    for (;;) {
        const QString text = QString::number(c, 'g', 15);
        codeView.filterByCode(text);
        if (codeView.isEmpty())
            return text;
        c += 1;
    }
}

} // namespace darvel::subjects
