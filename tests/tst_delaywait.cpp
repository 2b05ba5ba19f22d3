// Mivonel — the delay targets and the wait in the event loop.
#include "delivery/delaywait.h"
#include "platform/core/clock.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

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

// Sets the test clock to target + steps[i] on each tick while a wait runs; after the last step it
// jumps a day past the target so that a wait that misses a step still ends.
class ClockScript : public QObject
{
public:
    // The ticker can fire only while events are being processed, so no step is taken between
    // building the script and entering the wait. The clock is held by reference and must outlive
    // the script. The class needs no Q_OBJECT, as it declares no signals or slots and connects to
    // a lambda.
    ClockScript(TestClock& clock, const QDateTime& target, const QList<qint64>& steps)
        : m_clock(clock), m_target(target), m_steps(steps)
    {
        m_ticker.setInterval(2);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            // Offsets count from the target, not from the previous step: -1 is one millisecond
            // short of it and 0 is exactly on it. An offset may lie before the one preceding it,
            // which sets the clock back.
            m_clock.set(m_target.addMSecs(m_taken < m_steps.size() ? m_steps.at(m_taken)
                                                                   : qint64{86400000}));
            // Counting goes on after the steps run out, so a wait that overshoots a three-step
            // script reports 4 and fails the comparison instead of hanging.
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

// Applies one step on each tick while a wait runs; after the last it jumps the clock a day past
// the last step, so that a wait that misses its moment still ends.
class ZoneScript : public QObject
{
public:
    // The list must hold at least one step, because the jump after the end is measured from the
    // last one. As with the other script, the clock is borrowed and must outlive this object.
    ZoneScript(TestClock& clock, const QList<ZoneStep>& steps) : m_clock(clock), m_steps(steps)
    {
        m_ticker.setInterval(2);
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            if (m_taken < m_steps.size()) {
                // Zone and clock change within one timer callback, so the wait cannot look at the
                // clock between the two and see a new zone with the old moment.
                useZone(m_steps.at(m_taken).zone);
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

// Counts how often it is read, so that a test can tell one pass of a wait from the next.
class CountingClock final : public platform::Clock
{
public:
    explicit CountingClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() const override
    {
        // Reading is const in the base interface, hence the mutable counter. The count goes up
        // here alone; set() and reads() leave it as it is, so a test can look at the counter
        // without disturbing it.
        ++m_reads;
        return m_now;
    }
    void set(const QDateTime& moment) { m_now = moment; }
    int reads() const { return m_reads; }

private:
    QDateTime m_now;
    mutable int m_reads = 0;
};

} // namespace

// Lets QList<ZoneStep> serve as a test data column. The macro specializes a Qt template, so it has
// to stand at global scope, after the struct is complete and outside the unnamed namespace.
Q_DECLARE_METATYPE(ZoneStep)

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
        // Wall time jumps from 02:00 to 03:00 here. 01:50+01:00 is 00:50 UTC; twenty minutes later
        // it is 01:10 UTC, shown as 03:10+02:00.
        QTest::newRow("across the spring-forward hour")
            << "2026-03-29T01:50:00" << 20 << "2026-03-29T03:10:00.000+02:00";
        // The start carries an offset because 02:50 occurs twice on this day. The first one is
        // 00:50 UTC, so the target is 01:10 UTC, which is 02:10 in the second pass: the wall clock
        // reads earlier although time has moved on.
        QTest::newRow("across the fall-back hour")
            << "2026-10-25T02:50:00+02:00" << 20 << "2026-10-25T02:10:00.000+01:00";
    }
    void minutesTarget()
    {
        QFETCH(QString, start);
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        const QDateTime from = moment(start);
        const QDateTime target = delivery::minutesTarget(from, minutes);
        // Comparing two QDateTime values compares instants and would not notice a local-time
        // result, so the UTC form is checked separately.
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(localWall(target), expected);
        // Checks real elapsed time, which the wall-clock text alone does not show on the days when
        // the offset changes.
        QCOMPARE(from.msecsTo(target), qint64{60000} * minutes);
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
        // A target of 0.0 at 23:59:59.999 lies almost a whole day back and is due at once; rolling
        // over to the coming midnight would give a one-millisecond wait instead.
        QTest::newRow("midnight is this day's, not the next")
            << "2026-05-12T23:59:59.999" << 0.0 << "2026-05-12T00:00:00.000+02:00" << true;
        QTest::newRow("last millisecond of the day")
            << "2026-05-12T23:59:59.998" << timeOfDay(23, 59, 59, 999)
            << "2026-05-12T23:59:59.999+02:00" << false;
        // The fraction is 86,399,999.6 ms, which rounds to 86,400,000, a full day. That must wrap
        // to 00:00 of the same day, already past at 09:00, and not become 24:00, the next day's
        // midnight.
        QTest::newRow("within half a millisecond of midnight reads as midnight")
            << "2026-05-12T09:00:00" << 46154.0 + (MsPerDay - 0.4) / MsPerDay
            << "2026-05-12T00:00:00.000+02:00" << true;
        // The whole part is dropped and the size of the fraction counts: -1.25 gives 0.25, or
        // 06:00. Rounding down to a whole day first would leave 0.75 and give 18:00.
        QTest::newRow("negative value counts forward from midnight")
            << "2026-05-12T05:00:00" << -1.25 << "2026-05-12T06:00:00.000+02:00" << false;
        // 02:30 does not exist on this day. The target is the instant the clock goes from 02:00 to
        // 03:00, not 03:30, which shifting by the missing hour would give.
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
        // 23:30 UTC on 12 May is already 01:30 on 13 May in Berlin, so 08:00 belongs to the 13th.
        // Taking the UTC date would give a target that has passed.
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
        const QDateTime from = moment(start);
        const QDateTime target = delivery::timeOfDayTarget(from, timeOfDay).moment();
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(localWall(target), expected);
        // Ties the target to the sleep calculation: zero or less means there is nothing to wait
        // for. The exact value is left open for due targets.
        QCOMPARE(nextWake(from, target) <= 0ms, dueAtOnce);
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
        // The start is 04:00 UTC, still 23:00 on 7 March in New York, yet the day used is Berlin's
        // 8 March. 02:30 is skipped there that night, so the target is the jump at 02:00 local
        // winter time, 07:00 UTC.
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
        // The start must be read before the zone changes, since its text has no offset and means
        // Berlin time.
        const DueTime due = delayTarget(delayedBy(timeOfDay, minutes), moment(start));
        // Asking for the moment once before the switch gives the value to compare with, and also
        // shows that a first answer is not kept: the same object is asked again below under the
        // new zone.
        const QDateTime inBerlin = due.moment();
        useZone(zone);
        const QDateTime target = due.moment();
        QCOMPARE(target.timeSpec(), Qt::UTC);
        QCOMPARE(target.toString(Qt::ISODateWithMs), expected);
        // The two moments must be equal for a duration and different for a time of day. Each
        // time-of-day row uses a zone whose offset differs from Berlin's on that date, so a target
        // that ignored the switch would fail here.
        QCOMPARE(target == inBerlin, minutes > 0);
    }

    void nextWakeFromMoments_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("due");
        QTest::addColumn<qint64>("expected");
        // One second is the upper limit of a single sleep, so a distant target is reached through
        // repeated looks at the clock and not in one long sleep.
        QTest::newRow("a day ahead: wake after a second")
            << "2026-05-12T09:00:00"
            << "2026-05-13T09:00:00" << false << qint64{1000};
        QTest::newRow("just over a second") << "2026-05-12T09:00:00.000"
                                            << "2026-05-12T09:00:01.001" << false << qint64{1000};
        QTest::newRow("under a second: the rest")
            << "2026-05-12T09:00:00.750"
            << "2026-05-12T09:00:01.000" << false << qint64{250};
        QTest::newRow("one millisecond") << "2026-05-12T09:00:00.999"
                                         << "2026-05-12T09:00:01.000" << false << qint64{1};
        QTest::newRow("exactly due") << "2026-05-12T09:00:01.000"
                                     << "2026-05-12T09:00:01.000" << true << qint64{0};
        QTest::newRow("past") << "2026-05-12T09:05:00"
                              << "2026-05-12T09:00:00" << true << qint64{0};
        // Wall time suggests an hour more than is left: 01:59:59.500 is followed by 03:00. In UTC
        // it is 00:59:59.500 against 01:00:00, so 500 ms remain.
        QTest::newRow("local now, target beyond the spring-forward hour")
            << "2026-03-29T01:59:59.500"
            << "2026-03-29T01:00:00.000Z" << false << qint64{500};
    }
    void nextWakeFromMoments()
    {
        QFETCH(QString, now);
        QFETCH(QString, target);
        QFETCH(bool, due);
        QFETCH(qint64, expected);
        const std::chrono::milliseconds wake = nextWake(moment(now), moment(target));
        // For a due row any value of zero or below passes and the expected column is not looked
        // at; the message shows the value that failed.
        if (due)
            QVERIFY2(wake <= 0ms, qPrintable(QString::number(wake.count())));
        else
            QCOMPARE(wake.count(), expected);
    }

    void nextWakeRoundsUp_data()
    {
        QTest::addColumn<qint64>("remainingNs");
        QTest::addColumn<bool>("due");
        QTest::addColumn<qint64>("expected");
        // Rounding 0.4 ms down would give 0, which means due, and the wait would end before its
        // target. Rounding up keeps zero for targets that are reached: 1,000,001 ns becomes 2 ms,
        // and 999,999,999 ns becomes 1000 ms.
        QTest::newRow("under a millisecond sleeps one") << qint64{400'000} << false << qint64{1};
        QTest::newRow("a nanosecond sleeps one") << qint64{1} << false << qint64{1};
        QTest::newRow("just over a millisecond sleeps two")
            << qint64{1'000'001} << false << qint64{2};
        QTest::newRow("a whole millisecond") << qint64{1'000'000} << false << qint64{1};
        QTest::newRow("just under a second") << qint64{999'999'999} << false << qint64{1000};
        QTest::newRow("an hour is capped") << qint64{3'600'000'000'000} << false << qint64{1000};
        QTest::newRow("zero is due") << qint64{0} << true << qint64{0};
        // Rounding up takes -0.4 ms to 0, which still counts as due.
        QTest::newRow("just past is due") << qint64{-400'000} << true << qint64{0};
    }
    void nextWakeRoundsUp()
    {
        QFETCH(qint64, remainingNs);
        QFETCH(bool, due);
        QFETCH(qint64, expected);
        const std::chrono::milliseconds wake = nextWake(std::chrono::nanoseconds(remainingNs));
        if (due)
            QVERIFY2(wake <= 0ms, qPrintable(QString::number(wake.count())));
        else
            QCOMPARE(wake.count(), expected);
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
        // 18:00 in Tokyo is 09:00 UTC. The first step is one millisecond short of that and the
        // second is on it, seven hours before the Berlin moment.
        QTest::newRow("moved east: due hours sooner")
            << timeOfDay(18, 0) << 0
            << Steps{{tokyo, "2026-05-12T08:59:59.999Z"}, {tokyo, "2026-05-12T09:00:00.000Z"}} << 2;
        QTest::newRow("moved west: not due at the old moment")
            << timeOfDay(18, 0) << 0
            << Steps{{newYork, "2026-05-12T16:00:00.000Z"},
                     {newYork, "2026-05-12T21:59:59.999Z"},
                     {newYork, "2026-05-12T22:00:00.000Z"}}
            << 3;
        // Noon in Tokyo is 03:00 UTC, which has passed when the zone changes at just after 07:00
        // UTC, so the first step ends the wait even though the clock moved by one millisecond.
        QTest::newRow("moved east past the time: due at once")
            << timeOfDay(12, 0) << 0 << Steps{{tokyo, "2026-05-12T07:00:00.001Z"}} << 1;
        // The second step is 09:00 UTC, exactly when 18:00 falls in Tokyo. Berlin is back in force
        // by then, so the wait must go on to 16:00 UTC; a due moment kept from the first step
        // would end it here.
        QTest::newRow("moved away and back") << timeOfDay(18, 0) << 0
                                             << Steps{{tokyo, "2026-05-12T08:00:00.000Z"},
                                                      {berlin, "2026-05-12T09:00:00.000Z"},
                                                      {berlin, "2026-05-12T15:59:59.999Z"},
                                                      {berlin, "2026-05-12T16:00:00.000Z"}}
                                             << 4;
        // Twenty minutes from 09:00 in Berlin is 07:20 UTC under either zone.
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
        const DueTime due = delayTarget(delayedBy(timeOfDay, minutes), clock.now());
        ZoneScript script(clock, steps);
        // Hands over the due time itself and not a fixed moment, so that the zone can still alter
        // the result while the wait runs.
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
        CountingClock clock(start);
        ScopedClock scoped(clock);
        QObject context;
        QDateTime returnedAt;
        int readsAtRequest = -1;
        bool readAgainAfterRequest = false;
        // The clock reaches the target only once the wait has read it again after the request:
        // the request and the clock's move then never fall in one pass of the wait.
        QTimer move;
        move.setInterval(1);
        connect(&move, &QTimer::timeout, &context, [&] {
            // Equal counts mean the clock has not been read since the request, so the timer simply
            // tries again a millisecond later.
            if (clock.reads() <= readsAtRequest)
                return;
            readAgainAfterRequest = true;
            clock.set(target);
            move.stop();
        });
        // Starts once exec() is running, which nests the wait inside the application's loop. The
        // clock is read right after the wait returns: a wait cut short by the request would record
        // the start moment and not the target.
        QTimer::singleShot(0, &context, [&] {
            waitUntil(target);
            returnedAt = clock.now();
            // Ends the outer loop so that exec() below returns and the checks can run.
            QCoreApplication::exit(0);
        });
        // This timer fires from within the wait, after it has begun. Exiting the application tells
        // the thread's nested event loops to stop as well, which is what the wait has to
        // withstand.
        QTimer::singleShot(5, &context, [&] {
            if (viaExit)
                QCoreApplication::exit(3);
            else
                QCoreApplication::quit();
            // Noted before the clock-moving timer starts, so that timer compares against the count
            // at the request and not the initial -1.
            readsAtRequest = clock.reads();
            move.start();
        });
        QCoreApplication::exec();
        QVERIFY(readAgainAfterRequest);
        QCOMPARE(returnedAt, target);
    }
};

// The test class uses Q_OBJECT in a source file and not in a header, so moc's output has to be
// included after the class, as the next line does, for its slots to be found and the program to
// link.
MIVONEL_TEST_MAIN(tst_DelayWait)
#include "tst_delaywait.moc"
