// Mivonel — the clock. Everything reads Clock::current(), so another clock can stand in for the
// system's (a test's, which moves only when told).
#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The two clocks a wait reads, read together: the wall clock, which can be set and is told in a
// time zone, and the boot-time clock, which counts every nanosecond since boot, a suspend
// included, and which nobody sets.
struct ClockReading
{
    QDateTime wall;
    std::chrono::nanoseconds sinceBoot{0};
};

// What a wait sleeps on: it calls back when the moment or the duration it was armed for has come,
// and also whenever that may have moved: the wall clock set, the machine resumed from a suspend,
// the time zone changed. The callback may come when nothing has changed; whoever is called reads
// the clocks again and arms anew.
class ClockWatch
{
public:
    virtual ~ClockWatch() = default;
    // Arms for the wall clock reaching wallDue, for bootDue more of the boot-time clock, or both;
    // each arm replaces the one before. Never calls back early for either.
    virtual void arm(const std::optional<QDateTime>& wallDue,
                     std::optional<std::chrono::nanoseconds> bootDue) = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    // The current moment, to the millisecond, in local time in the zone in force now.
    virtual QDateTime now() const = 0;
    // The boot-time clock.
    virtual std::chrono::nanoseconds sinceBoot() const = 0;
    ClockReading read() const { return {now(), sinceBoot()}; }
    // A watch on this clock that calls changed back, from the event loop of the calling thread.
    virtual std::unique_ptr<ClockWatch> watch(std::function<void()> changed) const = 0;

    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setCurrent(const Clock* clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    std::chrono::nanoseconds sinceBoot() const override;
    std::unique_ptr<ClockWatch> watch(std::function<void()> changed) const override;
};

// The file whose replacement changes the time zone in force, given the value of TZ (nullptr when
// it is not set): the system's zone link when TZ is not set; none when TZ names a zone (or a
// file, which the C library reads once), since then that stays in force.
QByteArray zoneFileFor(const char* tz);

} // namespace platform
