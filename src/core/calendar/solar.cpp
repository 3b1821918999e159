/*
 * Converts Gregorian dates to the Iranian solar calendar and writes them as Persian text.
 * SolarDate counts the days since the epoch, SolarFromDays turns that count into year, month and
 * day, and the style picks the layout. The valid flag travels with the parts, so a day before the
 * epoch gives blank or zero parts instead of a wrong date.
 */
#include "solar.h"

namespace darvel::calendar {

namespace {

const QDate epoch(1953, 3, 21);

int floorMod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

QString twoDigits(const SolarDay& d, int value)
{
    // Before the epoch style 0 therefore reads "/0/0".
    if (!d.valid)
        return QStringLiteral("0");
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

QString plain(const SolarDay& d, int value)
{
    return d.valid ? QString::number(value) : QString();
}

} // namespace

// The 33-year cycle: it gives the official leap years of the Iranian calendar
// from 1300 to 1498 (1333, 1337, … 1403, 1408, … 1436, 1441, … 1469, 1474, … 1498).
bool IsSolarLeapYear(int year)
{
    // 25 * 1403 + 11 = 35086 leaves 7 when divided by 33, so 1403 is a leap year; 1404 leaves 32
    // and is not; 1408 leaves 0 and is again.
    return floorMod(25 * year + 11, 33) < 8;
}

SolarDay SolarFromDays(qint64 days)
{
    SolarDay out;
    if (days < 0)
        return out;
    int year = BaseYear;
    for (;;) {
        const int len = IsSolarLeapYear(year) ? 366 : 365;
        if (days - len < 0)
            break;
        days -= len;
        ++year;
    }
    const int n = int(days);
    out.valid = true;
    out.year = year;
    // Six months of 31 days make 186, and the later ones count 30. n = 185 is day 31 of month 6, n
    // = 186 is day 1 of month 7, and n = 365, reached only in a leap year, is day 30 of month 12.
    if (n <= 185) {
        out.month = n / 31 + 1;
        out.day = n % 31 + 1;
    } else {
        out.month = (n - 186) / 30 + 7;
        out.day = (n - 186) % 30 + 1;
    }
    return out;
}

QString monthName(int month)
{
    static const char* const names[] = {"فروردين", "ارديبهشت", "خرداد", "تير", "مرداد", "شهريور",
                                        "مهر",     "آبان",     "آذر",   "دي",  "بهمن",  "اسفند"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QString weekdayName(int weekday)
{
    static const char* const names[] = {"يکشنبه", "دوشنبه", "سه شنبه", "چهارشنبه", "پنجشنبه", "جمعه", "شنبه"};
    return weekday >= 1 && weekday <= 7 ? QString::fromUtf8(names[weekday - 1]) : QString();
}

QString SolarDate(const QDate& date, int style)
{
    const SolarDay d = SolarFromDays(epoch.daysTo(date));
    const int weekday = date.dayOfWeek() % 7 + 1; // Qt: 1 = Monday … 7 = Sunday
    const QString y = plain(d, d.year), m = plain(d, d.month), day = plain(d, d.day);
    const QString mn = d.valid ? monthName(d.month) : QString();
    switch (style) {
    case 0:
        return y + '/' + twoDigits(d, d.month) + '/' + twoDigits(d, d.day);
    case 1:
        return day + ' ' + mn + ' ' + y;
    case 2:
        return weekdayName(weekday) + ' ' + y + '/' + m + '/' + day;
    case 3:
        return weekdayName(weekday) + ' ' + day + ' ' + mn + ' ' + y;
    case 4:
        return y + '.' + m + '.' + day;
    default:
        return QString();
    }
}

QString SolarDate(const QDateTime& moment, int style)
{
    return SolarDate(moment.date(), style);
}

} // namespace darvel::calendar
