// Mivonel — date-and-time values.
#include "datetime.h"

#include <cmath>

namespace platform {

namespace {

const QDate Epoch(1899, 12, 30);
constexpr qint64 MsPerDay = 86400000;

// The time of day in whole milliseconds. A value that rounds up to the next midnight reports a
// carry of one day so that 23:59:59.9996 does not become 24:00:00.000.
qint64 roundedMsOfDay(DateTimeValue value, bool* carry)
{
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = std::llround(fraction * MillisecondsPerDay);
    *carry = ms >= MsPerDay;
    if (*carry)
        ms -= MsPerDay;
    return ms;
}

} // namespace

DateTimeValue toDateTimeValue(const QDateTime& local)
{
    const QDateTime moment = local.toLocalTime();
    const double days = static_cast<double>(Epoch.daysTo(moment.date()));
    const double fraction = moment.time().msecsSinceStartOfDay() / MillisecondsPerDay;
    // Before the epoch the whole days count down while the time of day still counts up, so the
    // fraction is subtracted: -1.25 is 29 December 1899 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDateTimeValue(DateTimeValue value)
{
    bool carry = false;
    const qint64 ms = roundedMsOfDay(value, &carry);
    qint64 days = static_cast<qint64>(std::trunc(value));
    if (carry)
        days += value < 0 ? -1 : 1;
    return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     Qt::LocalTime);
}

DateTimeValue dateOf(DateTimeValue value)
{
    return std::trunc(value);
}

DateTimeValue timeOf(DateTimeValue value)
{
    return std::fabs(value - std::trunc(value));
}

DateTimeValue replaceTime(DateTimeValue value, DateTimeValue timeOfDay)
{
    const double days = std::trunc(value);
    const double fraction = timeOf(timeOfDay);
    return days < 0 ? days - fraction : days + fraction;
}

DateTimeValue replaceDate(DateTimeValue value, DateTimeValue date)
{
    return replaceTime(date, value);
}

DateTimeValue timeValue(const QTime& time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / MillisecondsPerDay : 0.0;
}

QTime toTime(DateTimeValue value)
{
    bool carry = false;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(roundedMsOfDay(value, &carry)));
}

} // namespace platform
