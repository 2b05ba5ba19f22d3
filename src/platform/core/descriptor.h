// Mivonel — an open file descriptor, closed with the object that holds it.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

// Ownership moves but is never copied, so two holders don't close the same number; a negative
// value, such as a failed call's -1, means nothing is held.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // Without this test, a self-move would close the descriptor and then keep its stale
        // number.
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace platform
