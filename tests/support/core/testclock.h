// Mivonel — a clock for tests: it moves only when told.
#pragma once

#include "platform/core/clock.h"

#include <QDateTime>

namespace testsupport {

class TestClock final : public platform::Clock
{
public:
    explicit TestClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& moment) { m_now = moment; }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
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
