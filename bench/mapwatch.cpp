// Mivonel — starts one command and reports when its first top-level window is mapped.
//
// Usage: mapwatch [--title NAME] [--hold MS] [--timeout S] [--cpu FROM:TO] [--none] [--verbose]
//                 -- command [args...]
//
// One line on stdout, key=value pairs:
//   map_ms        milliseconds from just before fork to the map (or to the exit with --none)
//   map_epoch_ms  the same moment on the system clock, in ms since the epoch
//   maxrss_kb     peak resident memory of the child (wait4)
//   cpu_rate      CPU seconds per wall second of the child's process group between FROM and TO
//                 seconds after the start (only with --cpu)
//   status        ok, timeout or exited (the child ended before any window appeared)
//
// The window is found from MapNotify events of the root's children (no window manager runs, so
// top-level windows are the root's children), with a scan of the tree every millisecond as a
// fallback. A window counts when it is not override-redirect, its _NET_WM_PID is in the child's
// process group (or it has none, as Xt programs), and its name equals NAME when given.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include <string>
#include <sys/resource.h>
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
    bool noWindow = false;
    bool verbose = false;
    std::vector<char*> command;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: mapwatch [--title NAME] [--hold MS] [--timeout S] [--cpu FROM:TO] "
                         "[--none] [--verbose] -- command [args...]\n");
    std::exit(2);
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
    Watcher(Display* display, pid_t group, std::string title, bool verbose)
        : m_display(display), m_root(DefaultRootWindow(display)), m_group(group),
          m_title(std::move(title)), m_verbose(verbose),
          m_pidAtom(XInternAtom(display, "_NET_WM_PID", False)),
          m_nameAtom(XInternAtom(display, "_NET_WM_NAME", False)),
          m_utf8Atom(XInternAtom(display, "UTF8_STRING", False))
    {}

    bool matches(Window window)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.override_redirect)
            return false;
        const std::optional<long> pid = windowPid(window);
        const std::string name = windowName(window);
        if (m_verbose)
            std::fprintf(stderr, "mapwatch: viewable 0x%lx pid=%ld name='%s'\n", window,
                         pid.value_or(-1), name.c_str());
        if (pid && processGroupOf(static_cast<pid_t>(*pid)) != m_group)
            return false;
        return m_title.empty() || name == m_title;
    }

    bool scanTree()
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count) == 0)
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i)
            found = matches(children[i]);
        if (children != nullptr)
            XFree(children);
        return found;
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
    pid_t m_group;
    std::string m_title;
    bool m_verbose;
    Atom m_pidAtom;
    Atom m_nameAtom;
    Atom m_utf8Atom;
};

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
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double t0 = monotonicMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("mapwatch: fork");
        return 2;
    }
    if (child == 0) {
        setpgid(0, 0);
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "mapwatch: cannot start %s: %s\n", options.command[0],
                     std::strerror(errno));
        _exit(127);
    }
    setpgid(child, child);

    Watcher watcher(display, child, options.title, options.verbose);
    const int fd = ConnectionNumber(display);
    std::optional<double> cpuFrom;
    std::optional<double> cpuRate;
    std::optional<double> mappedAt;
    double mappedEpoch = 0.0;
    const char* status = "timeout";
    bool reaped = false;
    int waitStatus = 0;
    rusage usage{};

    while (true) {
        const double now = monotonicMs();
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
            } else {
                status = "exited";
            }
            break;
        }
        if (options.noWindow) {
            usleep(1000);
            continue;
        }

        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, 1);
        bool found = false;
        while (!found && XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                found = watcher.matches(event.xmap.window);
        }
        if (!found)
            found = watcher.scanTree();
        if (found) {
            mappedAt = monotonicMs();
            mappedEpoch = epochMs();
            status = "ok";
            break;
        }
    }

    if (!reaped) {
        if (mappedAt && options.holdMs > 0)
            usleep(static_cast<useconds_t>(options.holdMs * 1e3));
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

    std::printf("status=%s", status);
    if (mappedAt)
        std::printf(" map_ms=%.3f map_epoch_ms=%.3f", *mappedAt - t0, mappedEpoch);
    std::printf(" maxrss_kb=%ld", usage.ru_maxrss);
    if (cpuRate)
        std::printf(" cpu_rate=%.6f", *cpuRate);
    std::printf("\n");
    XCloseDisplay(display);
    return std::strcmp(status, "ok") == 0 ? 0 : 1;
}
