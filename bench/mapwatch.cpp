// Mivonel — starts one command and reports when its first top-level window is mapped and when
// something is first drawn in it.
//
// Usage: mapwatch [--title NAME] [--hold MS] [--timeout S] [--cpu FROM:TO] [--cpus LIST] [--none]
//                 [--verbose] -- command [args...]
//
// One line on stdout, key=value pairs:
//   map_ms        milliseconds from just before fork to the map (or to the exit with --none)
//   paint_ms      the same to the first drawing inside the mapped window (XDamage), when there was
//                 one within the hold
//   map_epoch_ms  the moment of the map on the system clock, in ms since the epoch
//   maxrss_kb     peak resident memory of the child (wait4)
//   cpu_rate      CPU seconds per wall second of the child's process group between FROM and TO
//                 seconds after the start (only with --cpu)
//   atspi_bus     1 when the root window carries AT_SPI_BUS once the command has ended: an
//                 accessibility bus has been announced on this X server
//   status        ok, timeout, exited (the child ended before any window appeared) or busy (a
//                 window of an earlier command was still on the screen)
//
// No window manager runs, so top-level windows are the root's children and their MapNotify
// reaches the root's SubstructureNotify. A window counts when it is not override-redirect, its
// _NET_WM_PID is in the child's process group, and its name equals NAME when given. A window
// without _NET_WM_PID (as Xt programs leave it) counts only by NAME; since any client's window
// could carry that name, the watcher starts a command only on an empty screen and only one at a
// time.
//
// The first paint comes from a damage object on the root window with raw rectangles, which
// reports drawing into any window on the screen. Qt leaves its windows without a background, so
// its first damage is its own drawing; an X server paints a window's background as it maps it,
// so for programs that set one the first paint is the map.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double epochMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::optional<pid_t> processGroupOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The command name may hold spaces and parentheses; the fields after it start past the last
    // ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    char state = 0;
    int parent = 0;
    int group = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3)
        return std::nullopt;
    return group;
}

// Run time of every thread of every process in the group, from schedstat (nanoseconds), so short
// windows of a nearly idle process still resolve.
double groupCpuSeconds(pid_t group)
{
    double total = 0.0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0.0;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        if (processGroupOf(static_cast<pid_t>(pid)) != group)
            continue;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* taskDir = opendir(tasks.c_str());
        if (taskDir == nullptr)
            continue;
        while (const dirent* task = readdir(taskDir)) {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + task->d_name + "/schedstat");
            double runNs = 0.0;
            if (schedstat >> runNs)
                total += runNs / 1e9;
        }
        closedir(taskDir);
    }
    closedir(proc);
    return total;
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    // Windows of the watched program come and go while they are inspected.
    return 0;
}

struct Options
{
    std::string title;
    double holdMs = 100.0;
    double timeoutS = 30.0;
    std::optional<std::pair<double, double>> cpuWindow;
    std::optional<cpu_set_t> cpus;
    bool noWindow = false;
    bool verbose = false;
    std::vector<char*> command;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: mapwatch [--title NAME] [--hold MS] [--timeout S] [--cpu FROM:TO] "
                         "[--cpus LIST] [--none] [--verbose] -- command [args...]\n");
    std::exit(2);
}

// "3", "12-14", "0,2,4-6", as taskset -c takes them.
cpu_set_t parseCpuList(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t comma = list.find(',', pos);
        const std::string item =
            list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::size_t dash = item.find('-');
        const int from = std::stoi(item.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(item.substr(dash + 1));
        for (int cpu = from; cpu <= to; ++cpu)
            CPU_SET(cpu, &set);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (CPU_COUNT(&set) == 0)
        usage();
    return set;
}

Options parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--title") {
            options.title = value();
        } else if (arg == "--hold") {
            options.holdMs = std::stod(value());
        } else if (arg == "--timeout") {
            options.timeoutS = std::stod(value());
        } else if (arg == "--cpu") {
            const std::string window = value();
            const auto colon = window.find(':');
            if (colon == std::string::npos)
                usage();
            options.cpuWindow = {std::stod(window.substr(0, colon)),
                                 std::stod(window.substr(colon + 1))};
        } else if (arg == "--cpus") {
            options.cpus = parseCpuList(value());
        } else if (arg == "--none") {
            options.noWindow = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            usage();
        }
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty())
        usage();
    options.command.push_back(nullptr);
    return options;
}

class Watcher
{
public:
    Watcher(Display* display, std::string title, bool verbose)
        : m_display(display), m_root(DefaultRootWindow(display)), m_title(std::move(title)),
          m_verbose(verbose), m_pidAtom(XInternAtom(display, "_NET_WM_PID", False)),
          m_nameAtom(XInternAtom(display, "_NET_WM_NAME", False)),
          m_utf8Atom(XInternAtom(display, "UTF8_STRING", False))
    {}

    void setGroup(pid_t group) { m_group = group; }

    // The window's place on the screen when it is the command's, else nullopt.
    std::optional<XRectangle> matches(Window window)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.override_redirect)
            return std::nullopt;
        const std::optional<long> pid = windowPid(window);
        const std::string name = windowName(window);
        if (m_verbose)
            std::fprintf(stderr, "mapwatch: viewable 0x%lx pid=%ld name='%s'\n", window,
                         pid.value_or(-1), name.c_str());
        const bool ours =
            pid ? processGroupOf(static_cast<pid_t>(*pid)) == m_group : !m_title.empty();
        if (!ours || (!m_title.empty() && name != m_title))
            return std::nullopt;
        return XRectangle{static_cast<short>(attributes.x), static_cast<short>(attributes.y),
                          static_cast<unsigned short>(attributes.width),
                          static_cast<unsigned short>(attributes.height)};
    }

    // Whether any client's top-level window is on the screen.
    bool screenInUse()
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count) == 0)
            return false;
        bool used = false;
        for (unsigned int i = 0; i < count && !used; ++i) {
            XWindowAttributes attributes{};
            used = XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                   attributes.map_state == IsViewable && !attributes.override_redirect;
        }
        if (children != nullptr)
            XFree(children);
        return used;
    }

    bool accessibilityBusAnnounced()
    {
        const Atom atom = XInternAtom(m_display, "AT_SPI_BUS", True);
        if (atom == None)
            return false;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool present =
            XGetWindowProperty(m_display, m_root, atom, 0, 0, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            type != None;
        if (data != nullptr)
            XFree(data);
        return present;
    }

private:
    std::optional<long> windowPid(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<long> pid;
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1 && format == 32) {
            long value = 0;
            std::memcpy(&value, data, sizeof value);
            pid = value;
        }
        if (data != nullptr)
            XFree(data);
        return pid;
    }

    std::string windowName(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(m_display, window, m_nameAtom, 0, 1024, False, m_utf8Atom, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && format == 8)
            name.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr)
            XFree(data);
        if (name.empty()) {
            char* legacy = nullptr;
            if (XFetchName(m_display, window, &legacy) != 0 && legacy != nullptr) {
                name = legacy;
                XFree(legacy);
            }
        }
        return name;
    }

    Display* m_display;
    Window m_root;
    pid_t m_group = 0;
    std::string m_title;
    bool m_verbose;
    Atom m_pidAtom;
    Atom m_nameAtom;
    Atom m_utf8Atom;
};

bool intersects(const XRectangle& a, const XRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// A descriptor that turns readable when the child ends, so the loop sleeps in poll() rather than
// waking every millisecond; -1 where the kernel has none.
int childExitFd(pid_t child)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "mapwatch: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    int damageEvent = 0;
    int damageError = 0;
    if (!options.noWindow && !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "mapwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    Watcher watcher(display, options.title, options.verbose);

    // The window of the command before may still be on its way out.
    const double cleanFrom = monotonicMs();
    while (!options.noWindow && watcher.screenInUse()) {
        if (monotonicMs() - cleanFrom > 5000) {
            std::printf("status=busy\n");
            return 1;
        }
        usleep(2000);
    }

    XSelectInput(display, root, SubstructureNotifyMask);
    if (!options.noWindow)
        XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);

    const double t0 = monotonicMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("mapwatch: fork");
        return 2;
    }
    if (child == 0) {
        setpgid(0, 0);
        if (options.cpus)
            sched_setaffinity(0, sizeof(cpu_set_t), &*options.cpus);
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "mapwatch: cannot start %s: %s\n", options.command[0],
                     std::strerror(errno));
        _exit(127);
    }
    setpgid(child, child);
    if (options.verbose)
        std::fprintf(stderr, "mapwatch: started at %.3f ms of CLOCK_MONOTONIC\n", t0);
    watcher.setGroup(child);
    const int exitFd = childExitFd(child);

    const int fd = ConnectionNumber(display);
    std::optional<double> cpuFrom;
    std::optional<double> cpuRate;
    std::optional<double> mappedAt;
    std::optional<XRectangle> mappedRect;
    std::optional<double> paintedAt;
    double mappedEpoch = 0.0;
    const char* status = "timeout";
    bool reaped = false;
    int waitStatus = 0;
    rusage usage{};

    while (true) {
        const double now = monotonicMs();
        if (mappedAt && now - *mappedAt >= options.holdMs)
            break;
        if (now - t0 > options.timeoutS * 1e3)
            break;
        if (options.cpuWindow) {
            const double elapsedS = (now - t0) / 1e3;
            if (!cpuFrom && elapsedS >= options.cpuWindow->first) {
                cpuFrom = groupCpuSeconds(child);
            } else if (cpuFrom && !cpuRate && elapsedS >= options.cpuWindow->second) {
                const double span = options.cpuWindow->second - options.cpuWindow->first;
                cpuRate = (groupCpuSeconds(child) - *cpuFrom) / span;
            }
        }
        if (wait4(child, &waitStatus, WNOHANG, &usage) == child) {
            reaped = true;
            if (options.noWindow) {
                mappedAt = monotonicMs();
                mappedEpoch = epochMs();
                status = "ok";
            } else if (!mappedAt) {
                status = "exited";
            }
            break;
        }

        // Sleeps until X events or the child's end; the CPU window and a missing pidfd need the
        // clock looked at every millisecond.
        pollfd pfds[2] = {{options.noWindow ? -1 : fd, POLLIN, 0}, {exitFd, POLLIN, 0}};
        const bool tick = options.cpuWindow || exitFd < 0;
        int waitMs = tick ? 1 : 100;
        if (mappedAt)
            waitMs = std::max(0, std::min(waitMs, static_cast<int>(options.holdMs -
                                                                   (monotonicMs() - *mappedAt))));
        if (XPending(display) == 0)
            poll(pfds, 2, waitMs);
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            // The moment the event is read, before the round trips that tell whose window it is.
            const double readAt = monotonicMs();
            const double readAtEpoch = epochMs();
            if (event.type == MapNotify && !event.xmap.override_redirect && !mappedAt) {
                mappedRect = watcher.matches(event.xmap.window);
                if (mappedRect) {
                    mappedAt = readAt;
                    if (options.verbose)
                        std::fprintf(stderr, "mapwatch: mapped at %.3f ms\n", *mappedAt);
                    mappedEpoch = readAtEpoch;
                    status = "ok";
                }
            } else if (event.type == damageEvent + XDamageNotify && mappedAt && !paintedAt) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (intersects(damage.area, *mappedRect))
                    paintedAt = readAt;
                if (paintedAt && options.verbose)
                    std::fprintf(stderr, "mapwatch: first paint at %.3f ms\n", *paintedAt);
            }
        }
    }

    if (!reaped) {
        kill(-child, SIGTERM);
        for (int i = 0; i < 2000 && !reaped; ++i) {
            reaped = wait4(child, &waitStatus, WNOHANG, &usage) == child;
            if (!reaped)
                usleep(1000);
        }
        if (!reaped) {
            kill(-child, SIGKILL);
            wait4(child, &waitStatus, 0, &usage);
        }
    }
    kill(-child, SIGKILL); // whatever the command left behind in its group
    if (exitFd >= 0)
        close(exitFd);

    std::printf("status=%s", status);
    if (mappedAt)
        std::printf(" map_ms=%.3f map_epoch_ms=%.3f", *mappedAt - t0, mappedEpoch);
    if (paintedAt)
        std::printf(" paint_ms=%.3f", *paintedAt - t0);
    std::printf(" maxrss_kb=%ld", usage.ru_maxrss);
    if (cpuRate)
        std::printf(" cpu_rate=%.6f", *cpuRate);
    std::printf(" atspi_bus=%d\n", watcher.accessibilityBusAnnounced() ? 1 : 0);
    XCloseDisplay(display);
    return std::strcmp(status, "ok") == 0 ? 0 : 1;
}
