#pragma once

#include <QDateTime>
#include <QString>

namespace darvel::calendar {

struct SolarDay {
    bool valid = false; // false for a day before the epoch (all parts empty)
    int year = 0;
    int month = 0;
    int day = 0;
};

// Day 0 is 21 March 1953, 1 Farvardin 1332.
constexpr int BaseYear = 1332;

bool IsSolarLeapYear(int year);
SolarDay SolarFromDays(qint64 days);
// Styles 0 to 4; any other style gives an empty text.
QString SolarDate(const QDateTime& moment, int style = 0);
QString SolarDate(const QDate& date, int style = 0);

QString monthName(int month);
// 1 = Sunday … 7 = Saturday
QString weekdayName(int weekday);

} // namespace darvel::calendar
