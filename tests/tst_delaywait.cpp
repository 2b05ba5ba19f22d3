// Mivonel — the delay targets and the wait in the event loop.
#include "delivery/delaywait.h"
#include "platform/core/clock.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

using namespace delivery;
using namespace std::chrono_literals;
using testsupport::ScopedClock;
using testsupport::TestClock;

namespace {

// Checks how a delay setting becomes a due moment, how long a wait may sleep before looking again,
// and when the wait itself returns. The table-driven tests feed start moments and settings to the
// target functions and compare the result as a UTC instant or as Berlin wall time. The wait tests
// put a settable clock in place first, then arm a timer that moves that clock or the process's
// time zone, and then call the wait, whose own event processing lets the timer fire. The time zone
// is state shared by the whole process, so a test that changes it relies on the cleanup step to
// put it back. Hours of waiting thus pass in a few real milliseconds.
constexpr double MsPerDay = 86400000.0;

using testsupport::localWall;
using testsupport::moment;

// Gives the time as a fraction of a day, the form the delay setting uses: 12:00 is 43,200,000 ms
// of 86,400,000, so 0.5, and 18:00 is 0.75. The sum is done in int, which holds it, since the last
// millisecond of a day is 86,399,999; the division is in double because MsPerDay is.
double timeOfDay(int h, int m, int s = 0, int ms = 0)
{
    return (((h * 60 + m) * 60 + s) * 1000 + ms) / MsPerDay;
}

// Sets the wall clock to target + steps[i] on each tick while a wait runs (a clock set by hand, the
// boot-time clock left alone); after the last step it jumps a day past the target so that a wait
// that misses a step still ends.
class ClockScript : public QObject
{
public:
    ClockScript(TestClock& clock, const QDateTime& target, const QList<qint64>& steps)
        : m_clock(clock), m_target(target), m_steps(steps)
    {
        m_ticker.setInterval(2);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            m_clock.step(m_target.addMSecs(m_taken < m_steps.size() ? m_steps.at(m_taken)
                                                                    : qint64{86400000}));
            ++m_taken;
        });
        m_ticker.start();
    }
    int taken() const { return m_taken; }

private:
    TestClock& m_clock;
    QDateTime m_target;
    QList<qint64> m_steps;
    QTimer m_ticker;
    int m_taken = 0;
};

// The process's time zone, as the C library and Qt read it; the pinned one comes back after each
// test (cleanup).
void useZone(const QByteArray& zone)
{
    // The variable has to be set before tzset(), which reads TZ and updates the C library's idea
    // of local time. Both act on the whole process, not just on the calling test.
    qputenv("TZ", zone);
    tzset();
}

// One step of a changing world: the zone in force from then on and the moment the clock shows.
struct ZoneStep
{
    QByteArray zone;
    // The rows write this with a trailing Z, so it names the same instant whichever zone has just
    // been put in force.
    QString utc;
};

// Applies one step on each tick while a wait runs (the zone file replaced, then time passed up to
// the moment); after the last it lets a day pass, so that a wait that misses its moment still ends.
class ZoneScript : public QObject
{
public:
    ZoneScript(TestClock& clock, const QList<ZoneStep>& steps) : m_clock(clock), m_steps(steps)
    {
        m_ticker.setInterval(2);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            if (m_taken < m_steps.size()) {
                useZone(m_steps.at(m_taken).zone);
                m_clock.zoneChanged();
                m_clock.set(moment(m_steps.at(m_taken).utc));
            } else {
                m_clock.set(moment(m_steps.constLast().utc).addDays(1));
            }
            ++m_taken;
        });
        m_ticker.start();
    }
    int taken() const { return m_taken; }

private:
    TestClock& m_clock;
    QList<ZoneStep> m_steps;
    QTimer m_ticker;
    int m_taken = 0;
};

// The minutes argument picks the mode: above zero it is a duration, while zero means the time of
// day applies. A minutes row therefore passes 0.0 as its time.
definition::EditorState delayedBy(double timeOfDayOrZero, int minutes)
{
    definition::EditorState state;
    state.delayMode = minutes > 0 ? definition::DelayMode::Minutes : definition::DelayMode::Time;
    state.minutes = minutes;
    // The whole part stands for the date stored along with the time, which the target has to
    // ignore. For 18:00 the value is 35810.75, and just the .75 should matter.
    state.displayTime = 35810.0 + timeOfDayOrZero;
    return state;
}

// One change of the world a wait may meet: time passing, the wall clock set, a suspend, the zone
// changed.
struct ClockChange
{
    enum Kind { Pass, Step, Suspend, Zone };
    Kind kind;
    qint64 ms = 0;     // Pass, Step (by how much), Suspend (for how long)
    QByteArray zone{}; // Zone
};

ClockChange passing(qint64 ms)
{
    return {ClockChange::Pass, ms};
}
ClockChange stepped(qint64 ms)
{
    return {ClockChange::Step, ms};
}
ClockChange suspended(qint64 ms)
{
    return {ClockChange::Suspend, ms};
}
ClockChange movedTo(const char* zone)
{
    return {ClockChange::Zone, 0, zone};
}

// Applies one change on each tick while a wait runs; after the last it lets a day pass, so that a
// wait that misses its moment still ends.
class ChangeScript : public QObject
{
public:
    ChangeScript(TestClock& clock, const QList<ClockChange>& changes)
        : m_clock(clock), m_changes(changes)
    {
        m_ticker.setInterval(2);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            const ClockChange change =
                m_taken < m_changes.size() ? m_changes.at(m_taken) : passing(86'400'000);
            switch (change.kind) {
            case ClockChange::Pass:
                m_clock.advance(change.ms);
                break;
            case ClockChange::Step:
                m_clock.step(m_clock.now().addMSecs(change.ms));
                break;
            case ClockChange::Suspend:
                m_clock.suspend(change.ms);
                break;
            case ClockChange::Zone:
                useZone(change.zone);
                m_clock.zoneChanged();
                break;
            }
            ++m_taken;
        });
        m_ticker.start();
    }
    int taken() const { return m_taken; }

private:
    TestClock& m_clock;
    QList<ClockChange> m_changes;
    QTimer m_ticker;
    int m_taken = 0;
};

} // namespace

Q_DECLARE_METATYPE(ZoneStep)
Q_DECLARE_METATYPE(ClockChange)

class tst_DelayWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after a failing test too. A failed QCOMPARE returns from the test function at once, so
    // a reset at the end of a test body would be skipped, and later rows that write Berlin wall
    // time without an offset would be read in the wrong zone.
    void cleanup() { useZone("Europe/Berlin"); }

    void minutesTarget_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("across an hour, seconds and ms carried")
            << "2026-05-12T10:50:30.250" << 20 << "2026-05-12T11:10:30.250+02:00";
        QTest::newRow("onto the full hour")
            << "2026-05-12T10:20:00" << 40 << "2026-05-12T11:00:00.000+02:00";
        QTest::newRow("one minute at hh:59")
            << "2026-05-12T14:59:45.999" << 1 << "2026-05-12T15:00:45.999+02:00";
        QTest::newRow("across midnight")
            << "2026-05-12T23:50:30" << 20 << "2026-05-13T00:10:30.000+02:00";
        QTest::newRow("sixty minutes across the year's end")
            << "2026-12-31T23:30:00" << 60 << "2027-01-01T00:30:00.000+01:00";
        QTest::newRow("across the spring-forward hour")
            << "2026-03-29T01:50:00" << 20 << "2026-03-29T03:10:00.000+02:00";
        QTest::newRow("across the fall-back hour")
            << "2026-10-25T02:50:00+02:00" << 20 << "2026-10-25T02:10:00.000+01:00";
    }
    void minutesTarget()
    {
        QFETCH(QString, start);
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        const platform::ClockReading from{moment(start), std::chrono::hours(5)};
        const DueTime due = delivery::minutesTarget(from, minutes);
        QVERIFY(due.isDuration());
        QCOMPARE(due.remaining(from), std::chrono::nanoseconds(std::chrono::minutes(minutes)));
        const QDateTime target = due.moment(from);
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(localWall(target), expected);
        QCOMPARE(from.wall.msecsTo(target), qint64{60000} * minutes);
    }

    void timeOfDayTarget_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("dueAtOnce");
        QTest::newRow("later today") << "2026-05-12T09:00:00" << timeOfDay(12, 0)
                                     << "2026-05-12T12:00:00.000+02:00" << false;
        QTest::newRow("milliseconds kept") << "2026-01-15T09:00:00" << timeOfDay(17, 45, 30, 123)
                                           << "2026-01-15T17:45:30.123+01:00" << false;
        // A file's time keeps the picker's stored date, which must not make the wait end at once.
        QTest::newRow("the value's own date is ignored")
            << "2026-05-12T09:00:00" << 35810.0 + timeOfDay(18, 0)
            << "2026-05-12T18:00:00.000+02:00" << false;
        QTest::newRow("already passed today")
            << "2026-05-12T18:00:00" << timeOfDay(12, 0) << "2026-05-12T12:00:00.000+02:00" << true;
        QTest::newRow("exactly now") << "2026-05-12T12:00:00.000" << timeOfDay(12, 0)
                                     << "2026-05-12T12:00:00.000+02:00" << true;
        QTest::newRow("midnight is this day's, not the next")
            << "2026-05-12T23:59:59.999" << 0.0 << "2026-05-12T00:00:00.000+02:00" << true;
        QTest::newRow("last millisecond of the day")
            << "2026-05-12T23:59:59.998" << timeOfDay(23, 59, 59, 999)
            << "2026-05-12T23:59:59.999+02:00" << false;
        QTest::newRow("within half a millisecond of midnight reads as midnight")
            << "2026-05-12T09:00:00" << 46154.0 + (MsPerDay - 0.4) / MsPerDay
            << "2026-05-12T00:00:00.000+02:00" << true;
        QTest::newRow("negative value counts forward from midnight")
            << "2026-05-12T05:00:00" << -1.25 << "2026-05-12T06:00:00.000+02:00" << false;
        QTest::newRow("inside the spring-forward gap: the moment of the jump")
            << "2026-03-29T00:30:00" << timeOfDay(2, 30) << "2026-03-29T03:00:00.000+02:00"
            << false;
        QTest::newRow("start of the spring-forward gap")
            << "2026-03-29T00:30:00" << timeOfDay(2, 0) << "2026-03-29T03:00:00.000+02:00" << false;
        QTest::newRow("just after the spring-forward gap")
            << "2026-03-29T00:30:00" << timeOfDay(3, 0, 0, 1) << "2026-03-29T03:00:00.001+02:00"
            << false;
        QTest::newRow("a time shown twice on the fall-back day: the first")
            << "2026-10-25T00:30:00" << timeOfDay(2, 30) << "2026-10-25T02:30:00.000+02:00"
            << false;
        QTest::newRow("after the repeated hour")
            << "2026-10-25T00:30:00" << timeOfDay(3, 0) << "2026-10-25T03:00:00.000+01:00" << false;
        QTest::newRow("the day is the start's local date, not its UTC date")
            << "2026-05-12T23:30:00.000Z" << timeOfDay(8, 0) << "2026-05-13T08:00:00.000+02:00"
            << false;
    }
    void timeOfDayTarget()
    {
        QFETCH(QString, start);
        QFETCH(double, timeOfDay);
        QFETCH(QString, expected);
        QFETCH(bool, dueAtOnce);
        const platform::ClockReading from{moment(start), std::chrono::hours(1)};
        const DueTime due = delivery::timeOfDayTarget(from.wall, timeOfDay);
        QVERIFY(!due.isDuration());
        const QDateTime target = due.moment(from);
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(localWall(target), expected);
        QCOMPARE(due.remaining(from) <= std::chrono::nanoseconds::zero(), dueAtOnce);
    }

    // The wait begins in Berlin; the zone is then changed. A time of day is the one the new zone's
    // clock shows, on the day the wait began; minutes count from the start whatever the zone.
    void dueTimeFollowsTheZone_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time of day, moved east")
            << "2026-05-12T09:00:00" << timeOfDay(18, 0) << 0 << QByteArray("Asia/Tokyo")
            << "2026-05-12T09:00:00.000Z";
        QTest::newRow("time of day, moved west")
            << "2026-05-12T09:00:00" << timeOfDay(18, 0) << 0 << QByteArray("America/New_York")
            << "2026-05-12T22:00:00.000Z";
        QTest::newRow("time of day, a zone without daylight saving")
            << "2026-01-15T09:00:00" << timeOfDay(18, 0, 0, 250) << 0 << QByteArray("UTC")
            << "2026-01-15T18:00:00.250Z";
        // It is already the next morning in Tokyo: the evening of the day the wait began is past.
        QTest::newRow("time of day, the new zone's date is a day on")
            << "2026-05-12T20:00:00" << timeOfDay(21, 0) << 0 << QByteArray("Asia/Tokyo")
            << "2026-05-12T12:00:00.000Z";
        QTest::newRow("time of day inside the new zone's spring-forward gap")
            << "2026-03-08T05:00:00" << timeOfDay(2, 30) << 0 << QByteArray("America/New_York")
            << "2026-03-08T07:00:00.000Z";
        QTest::newRow("time of day shown twice in the new zone: the first")
            << "2026-11-01T05:00:00" << timeOfDay(1, 30) << 0 << QByteArray("America/New_York")
            << "2026-11-01T05:30:00.000Z";
        QTest::newRow("minutes stay a duration")
            << "2026-05-12T10:00:00" << 0.0 << 20 << QByteArray("Asia/Tokyo")
            << "2026-05-12T08:20:00.000Z";
    }
    void dueTimeFollowsTheZone()
    {
        QFETCH(QString, start);
        QFETCH(double, timeOfDay);
        QFETCH(int, minutes);
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        // Held in UTC: a local time would be read again in the new zone, another moment.
        const platform::ClockReading from{moment(start).toUTC(), std::chrono::hours(1)};
        const DueTime due = delayTarget(delayedBy(timeOfDay, minutes), from);
        const QDateTime inBerlin = due.moment(from);
        useZone(zone);
        const QDateTime target = due.moment(from);
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(target.toString(Qt::ISODateWithMs), expected);
        QCOMPARE(target == inBerlin, minutes > 0);
    }

    // The wait begins at 09:00:00 in Berlin (07:00:00Z) for one minute or for 09:01:00; then the
    // clocks are read again after a change. What is left and the moment it names follow: a minutes
    // delay counts the boot-time clock alone, a time of day the wall clock in the zone in force.
    void dueAfterTheClocksMove_data()
    {
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<qint64>("wallMs"); // the wall clock's change since the start
        QTest::addColumn<qint64>("bootMs"); // the boot-time clock's
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<QString>("named");
        const QByteArray berlin("Europe/Berlin");
        const qint64 twoHours = 7'200'000;
        QTest::newRow("minutes, 10 s on") << true << qint64{10'000} << qint64{10'000} << berlin
                                          << qint64{50'000} << "2026-05-12T07:01:00.000Z";
        QTest::newRow("minutes, the clock set back 2 h: still 50 s, named 2 h earlier")
            << true << 10'000 - twoHours << qint64{10'000} << berlin << qint64{50'000}
            << "2026-05-12T05:01:00.000Z";
        QTest::newRow("minutes, the clock set forward 2 h: still 50 s, named 2 h later")
            << true << 10'000 + twoHours << qint64{10'000} << berlin << qint64{50'000}
            << "2026-05-12T09:01:00.000Z";
        QTest::newRow("minutes, a suspend of 90 s: due")
            << true << qint64{90'000} << qint64{90'000} << berlin << qint64{-30'000}
            << "2026-05-12T07:01:00.000Z";
        QTest::newRow("minutes, moved to Tokyo: unchanged")
            << true << qint64{10'000} << qint64{10'000} << QByteArray("Asia/Tokyo")
            << qint64{50'000} << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, 10 s on") << false << qint64{10'000} << qint64{10'000} << berlin
                                              << qint64{50'000} << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, the clock set back 2 h: 2 h more")
            << false << 10'000 - twoHours << qint64{10'000} << berlin << twoHours + 50'000
            << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, the clock set forward 2 h: due")
            << false << 10'000 + twoHours << qint64{10'000} << berlin << 50'000 - twoHours
            << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, a suspend of 90 s: due")
            << false << qint64{90'000} << qint64{90'000} << berlin << qint64{-30'000}
            << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, the boot-time clock alone changes nothing")
            << false << qint64{10'000} << qint64{3'600'000} << berlin << qint64{50'000}
            << "2026-05-12T07:01:00.000Z";
        QTest::newRow("time of day, moved to New York: 09:01 there")
            << false << qint64{10'000} << qint64{10'000} << QByteArray("America/New_York")
            << qint64{21'650'000} << "2026-05-12T13:01:00.000Z";
    }
    void dueAfterTheClocksMove()
    {
        QFETCH(bool, minutes);
        QFETCH(qint64, wallMs);
        QFETCH(qint64, bootMs);
        QFETCH(QByteArray, zone);
        QFETCH(qint64, remainingMs);
        QFETCH(QString, named);
        const platform::ClockReading start{moment("2026-05-12T09:00:00.000").toUTC(),
                                           std::chrono::hours(3)};
        const DueTime due = delayTarget(delayedBy(timeOfDay(9, 1), minutes ? 1 : 0), start);
        useZone(zone);
        const platform::ClockReading later{start.wall.addMSecs(wallMs),
                                           start.sinceBoot + std::chrono::milliseconds(bootMs)};
        QCOMPARE(
            std::chrono::duration_cast<std::chrono::milliseconds>(due.remaining(later)).count(),
            remainingMs);
        QCOMPARE(due.moment(later).toString(Qt::ISODateWithMs), named);
    }

    // Each step sets the clock to target + offset; the wait must end on the first step at or past
    // the target, and on no earlier one.
    void waitFollowsTheClock_data()
    {
        QTest::addColumn<QList<qint64>>("steps");
        QTest::addColumn<int>("endsAfterStep");
        QTest::newRow("lands exactly on the target") << QList<qint64>{-60000, -1, 0, 5} << 3;
        QTest::newRow("jumps forward past the target") << QList<qint64>{-600000, 3600000} << 2;
        // The clock is first put a day before the target, then moves on to one second short of it,
        // and passes it by 1 ms at the fourth step. A wait that measured its length once at the
        // start would not follow these moves.
        QTest::newRow("set back a day: keeps waiting")
            << QList<qint64>{-86400000, -86400000 + 1000, -1000, 1} << 4;
        QTest::newRow("set back after being close") << QList<qint64>{-1, -7200000, 0} << 3;
    }
    void waitFollowsTheClock()
    {
        QFETCH(QList<qint64>, steps);
        QFETCH(int, endsAfterStep);
        const QDateTime target = moment("2026-05-12T12:00:00.000");
        // The clock begins an hour short of the target, so the wait cannot return before the first
        // step.
        TestClock clock(target.addSecs(-3600));
        ScopedClock scoped(clock);
        // Declared after the clock it refers to, so it is destroyed first and its ticker stops
        // while the clock still exists.
        ClockScript script(clock, target, steps);
        waitUntil(target);
        QCOMPARE(script.taken(), endsAfterStep);
        // At or past, not equal: a step may jump beyond the target, as the one landing an hour
        // later does.
        QVERIFY(clock.now() >= target);
    }

    // The wait begins in Berlin at 09:00 for 18:00 (16:00 UTC) or for 20 minutes; each step then
    // sets the zone and the clock. The wait must end on the first step at or past the due moment
    // by the zone of that step, and on no earlier one.
    void waitFollowsTheZone_data()
    {
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QList<ZoneStep>>("steps");
        QTest::addColumn<int>("endsAfterStep");
        using Steps = QList<ZoneStep>;
        const QByteArray berlin("Europe/Berlin");
        const QByteArray tokyo("Asia/Tokyo");
        const QByteArray newYork("America/New_York");
        QTest::newRow("moved east: due hours sooner")
            << timeOfDay(18, 0) << 0
            << Steps{{tokyo, "2026-05-12T08:59:59.999Z"}, {tokyo, "2026-05-12T09:00:00.000Z"}} << 2;
        QTest::newRow("moved west: not due at the old moment")
            << timeOfDay(18, 0) << 0
            << Steps{{newYork, "2026-05-12T16:00:00.000Z"},
                     {newYork, "2026-05-12T21:59:59.999Z"},
                     {newYork, "2026-05-12T22:00:00.000Z"}}
            << 3;
        QTest::newRow("moved east past the time: due at once")
            << timeOfDay(12, 0) << 0 << Steps{{tokyo, "2026-05-12T07:00:00.001Z"}} << 1;
        QTest::newRow("moved away and back") << timeOfDay(18, 0) << 0
                                             << Steps{{tokyo, "2026-05-12T08:00:00.000Z"},
                                                      {berlin, "2026-05-12T09:00:00.000Z"},
                                                      {berlin, "2026-05-12T15:59:59.999Z"},
                                                      {berlin, "2026-05-12T16:00:00.000Z"}}
                                             << 4;
        QTest::newRow("minutes: the zone changes nothing")
            << 0.0 << 20
            << Steps{{tokyo, "2026-05-12T07:19:59.999Z"}, {newYork, "2026-05-12T07:20:00.000Z"}}
            << 2;
    }
    void waitFollowsTheZone()
    {
        QFETCH(double, timeOfDay);
        QFETCH(int, minutes);
        QFETCH(QList<ZoneStep>, steps);
        QFETCH(int, endsAfterStep);
        TestClock clock(moment("2026-05-12T09:00:00.000"));
        ScopedClock scoped(clock);
        const DueTime due = delayTarget(delayedBy(timeOfDay, minutes), clock.read());
        ZoneScript script(clock, steps);
        waitUntil(due);
        QCOMPARE(script.taken(), endsAfterStep);
    }

    void waitForAPassedTargetRunsNoEvents_data()
    {
        QTest::addColumn<qint64>("targetFromNowMs");
        QTest::newRow("exactly now") << qint64{0};
        QTest::newRow("a millisecond ago") << qint64{-1};
        QTest::newRow("a day ago") << qint64{-86400000};
    }
    void waitForAPassedTargetRunsNoEvents()
    {
        QFETCH(qint64, targetFromNowMs);
        TestClock clock(moment("2026-05-12T12:00:00.000"));
        ScopedClock scoped(clock);
        QObject context;
        bool ran = false;
        // Two kinds of pending work, an expired timer and a posted call, either of which would run
        // in a single round of event processing. Both are bound to the context object, so they are
        // dropped with it when the test ends.
        QTimer::singleShot(0, &context, [&ran] { ran = true; });
        QMetaObject::invokeMethod(
            &context, [&ran] { ran = true; }, Qt::QueuedConnection);
        waitUntil(clock.now().addMSecs(targetFromNowMs));
        QVERIFY(!ran);
    }

    void waitDispatchesEvents()
    {
        const QDateTime start = moment("2026-05-12T12:00:00.000");
        const QDateTime target = start.addSecs(600);
        TestClock clock(start);
        ScopedClock scoped(clock);
        QObject context;
        QStringList seen;
        // A posted call, then a timer armed from inside it; the timer ends the wait.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                seen << QStringLiteral("posted");
                QTimer::singleShot(1, &context, [&] {
                    seen << QStringLiteral("timer");
                    clock.set(target);
                });
            },
            Qt::QueuedConnection);
        waitUntil(target);
        QCOMPARE(seen, (QStringList{QStringLiteral("posted"), QStringLiteral("timer")}));
    }

    // The wait runs inside the application's loop, as the delivery does; asking the application
    // to quit meanwhile must not end it.
    void waitOutlastsARequestToQuit_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("quit()") << false;
        QTest::newRow("exit()") << true;
    }
    void waitOutlastsARequestToQuit()
    {
        QFETCH(bool, viaExit);
        const QDateTime start = moment("2026-05-12T12:00:00.000");
        const QDateTime target = start.addSecs(600);
        TestClock clock(start);
        ScopedClock scoped(clock);
        QObject context;
        QDateTime returnedAt;
        int armsAtRequest = -1;
        bool readAgainAfterRequest = false;
        // The clock reaches the target only once the wait has read it again after the request (a
        // zone change wakes it): the request and the clock's move then never fall in one pass of
        // the wait.
        QTimer move;
        move.setInterval(1);
        connect(&move, &QTimer::timeout, &context, [&] {
            if (clock.arms() <= armsAtRequest)
                return;
            readAgainAfterRequest = true;
            clock.set(target);
            move.stop();
        });
        QTimer::singleShot(0, &context, [&] {
            waitUntil(target);
            returnedAt = clock.now();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(5, &context, [&] {
            if (viaExit)
                QCoreApplication::exit(3);
            else
                QCoreApplication::quit();
            armsAtRequest = clock.arms();
            clock.zoneChanged();
            move.start();
        });
        QCoreApplication::exec();
        QVERIFY(readAgainAfterRequest);
        QCOMPARE(returnedAt, target);
    }

    // A minutes delay or a time of day meets changes one tick at a time; the wait must end on the
    // first change after which it is due, and on no earlier one. Starts at 09:00:00 in Berlin, for
    // one minute or for 09:01:00.
    void waitFollowsTheClocks_data()
    {
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<QList<ClockChange>>("changes");
        QTest::addColumn<int>("endsAfter");
        using Changes = QList<ClockChange>;
        const qint64 twoHours = 7'200'000;
        for (const bool minutes : {true, false}) {
            const char* kind = minutes ? "minutes" : "time of day";
            QTest::addRow("%s: time passes", kind)
                << minutes << Changes{passing(59'999), passing(1)} << 2;
            QTest::addRow("%s: a suspend inside it", kind)
                << minutes << Changes{suspended(30'000), passing(29'999), passing(1)} << 3;
            QTest::addRow("%s: a suspend past it, due on the resume", kind)
                << minutes << Changes{passing(10'000), suspended(90'000)} << 2;
        }
        QTest::newRow("minutes: set back 2 h, still a minute")
            << true << Changes{stepped(-twoHours), passing(59'999), passing(1)} << 3;
        QTest::newRow("minutes: set forward 2 h, still a minute")
            << true << Changes{stepped(twoHours), passing(59'999), passing(1)} << 3;
        QTest::newRow("minutes: set back and forward")
            << true
            << Changes{stepped(-twoHours), passing(30'000), stepped(twoHours), passing(29'999),
                       passing(1)}
            << 5;
        QTest::newRow("minutes: moved to Tokyo, still a minute")
            << true << Changes{movedTo("Asia/Tokyo"), passing(59'999), passing(1)} << 3;
        QTest::newRow("time of day: set back 2 h, 2 h more")
            << false
            << Changes{stepped(-twoHours), passing(60'000), passing(twoHours - 1), passing(1)} << 4;
        QTest::newRow("time of day: set forward past it, due at once")
            << false << Changes{stepped(twoHours)} << 1;
        QTest::newRow("time of day: moved to Tokyo, long past there")
            << false << Changes{passing(1000), movedTo("Asia/Tokyo")} << 2;
    }
    void waitFollowsTheClocks()
    {
        QFETCH(bool, minutes);
        QFETCH(QList<ClockChange>, changes);
        QFETCH(int, endsAfter);
        TestClock clock(moment("2026-05-12T09:00:00.000"));
        ScopedClock scoped(clock);
        const DueTime due = delayTarget(delayedBy(timeOfDay(9, 1), minutes ? 1 : 0), clock.read());
        ChangeScript script(clock, changes);
        waitUntil(due);
        QCOMPARE(script.taken(), endsAfter);
    }

    // The system's watch, on the real clocks: it wakes for what it was armed for, never before.
    void systemWatchWakes_data()
    {
        QTest::addColumn<bool>("wall");
        QTest::addColumn<qint64>("aheadMs");
        QTest::newRow("a duration on the boot-time clock") << false << qint64{30};
        QTest::newRow("a moment of the wall clock") << true << qint64{30};
        QTest::newRow("a moment of the wall clock already past") << true << qint64{-1000};
    }
    void systemWatchWakes()
    {
        QFETCH(bool, wall);
        QFETCH(qint64, aheadMs);
        const platform::SystemClock clock;
        int wakes = 0;
        std::optional<platform::ClockReading> wokenAt;
        const std::unique_ptr<platform::ClockWatch> watch = clock.watch([&] {
            ++wakes;
            wokenAt = clock.read();
        });
        const platform::ClockReading armedAt = clock.read();
        const QDateTime due = armedAt.wall.addMSecs(aheadMs);
        if (wall)
            watch->arm(due, std::nullopt);
        else
            watch->arm(std::nullopt, std::chrono::milliseconds(aheadMs));
        QTRY_VERIFY(wokenAt.has_value());
        if (wall)
            QVERIFY2(wokenAt->wall >= due, qPrintable(wokenAt->wall.toString(Qt::ISODateWithMs)));
        else
            QVERIFY(wokenAt->sinceBoot - armedAt.sinceBoot >= std::chrono::milliseconds(aheadMs));
        // Once: a fired timer is read, not left to wake the loop again.
        QTest::qWait(50);
        QCOMPARE(wakes, 1);
    }

    void zoneFileFor_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("TZ not set: the system's zone link")
            << false << QByteArray() << QByteArray("/etc/localtime");
        QTest::newRow("TZ names a zone: it stays in force")
            << true << QByteArray("Asia/Tokyo") << QByteArray();
        QTest::newRow("TZ a rule")
            << true << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << QByteArray();
        QTest::newRow("TZ empty: UTC") << true << QByteArray("") << QByteArray();
        QTest::newRow("TZ names the system's file: read once")
            << true << QByteArray(":/etc/localtime") << QByteArray();
    }
    void zoneFileFor()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, file);
        QCOMPARE(platform::zoneFileFor(set ? tz.constData() : nullptr), file);
    }
};

// The test class uses Q_OBJECT in a source file and not in a header, so moc's output has to be
// included after the class, as the next line does, for its slots to be found and the program to
// link.
MIVONEL_TEST_MAIN(tst_DelayWait)
#include "tst_delaywait.moc"
