// Mivonel — the clock. Production code reads Clock::current(); tests install a TestClock.
#pragma once

#include <QDateTime>

namespace platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // The current moment, to the millisecond, in local time in the zone in force now.
    virtual QDateTime now() const = 0;

    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setCurrent(const Clock* clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

class TestClock final : public Clock
{
public:
    explicit TestClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& moment) { m_now = moment; }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// Installs a clock for the lifetime of the scope.
class ScopedClock
{
public:
    explicit ScopedClock(const Clock& clock) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace platform
