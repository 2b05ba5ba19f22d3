// Mivonel — ending on SIGTERM, SIGINT and SIGHUP.
#include "endsignals.h"

#include <atomic>
#include <csignal>
#include <forward_list>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Every notice ever set stays where it is until the process ends, so a handler that has just read
// the pointer never writes from freed memory; a run sets no more than a few.
std::forward_list<std::string>* g_notices = nullptr;
std::atomic<const std::string*> g_notice{nullptr};
std::atomic_flag g_ending = ATOMIC_FLAG_INIT;
bool g_installed = false;

extern "C" void endOnSignal(int signal)
{
    // A second signal, maybe on another thread, waits for the first to end the process, so that
    // one line is written and the status is the first signal's.
    if (g_ending.test_and_set()) {
        for (;;)
            pause();
    }
    if (const std::string* notice = g_notice.load()) {
        const char* data = notice->data();
        std::size_t left = notice->size();
        while (left > 0) {
            const ssize_t n = write(STDERR_FILENO, data, left);
            if (n <= 0)
                break;
            data += n;
            left -= std::size_t(n);
        }
    }
    _exit(128 + signal);
}

void install()
{
    struct sigaction action = {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : EndSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : EndSignals) {
        struct sigaction before = {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

} // namespace

void endOnSignals(const QByteArray& notice)
{
    if (!g_notices)
        g_notices = new std::forward_list<std::string>;
    const std::string* current = nullptr;
    if (!notice.isEmpty()) {
        g_notices->emplace_front(notice.constData(), std::size_t(notice.size()));
        current = &g_notices->front();
    }
    g_notice.store(current);
    if (!g_installed) {
        install();
        g_installed = true;
    }
}

} // namespace platform
