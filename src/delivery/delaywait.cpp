// Mivonel — the invisible wait before a delayed message.
#include "delaywait.h"

#include "platform/core/clock.h"
#include "platform/core/endsignals.h"

#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace delivery {

using namespace std::chrono_literals;

namespace {

constexpr qint64 MsPerDay = 86'400'000;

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

DueTime minutesTarget(const platform::ClockReading& start, int minutes)
{
    return DueTime::onTheBootClock(start.sinceBoot + std::chrono::minutes(minutes));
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
    due.m_kind = Kind::OnTheClock;
    due.m_day = day;
    due.m_ofDay = std::clamp<qint64>(msecsSinceMidnight, 0, MsPerDay - 1);
    return due;
}

DueTime DueTime::onTheBootClock(std::chrono::nanoseconds sinceBoot)
{
    DueTime due;
    due.m_kind = Kind::Boot;
    due.m_sinceBoot = sinceBoot;
    return due;
}

std::chrono::nanoseconds DueTime::remaining(const platform::ClockReading& now) const
{
    if (m_kind == Kind::Boot)
        return m_sinceBoot - now.sinceBoot;
    return std::chrono::milliseconds(now.wall.msecsTo(wallMoment()));
}

QDateTime DueTime::moment(const platform::ClockReading& now) const
{
    if (m_kind != Kind::Boot)
        return wallMoment();
    // Rounded up, so that the moment named is never before the end of the duration.
    return now.wall.toUTC().addMSecs(
        std::chrono::ceil<std::chrono::milliseconds>(remaining(now)).count());
}

QDateTime DueTime::wallMoment() const
{
    if (m_kind == Kind::Moment)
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

DueTime delayTarget(const definition::EditorState& state, const platform::ClockReading& start)
{
    if (state.delayMode == definition::DelayMode::Time)
        return timeOfDayTarget(start.wall, platform::timeOf(state.displayTime));
    return minutesTarget(start, state.minutes);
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

    // The line names target by the clock of the zone in force. It is set again only when it
    // reads differently, as every line set is kept until the program ends.
    void name(const QDateTime& target)
    {
        QByteArray line = lostMessageNotice(target, m_format);
        if (line == m_named)
            return;
        m_named = std::move(line);
        platform::endOnSignals(m_named);
    }

private:
    platform::TimeFormat m_format;
    QByteArray m_named;
};

} // namespace

void waitUntil(const DueTime& due)
{
    // Events are processed one wake at a time rather than by QEventLoop::exec(): exec() ends when
    // the application is asked to quit, and after QCoreApplication::exit() it returns at once each
    // time it is entered, which would turn the wait into a busy loop. Nothing but the clock ends
    // this wait.
    QEventLoop loop;
    const platform::Clock& clock = platform::Clock::current();
    std::unique_ptr<platform::ClockWatch> watch;
    std::optional<LostMessageNotice> notice;
    bool changed = true;
    for (;;) {
        if (changed) {
            changed = false;
            // Whatever woke us, the clocks and the due moment are read afresh: the clock may have
            // been set, the time zone changed, or the machine may have slept.
            const platform::ClockReading now = clock.read();
            const std::chrono::nanoseconds remaining = due.remaining(now);
            if (remaining <= std::chrono::nanoseconds::zero())
                return;
            if (!watch)
                watch = clock.watch([&changed] { changed = true; });
            if (!notice)
                notice.emplace();
            const QDateTime target = due.moment(now);
            notice->name(target);
            if (due.isDuration())
                watch->arm(std::nullopt, remaining);
            else
                watch->arm(target, std::nullopt);
        }
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace delivery
