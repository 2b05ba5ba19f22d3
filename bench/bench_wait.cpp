// Mivonel — how late the delay wait lands on its target, and what it costs while it waits.
//
// Usage: bench_wait [repeats] [seconds ahead ...]   (defaults: 5 runs each of 0.3, 1 and 2.5 s)
// Each row waits for a moment (a minutes delay) and for the same moment as a time of day on the
// local clock (found again in the zone in force on every wake). Lateness is measured with the
// system clock at nanosecond resolution against the target; a negative minimum would mean a
// message shown early.
#include "cputime.h"
#include "delivery/delaywait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double percentile(const std::vector<double>& sorted, double p)
{
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

enum class Due { Moment, TimeOfDay };

delivery::DueTime dueAt(const QDateTime& target, Due kind)
{
    if (kind == Due::Moment)
        return delivery::DueTime::at(target);
    const QDateTime local = target.toLocalTime();
    return delivery::DueTime::onTheClock(local.date(), local.time().msecsSinceStartOfDay());
}

struct Row
{
    double ahead;
    Due kind;
    std::vector<double> latenessMs;
    double cpuPerWall;
};

Row measure(double aheadSeconds, Due kind, int repeats)
{
    using Clock = std::chrono::system_clock;
    Row row{aheadSeconds, kind, {}, 0.0};
    double cpu = 0.0;
    double wall = 0.0;
    for (int i = 0; i < repeats; ++i) {
        const QDateTime target = QDateTime::currentDateTimeUtc().addMSecs(
            static_cast<qint64>(aheadSeconds * 1000.0 + 0.5));
        const Clock::time_point targetPoint{std::chrono::milliseconds(target.toMSecsSinceEpoch())};
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        delivery::waitUntil(dueAt(target, kind));
        const Clock::time_point landed = Clock::now();
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += cpuSeconds() - cpuBefore;
        row.latenessMs.push_back(
            std::chrono::duration<double, std::milli>(landed - targetPoint).count());
    }
    std::sort(row.latenessMs.begin(), row.latenessMs.end());
    row.cpuPerWall = wall > 0.0 ? cpu / wall : 0.0;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    int repeats = 5;
    if (!args.isEmpty()) {
        bool ok = false;
        repeats = args.takeFirst().toInt(&ok);
        if (!ok || repeats < 1) {
            std::fprintf(stderr, "usage: bench_wait [repeats] [seconds ahead ...]\n");
            return 2;
        }
    }
    std::vector<double> aheads;
    for (const QString& arg : args) {
        bool ok = false;
        const double seconds = arg.toDouble(&ok);
        if (!ok || seconds < 0.0) {
            std::fprintf(stderr, "bench_wait: not a number of seconds: %s\n", qPrintable(arg));
            return 2;
        }
        aheads.push_back(seconds);
    }
    if (aheads.empty())
        aheads = {0.3, 1.0, 2.5};

    std::printf("lateness of waitUntil against the system clock, %d runs per row (ms)\n", repeats);
    std::printf("%9s %12s %8s %8s %8s %8s %12s\n", "ahead s", "due", "min", "median", "p95", "max",
                "cpu s/wall s");
    bool early = false;
    for (const double ahead : aheads) {
        for (const Due kind : {Due::Moment, Due::TimeOfDay}) {
            const Row row = measure(ahead, kind, repeats);
            std::printf("%9.3f %12s %8.3f %8.3f %8.3f %8.3f %12.6f\n", row.ahead,
                        kind == Due::Moment ? "moment" : "time of day", row.latenessMs.front(),
                        percentile(row.latenessMs, 0.5), percentile(row.latenessMs, 0.95),
                        row.latenessMs.back(), row.cpuPerWall);
            early = early || row.latenessMs.front() < 0.0;
        }
    }
    if (early)
        std::printf("EARLY: a wait ended before its target\n");
    return early ? 1 : 0;
}
