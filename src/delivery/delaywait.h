// Mivonel — the invisible wait before a delayed message: idle in the event loop, waking at least
// once a second to read the clock again, landing on the target with a precise timer.
#pragma once

#include "definition/editorstate.h"
#include "platform/core/datetime.h"
#include "platform/core/timeformat.h"

#include <QDateTime>
#include <chrono>

namespace delivery {

// The moment a minutes delay ends: m minutes after start, seconds and milliseconds carried, on
// whatever day that is. In UTC, so a daylight-saving change neither lengthens nor shortens it.
QDateTime minutesTarget(const QDateTime& start, int minutes);

// When a delayed message is due. A minutes delay is a duration, so its end is one moment for the
// whole wait. A time of day is a reading of the local clock: the moment it stands for is found
// again each time it is asked for, in the time zone in force then, so a zone changed during the
// wait (a travelling laptop, /etc/localtime replaced) moves it.
class DueTime
{
public:
    // A fixed moment.
    static DueTime at(const QDateTime& moment);
    // The local clock showing msecsSinceMidnight on day. A time inside a daylight-saving gap is
    // due at the first valid moment after it (the moment the clock jumps); a time shown twice
    // when the clock is set back, at its first showing.
    static DueTime onTheClock(const QDate& day, qint64 msecsSinceMidnight);

    // The moment it falls on in the time zone in force now, in UTC.
    QDateTime moment() const;

private:
    DueTime() = default;
    bool m_onTheClock = false;
    QDateTime m_moment;
    QDate m_day;
    qint64 m_ofDay = 0;
};

// The due time of a time-of-day delay: that time on the day the wait begins (start's local date).
// Only the fraction of timeOfDay counts; its date is ignored.
DueTime timeOfDayTarget(const QDateTime& start, platform::DateTimeValue timeOfDay);

// The due time of the delay of state when its wait begins at start: the time of day in time
// mode, the minutes in minutes mode.
DueTime delayTarget(const definition::EditorState& state, const QDateTime& start);

// How long to sleep before reading the clock again; zero or less means the target has come.
// Never more than a second, so a changed clock or a resume from suspend is followed.
std::chrono::milliseconds nextWake(const QDateTime& now, const QDateTime& target);
// The same for a remaining time; a remainder below a millisecond rounds up to one.
std::chrono::milliseconds nextWake(std::chrono::nanoseconds remaining);

// The stderr line of a program ended by a signal while it waits for target: "mivonel: ended before
// the message due at 15:45:00 was shown", the local time of day in the long time format.
QByteArray lostMessageNotice(const QDateTime& target, const platform::TimeFormat& format);

// Runs the event loop until Clock::current() reaches due's moment, which it finds again on every
// wake. Returns at once, without processing events, when it has passed already. Neither a request
// to quit the application nor any other event ends the wait early; SIGTERM, SIGINT and SIGHUP end
// the program (endOnSignals) with the lostMessageNotice of the moment in force while it waits,
// quietly after it.
void waitUntil(const DueTime& due);
inline void waitUntil(const QDateTime& target)
{
    waitUntil(DueTime::at(target));
}

} // namespace delivery
