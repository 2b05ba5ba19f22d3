// Mivonel — the clock. Everything reads Clock::current(), so another clock can stand in for the
// system's (a test's, which moves only when told).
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

} // namespace platform
