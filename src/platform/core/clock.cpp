// Mivonel — the clock.
#include "clock.h"

#include <ctime>

namespace platform {

namespace {
const SystemClock g_systemClock;
const Clock* g_clock = nullptr;
} // namespace

const Clock& Clock::current()
{
    return g_clock ? *g_clock : g_systemClock;
}

void Clock::setCurrent(const Clock* clock)
{
    g_clock = clock;
}

QDateTime SystemClock::now() const
{
    // The C library keeps the time zone it read first. Qt's local times read it again as they
    // go, but promise nothing of it: the zone is read here with the time, so a zone changed
    // while the program runs (a laptop that travels, /etc/localtime replaced) is the one the
    // time is told in.
    tzset();
    return QDateTime::currentDateTime();
}

} // namespace platform
