// Mivonel — the invisible wait before a delayed message: asleep in the event loop until the due
// moment, or until something changes that moment.
#pragma once

#include "definition/editorstate.h"
#include "platform/core/clock.h"
#include "platform/core/datetime.h"
#include "platform/core/timeformat.h"

#include <QDateTime>
#include <chrono>

namespace delivery {

// When a delayed message is due. A minutes delay is a duration: it ends when the boot-time clock
// has counted it, whatever is done to the wall clock meanwhile (set back or forward by hand or by
// a time service), and a suspend counts as time that passed. A time of day is a reading of the
// local clock: the moment it stands for is found again each time it is asked for, in the time
// zone in force then, so a zone changed during the wait (a travelling laptop, /etc/localtime
// replaced) moves it, and so does a wall clock that is set.
class DueTime
{
public:
    // A fixed moment of the wall clock.
    static DueTime at(const QDateTime& moment);
    // The local clock showing msecsSinceMidnight on day. A time inside a daylight-saving gap is
    // due at the first valid moment after it (the moment the clock jumps); a time shown twice
    // when the clock is set back, at its first showing.
    static DueTime onTheClock(const QDate& day, qint64 msecsSinceMidnight);
    // When the boot-time clock reaches sinceBoot.
    static DueTime onTheBootClock(std::chrono::nanoseconds sinceBoot);

    // Whether it is a duration, counted on the boot-time clock.
    bool isDuration() const { return m_kind == Kind::Boot; }
    // What is left of the wait, given these readings of the clocks; zero or less: it is due.
    std::chrono::nanoseconds remaining(const platform::ClockReading& now) const;
    // The moment of the wall clock it falls on, given these readings, in UTC: for a duration, the
    // wall clock now plus what is left, so that a clock set moves it; for a time of day, the
    // moment the clock of the zone in force shows it.
    QDateTime moment(const platform::ClockReading& now) const;

private:
    enum class Kind { Moment, OnTheClock, Boot };
    DueTime() = default;
    QDateTime wallMoment() const;
    Kind m_kind = Kind::Moment;
    QDateTime m_moment;
    QDate m_day;
    qint64 m_ofDay = 0;
    std::chrono::nanoseconds m_sinceBoot{0};
};

// The due time of a minutes delay that begins with the readings start: m minutes of the boot-time
// clock on.
DueTime minutesTarget(const platform::ClockReading& start, int minutes);

// The due time of a time-of-day delay: that time on the day the wait begins (start's local date).
// Only the fraction of timeOfDay counts; its date is ignored.
DueTime timeOfDayTarget(const QDateTime& start, platform::DateTimeValue timeOfDay);

// The due time of the delay of state when its wait begins with the readings start: the time of
// day in time mode, the minutes in minutes mode.
DueTime delayTarget(const definition::EditorState& state, const platform::ClockReading& start);

// The stderr line of a program ended by a signal while it waits for target: "mivonel: ended before
// the message due at 15:45:00 was shown", the local time of day in the long time format.
QByteArray lostMessageNotice(const QDateTime& target, const platform::TimeFormat& format);

// Runs the event loop until due has come by Clock::current(). It sleeps on the clock's watch,
// armed for the due moment or what is left of the duration, and reads the clocks again only when
// the watch wakes it (the due moment come, the wall clock set, a resume, the zone changed), so a
// long wait costs nothing while nothing changes. Returns at once, without processing events, when
// it has passed already. Neither a request to quit the application nor any other event ends the
// wait early; SIGTERM, SIGINT and SIGHUP end the program (endOnSignals) with the
// lostMessageNotice of the moment in force while it waits, quietly after it.
void waitUntil(const DueTime& due);
inline void waitUntil(const QDateTime& target)
{
    waitUntil(DueTime::at(target));
}

} // namespace delivery
