// Mivonel — a clock for tests: it moves only when told, and its watches wake as the system's do.
#pragma once

#include "platform/core/clock.h"

#include <QDateTime>
#include <QList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// The wall clock and the boot-time clock, moved by the test. Time passing moves both; a step sets
// the wall clock alone; a suspend moves both while nothing runs. A watch calls back when what it
// was armed for has come, and on a step, a resume or a zone change, as the system's watch does
// (its real-time timer is cancelled when the clock is set or the machine resumes; its zone watch
// sees the zone file replaced), and at no other time.
class TestClock final : public platform::Clock
{
public:
    explicit TestClock(const QDateTime& start) : m_now(start.toUTC()) {}
    ~TestClock() override
    {
        for (Watch* watch : std::as_const(m_watches))
            watch->m_clock = nullptr;
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // In local time, as the system's clock tells it: the moment stays when the zone changes.
    QDateTime now() const override { return m_now.toLocalTime(); }
    std::chrono::nanoseconds sinceBoot() const override { return m_sinceBoot; }
    std::unique_ptr<platform::ClockWatch> watch(std::function<void()> changed) const override
    {
        return std::make_unique<Watch>(this, std::move(changed));
    }

    // The clock reads moment: the time up to it has passed, or, for a moment before now, the wall
    // clock has been set back.
    void set(const QDateTime& moment)
    {
        const qint64 passed = m_now.msecsTo(moment);
        if (passed < 0) {
            step(moment);
            return;
        }
        m_now = moment.toUTC();
        m_sinceBoot += std::chrono::milliseconds(passed);
        wake(false);
    }
    void advance(qint64 ms) { set(m_now.addMSecs(ms)); }
    // The wall clock set to moment, by hand or by a time service; the boot-time clock stays.
    void step(const QDateTime& moment)
    {
        m_now = moment.toUTC();
        wake(true);
    }
    // The machine slept for ms and has woken.
    void suspend(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_sinceBoot += std::chrono::milliseconds(ms);
        wake(true);
    }
    // The zone file replaced (the test has already put the new zone in force).
    void zoneChanged() { wake(true); }

    // How often the watches were armed: each arm follows a reading of the clock by the wait.
    int arms() const { return m_arms; }

private:
    class Watch final : public platform::ClockWatch
    {
    public:
        Watch(const TestClock* clock, std::function<void()> changed)
            : m_clock(clock), m_changed(std::move(changed))
        {
            m_clock->m_watches.append(this);
        }
        ~Watch() override
        {
            if (m_clock)
                m_clock->m_watches.removeOne(this);
        }
        void arm(const std::optional<QDateTime>& wallDue,
                 std::optional<std::chrono::nanoseconds> bootDue) override
        {
            ++m_clock->m_arms;
            m_wallDue = wallDue;
            m_bootDue = bootDue ? std::optional(m_clock->m_sinceBoot + *bootDue) : std::nullopt;
        }
        bool due() const
        {
            return (m_wallDue && m_clock->m_now >= *m_wallDue) ||
                   (m_bootDue && m_clock->m_sinceBoot >= *m_bootDue);
        }

        const TestClock* m_clock;
        std::function<void()> m_changed;
        std::optional<QDateTime> m_wallDue;
        std::optional<std::chrono::nanoseconds> m_bootDue;
    };

    void wake(bool everyWatch)
    {
        const QList<Watch*> watches = m_watches;
        for (Watch* watch : watches) {
            if (everyWatch || watch->due())
                watch->m_changed();
        }
    }

    QDateTime m_now;
    std::chrono::nanoseconds m_sinceBoot = std::chrono::hours(1);
    mutable QList<Watch*> m_watches;
    mutable int m_arms = 0;
};

// The program reads clock while the scope lasts, the system's clock again after it.
class ScopedClock
{
public:
    explicit ScopedClock(const platform::Clock& clock) { platform::Clock::setCurrent(&clock); }
    ~ScopedClock() { platform::Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace testsupport
