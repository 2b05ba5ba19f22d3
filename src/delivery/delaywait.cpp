// Mivonel — the invisible wait before a delayed message.
#include "delaywait.h"

#include "platform/core/clock.h"
#include "platform/core/endsignals.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace delivery {

using namespace std::chrono_literals;

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr std::chrono::milliseconds LongestSleep = 1000ms;
// A precise timer runs late by about a thousandth of its interval, so the sleep that would reach
// the target stops this much short of it, and a sleep this short lands.
constexpr std::chrono::milliseconds LandingStretch = 10ms;

qint64 localOffsetMsAt(qint64 utcMs)
{
    return qint64{QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc()} * 1000;
}

// Only the fraction counts, and it counts forward from midnight whatever the sign of the value, as
// for date-and-time values before 1899. A fraction within half a millisecond of the next midnight
// reads as midnight, as the picker would show it.
qint64 msecsSinceMidnight(platform::DateTimeValue value)
{
    if (!std::isfinite(value))
        return 0;
    const double fraction = std::abs(value - std::trunc(value));
    return qRound64(fraction * platform::MillisecondsPerDay) % MsPerDay;
}

} // namespace

QDateTime minutesTarget(const QDateTime& start, int minutes)
{
    return start.toUTC().addSecs(qint64{60} * minutes);
}

DueTime DueTime::at(const QDateTime& moment)
{
    DueTime due;
    due.m_moment = moment.toUTC();
    return due;
}

DueTime DueTime::onTheClock(const QDate& day, qint64 msecsSinceMidnight)
{
    DueTime due;
    due.m_onTheClock = true;
    due.m_day = day;
    due.m_ofDay = std::clamp<qint64>(msecsSinceMidnight, 0, MsPerDay - 1);
    return due;
}

QDateTime DueTime::moment() const
{
    if (!m_onTheClock)
        return m_moment;

    // Local wall-clock time held as milliseconds since the epoch as if it were UTC; subtracting
    // an offset gives the real moment at which the clock would show it. The offsets are those of
    // the zone in force now, whatever zone the wait began in.
    const qint64 wall = QDateTime(m_day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + m_ofDay;
    const qint64 offsetBefore = localOffsetMsAt(wall - MsPerDay);
    const qint64 offsetAfter = localOffsetMsAt(wall + MsPerDay);

    // When the clock is set back the time is shown twice: the first showing is the one meant.
    std::optional<qint64> first;
    for (const qint64 offset : {offsetBefore, offsetAfter}) {
        const qint64 moment = wall - offset;
        if (localOffsetMsAt(moment) == offset)
            first = first ? std::min(*first, moment) : moment;
    }
    if (first)
        return QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC);

    // The clock skips over the time (it is set forward across it): the moment of the jump is the
    // first valid one after it. The offset changes once between these two bounds.
    qint64 beforeJump = wall - offsetAfter;
    qint64 afterJump = wall - offsetBefore;
    if (beforeJump >= afterJump)
        return QDateTime(m_day, QTime::fromMSecsSinceStartOfDay(int(m_ofDay)), Qt::LocalTime)
            .toUTC();
    while (afterJump - beforeJump > 1) {
        const qint64 middle = beforeJump + (afterJump - beforeJump) / 2;
        if (localOffsetMsAt(middle) == offsetBefore)
            beforeJump = middle;
        else
            afterJump = middle;
    }
    return QDateTime::fromMSecsSinceEpoch(afterJump, Qt::UTC);
}

DueTime timeOfDayTarget(const QDateTime& start, platform::DateTimeValue timeOfDay)
{
    return DueTime::onTheClock(start.toLocalTime().date(), msecsSinceMidnight(timeOfDay));
}

DueTime delayTarget(const definition::EditorState& state, const QDateTime& start)
{
    if (state.delayMode == definition::DelayMode::Time)
        return timeOfDayTarget(start, platform::timeOf(state.displayTime));
    return DueTime::at(minutesTarget(start, state.minutes));
}

std::chrono::milliseconds nextWake(std::chrono::nanoseconds remaining)
{
    // Rounded up: a sleep rounded down to zero would wake before the target and, being zero,
    // would spin until it came.
    return std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), LongestSleep);
}

std::chrono::milliseconds nextWake(const QDateTime& now, const QDateTime& target)
{
    return nextWake(std::chrono::milliseconds(now.msecsTo(target)));
}

QByteArray lostMessageNotice(const QDateTime& target, const platform::TimeFormat& format)
{
    const QString due =
        platform::formatLongTime(platform::toDateTimeValue(target.toLocalTime()), format);
    return QStringLiteral("mivonel: ended before the message due at %1 was shown\n")
        .arg(due)
        .toLocal8Bit();
}

namespace {

// The notice holds from the first sleep of a wait until the wait is over; then a signal still ends
// the program, quietly, as the message that follows is not lost by it.
class LostMessageNotice
{
public:
    LostMessageNotice() : m_format(platform::TimeFormat::current()) {}
    ~LostMessageNotice() { platform::endOnSignals(); }
    LostMessageNotice(const LostMessageNotice&) = delete;
    LostMessageNotice& operator=(const LostMessageNotice&) = delete;

    // The line names target by the clock of the zone in force. It is set again only when that
    // reading may have changed, as every line set is kept until the program ends.
    void name(const QDateTime& target)
    {
        const Reading reading{target.toMSecsSinceEpoch(), target.toLocalTime().offsetFromUtc()};
        if (m_named == reading)
            return;
        m_named = reading;
        platform::endOnSignals(lostMessageNotice(target, m_format));
    }

private:
    using Reading = std::pair<qint64, int>;
    platform::TimeFormat m_format;
    std::optional<Reading> m_named;
};

} // namespace

void waitUntil(const DueTime& due)
{
    // Events are processed one wake at a time rather than by QEventLoop::exec(): exec() ends when
    // the application is asked to quit, and after QCoreApplication::exit() it returns at once each
    // time it is entered, which would turn the wait into a busy loop. Nothing but the clock ends
    // this wait.
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    std::optional<LostMessageNotice> notice;
    for (;;) {
        // The clock and the due moment are read afresh on every wake, whatever woke us: the clock
        // may have been set by hand, the time zone changed, or the machine may have slept, and a
        // timer may fire a little before its time.
        const QDateTime now = platform::Clock::current().now();
        const QDateTime target = due.moment();
        const std::chrono::milliseconds remaining(now.msecsTo(target));
        std::chrono::milliseconds sleep = nextWake(remaining);
        if (sleep <= 0ms)
            return;
        if (sleep == remaining && sleep > LandingStretch)
            sleep -= LandingStretch;
        if (!notice)
            notice.emplace();
        notice->name(target);
        wake.start(sleep);
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace delivery
