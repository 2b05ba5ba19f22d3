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
constexpr int SignalCount = int(std::size(EndSignals));

// Every notice ever set stays where it is until the process ends, so a handler that has just read
// the pointer never writes from freed memory; a run sets no more than a few.
std::forward_list<std::string>* g_notices = nullptr;
std::atomic<const std::string*> g_notice{nullptr};
std::atomic_flag g_ending = ATOMIC_FLAG_INIT;
bool g_installed = false;

// While held, the actions the signals had before, which come back when the hold ends.
int g_holdDepth = 0;
struct sigaction g_beforeHold[SignalCount];
std::atomic<int> g_heldSignal{0};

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

extern "C" void holdSignal(int signal)
{
    int none = 0;
    g_heldSignal.compare_exchange_strong(none, signal);
}

void install()
{
    struct sigaction action = {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : EndSignals)
        sigaddset(&action.sa_mask, s);
    for (int i = 0; i < SignalCount; ++i) {
        // During a hold the action in force is the hold's; the one it gives way to is kept aside.
        if (g_holdDepth > 0) {
            if (g_beforeHold[i].sa_handler != SIG_IGN)
                g_beforeHold[i] = action;
            continue;
        }
        struct sigaction before = {};
        if (sigaction(EndSignals[i], nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(EndSignals[i], &action, nullptr);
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

EndSignalsHeld::EndSignalsHeld()
{
    if (g_holdDepth++ > 0)
        return;
    struct sigaction hold = {};
    hold.sa_handler = holdSignal;
    sigemptyset(&hold.sa_mask);
    // The work goes on: a system call that a held signal interrupts starts again.
    hold.sa_flags = SA_RESTART;
    for (int i = 0; i < SignalCount; ++i) {
        if (sigaction(EndSignals[i], nullptr, &g_beforeHold[i]) != 0)
            g_beforeHold[i].sa_handler = SIG_IGN;
        if (g_beforeHold[i].sa_handler != SIG_IGN)
            sigaction(EndSignals[i], &hold, nullptr);
    }
}

EndSignalsHeld::~EndSignalsHeld()
{
    if (--g_holdDepth > 0)
        return;
    for (int i = 0; i < SignalCount; ++i) {
        if (g_beforeHold[i].sa_handler != SIG_IGN)
            sigaction(EndSignals[i], &g_beforeHold[i], nullptr);
    }
    if (const int held = g_heldSignal.exchange(0))
        raise(held);
}

} // namespace platform
