// Mivonel — the invisible wait before a delayed message: idle in the event loop, waking at least
// once a second to read the clock again, landing on the target with a precise timer.
#pragma once

#include "definition/editorstate.h"
#include "platform/datetime.h"
#include "platform/timeformat.h"

#include <QDateTime>
#include <chrono>

namespace delivery {

// The moment a minutes delay ends: m minutes after start, seconds and milliseconds carried, on
// whatever day that is. In UTC, so a daylight-saving change neither lengthens nor shortens it.
QDateTime minutesTarget(const QDateTime& start, int minutes);

// The moment a time-of-day delay ends: that time on the day the wait begins (start's local date),
// in UTC. Only the fraction of timeOfDay counts; its date is ignored. A time inside a
// daylight-saving gap is taken as the first valid moment after it (the moment the clock jumps);
// a time shown twice when the clock is set back, as its first showing.
QDateTime timeOfDayTarget(const QDateTime& start, platform::DateTimeValue timeOfDay);

// The moment the delay of state ends when its wait begins at start: the time of day in time mode,
// the minutes in minutes mode.
QDateTime delayTarget(const definition::EditorState& state, const QDateTime& start);

// How long to sleep before reading the clock again; zero or less means the target has come.
// Never more than a second, so a changed clock or a resume from suspend is followed.
std::chrono::milliseconds nextWake(const QDateTime& now, const QDateTime& target);
// The same for a remaining time; a remainder below a millisecond rounds up to one.
std::chrono::milliseconds nextWake(std::chrono::nanoseconds remaining);

// The stderr line of a program ended by a signal while it waits for target: "mivonel: ended before
// the message due at 15:45:00 was shown", the local time of day in the long time format.
QByteArray lostMessageNotice(const QDateTime& target, const platform::TimeFormat& format);

// Runs the event loop until Clock::current() reaches target (UTC). Returns at once, without
// processing events, when it has passed already. Neither a request to quit the application nor
// any other event ends the wait early; SIGTERM, SIGINT and SIGHUP end the program (endOnSignals)
// with the lostMessageNotice while it waits, quietly after it.
void waitUntil(const QDateTime& target);

} // namespace delivery
