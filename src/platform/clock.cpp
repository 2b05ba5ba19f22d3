// Mivonel — the clock.
#include "clock.h"

namespace platform {

namespace {
// The global pointer does not own its clock, so an installed one must outlive its use; null
// selects g_systemClock.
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
    return QDateTime::currentDateTime();
}

} // namespace platform
