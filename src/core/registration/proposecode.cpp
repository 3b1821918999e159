/*
 * Proposes a code by counting up from the last row's number: after 41 it tries 42, then 43, until
 * filtering by one finds no row.
 */
#include "proposecode.h"

#include "textnumber.h"

#include <QRegularExpression>

namespace darvel::registration {

QString ProposeCode(store::TableView& codeView)
{
    if (codeView.isEmpty())
        return QString();
    codeView.moveLast();
    double c = base::leadingNumber(codeView.text(QStringLiteral("Code"))) + 1;
    for (;;) {
        // Fifteen digits keep 1234567 whole; the default six would give 1.23457e+06.
        const QString text = QString::number(c, 'g', 15);
        codeView.filterByCode(text);
        if (codeView.isEmpty())
            return text;
        c += 1;
    }
}

} // namespace darvel::registration
