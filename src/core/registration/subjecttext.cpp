/*
 * Holds the length limits, stored form and notices of the subject's text fields. isBlank tests the
 * form storedText produces, so a field counts as blank exactly when nothing would be stored for
 * it, and shownText cuts at the limits maxLength gives.
 */
#include "subjecttext.h"

#include "persiantext.h"

namespace darvel::registration {

int maxLength(Field field)
{
    switch (field) {
    case Field::Code:
        return 32;
    case Field::FirstName:
    case Field::LastName:
    case Field::Education:
        return 60;
    case Field::Sex:
    case Field::Marital:
        return 20;
    case Field::Age:
        return 3;
    case Field::Date:
    case Field::Time:
        return 16;
    }
    return 60;
}

QString storedText(const QString& typed)
{
    return base::asOneLine(typed).trimmed();
}

QString shownText(Field field, const QString& stored)
{
    const int limit = maxLength(field);
    if (stored.size() <= limit)
        return stored;
    // One place is left for the ellipsis: with a limit of 20, a text of 25 units keeps its first
    // 19.
    QString cut = stored.left(limit - 1);
    // never half of a letter written with two code units
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    // Trimmed first, so that a cut falling after a space does not leave a gap before the ellipsis.
    return cut.trimmed() + QChar(0x2026);
}

bool isBlank(const QString& typed)
{
    return storedText(typed).isEmpty();
}

QString blankNotice(Field field)
{
    switch (field) {
    case Field::Code:
        return QStringLiteral("کد آزمودني را وارد کنيد");
    case Field::FirstName:
        return QStringLiteral("نام آزمودني را وارد کنيد");
    case Field::LastName:
        return QStringLiteral("نام خانوادگي آزمودني را وارد کنيد");
    case Field::Sex:
        return QStringLiteral("جنسيت آزمودني را مشخص کنيد");
    case Field::Age:
        return QStringLiteral("سن آزمودني را وارد کنيد");
    case Field::Marital:
        return QStringLiteral("وضعيت تاهل آزمودني را مشخص کنيد");
    case Field::Education:
        return QStringLiteral("ميزان تحصيلات آزمودني را وارد کنيد");
    case Field::Date:
    case Field::Time:
        break;
    }
    return QString();
}

} // namespace darvel::registration
