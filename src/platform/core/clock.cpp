// Mivonel — the clock.
#include "clock.h"

#include "descriptor.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {
const SystemClock g_systemClock;
const Clock* g_clock = nullptr;

using namespace std::chrono_literals;

timespec toTimespec(std::chrono::nanoseconds ns)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(ns);
    timespec out{};
    out.tv_sec = static_cast<time_t>(seconds.count());
    out.tv_nsec = static_cast<long>((ns - seconds).count());
    return out;
}

// Sleeps in the kernel until the due moment: a timer on the real-time clock for a moment of the
// wall clock, which the kernel cancels when that clock is set or the machine resumes; a timer on
// the boot-time clock for a duration, which a clock set does not touch and a suspend counts; and
// a watch on the zone link and the zone file it names. Where one of them cannot be had, the clock
// is read again each second, as a changed clock or zone is then still followed.
class SystemClockWatch final : public ClockWatch
{
public:
    explicit SystemClockWatch(std::function<void()> changed)
        : m_changed(std::move(changed)),
          m_wall(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
          m_boot(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
          m_zoneFile(zoneFileFor(std::getenv("TZ"))),
          m_zone(m_zoneFile.isEmpty() ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_poll.setSingleShot(true);
        m_poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { m_changed(); });
        m_polling = m_wall.fd() < 0 || m_boot.fd() < 0;
        watchTimer(m_wall, m_wallNotifier);
        watchTimer(m_boot, m_bootNotifier);
        watchZone();
    }
    ~SystemClockWatch() override
    {
        m_zoneNotifier.reset();
        if (m_zone < 0)
            return;
        // Closing an inotify descriptor waits for the kernel to retire its watches, 15-25 ms at
        // times, and the wait ends right before its message is shown: that is left to a thread.
        try {
            std::thread([fd = m_zone] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(m_zone);
        }
    }
    SystemClockWatch(const SystemClockWatch&) = delete;
    SystemClockWatch& operator=(const SystemClockWatch&) = delete;

    void arm(const std::optional<QDateTime>& wallDue,
             std::optional<std::chrono::nanoseconds> bootDue) override
    {
        if (m_polling) {
            std::chrono::milliseconds sleep = 1000ms;
            if (wallDue)
                sleep = std::min(sleep, std::chrono::milliseconds(
                                            QDateTime::currentDateTimeUtc().msecsTo(*wallDue)));
            if (bootDue)
                sleep = std::min(sleep, std::chrono::ceil<std::chrono::milliseconds>(*bootDue));
            m_poll.start(std::max(sleep, 0ms));
        }
        if (m_wall.fd() >= 0) {
            // Without a moment of its own the timer is set far off, only to learn of a clock set.
            const qint64 dueMs = wallDue ? wallDue->toMSecsSinceEpoch()
                                         : QDateTime::currentMSecsSinceEpoch() + 366 * 86'400'000LL;
            itimerspec due{};
            due.it_value = toTimespec(std::chrono::milliseconds(std::max<qint64>(dueMs, 1)));
            if (::timerfd_settime(m_wall.fd(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due,
                                  nullptr) != 0)
                startPolling();
        }
        if (m_boot.fd() >= 0) {
            // Relative, not absolute: the kernel counts it from now on the boot-time clock, which
            // is the same duration, and tools that fake the wall clock for a process (they take
            // every absolute timer value for the wall clock's) leave it alone. A zero would
            // disarm the timer.
            itimerspec due{};
            if (bootDue)
                due.it_value = toTimespec(std::max(*bootDue, std::chrono::nanoseconds(1)));
            if (::timerfd_settime(m_boot.fd(), 0, &due, nullptr) != 0)
                startPolling();
        }
    }

private:
    void watchTimer(const Descriptor& timer, std::unique_ptr<QSocketNotifier>& notifier)
    {
        if (timer.fd() < 0)
            return;
        notifier = std::make_unique<QSocketNotifier>(timer.fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd = timer.fd()] {
            // A fired timer reads its count; a cancelled one fails with ECANCELED. Either
            // clears it.
            std::uint64_t expirations = 0;
            while (::read(fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            m_changed();
        });
    }

    void watchZone()
    {
        if (m_zoneFile.isEmpty())
            return;
        if (m_zone < 0 || !rewatchZone()) {
            startPolling();
            return;
        }
        m_zoneNotifier = std::make_unique<QSocketNotifier>(m_zone, QSocketNotifier::Read);
        QObject::connect(m_zoneNotifier.get(), &QSocketNotifier::activated,
                         [this] { readZoneEvents(); });
    }

    // Watches the zone link itself and the zone file it names, not their folder: /etc is busy
    // with other files. A link replaced is a new file, so the watches are set again after each
    // change; while there is no link, its folder is watched for it to come back.
    bool rewatchZone()
    {
        constexpr std::uint32_t changes =
            IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
        m_linkWatch = ::inotify_add_watch(m_zone, m_zoneFile.constData(), changes | IN_DONT_FOLLOW);
        if (m_linkWatch >= 0) {
            // A link that leads nowhere has no file to watch; the link's own change is enough.
            m_fileWatch = ::inotify_add_watch(m_zone, m_zoneFile.constData(), changes);
            if (m_folderWatch >= 0)
                ::inotify_rm_watch(m_zone, std::exchange(m_folderWatch, -1));
            return true;
        }
        if (m_folderWatch >= 0)
            return true;
        const qsizetype slash = m_zoneFile.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? m_zoneFile.left(slash) : QByteArray("/");
        m_folderWatch =
            ::inotify_add_watch(m_zone, folder.constData(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        return m_folderWatch >= 0;
    }

    void readZoneEvents()
    {
        const QByteArray name = m_zoneFile.mid(m_zoneFile.lastIndexOf('/') + 1);
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        for (;;) {
            const ssize_t got = ::read(m_zone, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW)
                    changed = true;
                else if (event->wd == m_folderWatch)
                    changed = changed || (event->len > 0 && name == event->name);
                else if (event->wd == m_linkWatch || event->wd == m_fileWatch)
                    changed = true;
            }
        }
        if (!changed)
            return;
        if (!rewatchZone()) {
            // Not deleted here: this runs inside the notifier's own signal.
            m_zoneNotifier->setEnabled(false);
            startPolling();
        }
        m_changed();
    }

    void startPolling()
    {
        if (m_polling)
            return;
        m_polling = true;
        m_poll.start(0);
    }

    std::function<void()> m_changed;
    Descriptor m_wall;
    Descriptor m_boot;
    QByteArray m_zoneFile;
    int m_zone;
    int m_linkWatch = -1;
    int m_fileWatch = -1;
    int m_folderWatch = -1;
    std::unique_ptr<QSocketNotifier> m_wallNotifier;
    std::unique_ptr<QSocketNotifier> m_bootNotifier;
    std::unique_ptr<QSocketNotifier> m_zoneNotifier;
    QTimer m_poll;
    bool m_polling = false;
};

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

std::chrono::nanoseconds SystemClock::sinceBoot() const
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::unique_ptr<ClockWatch> SystemClock::watch(std::function<void()> changed) const
{
    return std::make_unique<SystemClockWatch>(std::move(changed));
}

QByteArray zoneFileFor(const char* tz)
{
    return tz ? QByteArray() : QByteArrayLiteral("/etc/localtime");
}

} // namespace platform
