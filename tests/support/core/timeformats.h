// Mivonel — a long time format pinned for a test, so it does not depend on the machine's locale.
#pragma once

#include "platform/core/timeformat.h"

namespace testsupport {

// The program formats and reads times in format while the scope lasts, in the one in force before
// after it.
class ScopedTimeFormat
{
public:
    explicit ScopedTimeFormat(const platform::TimeFormat& format)
        : m_format(format), m_previous(platform::TimeFormat::setCurrent(&m_format))
    {}
    ~ScopedTimeFormat() { platform::TimeFormat::setCurrent(m_previous); }
    ScopedTimeFormat(const ScopedTimeFormat&) = delete;
    ScopedTimeFormat& operator=(const ScopedTimeFormat&) = delete;

private:
    platform::TimeFormat m_format;
    const platform::TimeFormat* m_previous;
};

} // namespace testsupport
