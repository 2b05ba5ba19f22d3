// Mivonel — date-and-time values: days since 30 December 1899 (midnight), the fraction being the
// time of day, in local time.
#pragma once

#include <QDateTime>

namespace platform {

using DateTimeValue = double;

constexpr double MillisecondsPerDay = 86400000.0;

// Local date and time <-> value, to the millisecond.
DateTimeValue toDateTimeValue(const QDateTime& local);
QDateTime fromDateTimeValue(DateTimeValue value);

// Whole days only / time of day only.
DateTimeValue dateOf(DateTimeValue value);
DateTimeValue timeOf(DateTimeValue value);

// The value with its time of day replaced by that of timeOfDay (the date kept), and the reverse.
DateTimeValue replaceTime(DateTimeValue value, DateTimeValue timeOfDay);
DateTimeValue replaceDate(DateTimeValue value, DateTimeValue date);

// Time of day <-> QTime, rounded to the millisecond.
DateTimeValue timeValue(const QTime& time);
QTime toTime(DateTimeValue value);

} // namespace platform
