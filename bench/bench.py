#!/usr/bin/env python3
"""Mivonel — drives mapwatch over every contender and prints the Markdown tables.

Started by bench/run with two X servers and a private session bus; see README.md, "Benchmarks".

Two desktops: on the first an accessibility bus runs and is announced on the root window
(AT_SPI_BUS), as on a desktop with accessibility on; on the second AT-SPI never runs: there is no
session bus and nothing announces a bus. Within a measure every repetition runs each contender
once on each desktop, the order rotating, so a slow phase of the machine hits all of them alike,
and each launch is compared with the bare message box's launch of the same repetition on the same
desktop.
"""
import datetime
import math
import os
import platform
import shutil
import subprocess
import sys
import time

BUILD = sys.argv[1]
WORK = sys.argv[2]
DISPLAY_A11Y = sys.argv[3]
DISPLAY_PLAIN = sys.argv[4]
MAPWATCH = os.path.join(BUILD, "bench", "mapwatch")
MIVONEL = os.environ.get("MIVONEL", os.path.join(BUILD, "src", "app", "mivonel"))
# Other builds (of an earlier commit, or with one change left out), run beside this one in the
# same repetitions: MIVONEL_VARIANTS="before=/path/to/mivonel;no thread=/other/mivonel", or
# MIVONEL_BEFORE=/path/to/mivonel for one named "before".
VARIANTS = [tuple(item.split("=", 1)) for item in
            os.environ.get("MIVONEL_VARIANTS", "").split(";") if "=" in item]
if os.environ.get("MIVONEL_BEFORE"):
    VARIANTS.insert(0, ("before", os.environ["MIVONEL_BEFORE"]))
MINIMAL_QT = os.path.join(BUILD, "bench", "minimal_qt")
FLOOR_QT = os.path.join(BUILD, "bench", "floor_qt")
BARE_MAINWINDOW = os.path.join(BUILD, "bench", "bare_mainwindow")
BUSYWAIT = os.path.join(BUILD, "bench", "busywait")

REPEAT = int(os.environ.get("REPEAT", "30"))
# One locale for every program measured: several read locale data at start (xmessage its compose
# table under a UTF-8 locale, six times its start-up), so a locale left to the caller would pass
# for a change in a program.
LOCALE = os.environ.get("BENCH_LOCALE", "C")
WAKE_REPEAT = int(os.environ.get("WAKE_REPEAT", "3"))
WAKE_SECONDS = int(os.environ.get("WAKE_SECONDS", "30"))
ONLY_WAKE = os.environ.get("ONLY_WAKE", "") == "1"
WAIT_REPEAT = int(os.environ.get("WAIT_REPEAT", "3"))
WAIT_SECONDS = int(os.environ.get("WAIT_SECONDS", "5"))
LATE_REPEAT = int(os.environ.get("LATE_REPEAT", "10"))
LATE_AHEAD = int(os.environ.get("LATE_AHEAD", "3"))
BIG_REPEAT = int(os.environ.get("BIG_REPEAT", "3"))
CPUS = os.environ.get("BENCH_CPUS", "")
ONLY_LAUNCH = os.environ.get("ONLY_LAUNCH", "") == "1"
CARETS = (800000, 4000000, 20000000)

TEXT = "Backup finished"
EDITOR_TITLE = "Mivonel v1.03"
DIALOG_TITLE = "Information"
BOX = "bare QMessageBox"
FLOOR = "floor: empty QWidget after a 10 ms tick"
FLOOR_NOW = "floor without the tick: empty QWidget at once"
BARE_MAIN = "bare QMainWindow, the editor's widgets"
COMMAND_LINE = "mivonel /c"
EDITOR = "mivonel (editor)"


def log(message):
    print(message, file=sys.stderr, flush=True)


def write_config(path, delay_time=None):
    lines = ["[Message1]", "Text=" + TEXT, "Type=2"]
    if delay_time is None:
        lines.append("Delay=FALSE")
    else:
        lines += ["Delay=TRUE", "Time=" + delay_time]
    lines.append("Buttons=OK")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\r\n".join(lines) + "\r\n")
    os.replace(tmp, path)


def desktop_env(display, bus):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "LANG",
                        "LANGUAGE") and not k.startswith("LC_")}
    env["LC_ALL"] = LOCALE
    env["DISPLAY"] = display
    # An address that leads nowhere: with none at all, GLib would start a bus of its own.
    env["DBUS_SESSION_BUS_ADDRESS"] = (os.environ["DBUS_SESSION_BUS_ADDRESS"] if bus else
                                       "unix:path=/nonexistent/mivonel-bench-no-bus")
    return env


DESKTOPS = [("accessibility bus", desktop_env(DISPLAY_A11Y, True)),
            ("no accessibility", desktop_env(DISPLAY_PLAIN, False))]


def root_has_atspi_bus(env):
    done = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True,
                          env=env)
    return done.returncode == 0 and "not found" not in done.stdout and "=" in done.stdout


def start_accessibility_bus(env):
    command = ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"]
    if CPUS:
        command = ["taskset", "-c", CPUS] + command
    launcher = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    for _ in range(200):
        if root_has_atspi_bus(env):
            return launcher
        time.sleep(0.05)
    raise RuntimeError("the accessibility bus did not announce itself on %s" % env["DISPLAY"])


def watch(command, title=None, none=False, cpu=None, timeout=30, env=None):
    args = [MAPWATCH, "--timeout", str(timeout)]
    if title:
        args += ["--title", title]
    if none:
        args.append("--none")
    if cpu:
        args += ["--cpu", "%.3f:%.3f" % cpu]
    if CPUS:
        args += ["--cpus", CPUS]
    args.append("--")
    args += command
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    fields = dict(item.split("=", 1) for item in done.stdout.split())
    if fields.get("status") != "ok":
        raise RuntimeError("%s: %s\n%s" % (" ".join(command), done.stdout.strip(),
                                           done.stderr.strip()))
    return fields


def interleaved(contenders, repeats, run):
    """Runs every contender once per repetition, starting one further along each time."""
    samples = {name: [] for name, _ in contenders}
    for rep in range(repeats):
        for k in range(len(contenders)):
            name, entry = contenders[(rep + k) % len(contenders)]
            samples[name].append(run(entry))
        log("  repetition %d/%d" % (rep + 1, repeats))
    return samples


def quantile(values, p):
    """Linear interpolation between the closest ranks."""
    ordered = sorted(values)
    x = p * (len(ordered) - 1)
    lo = math.floor(x)
    hi = min(lo + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (x - lo)


def median(values):
    return quantile(values, 0.5)


def next_target(ahead):
    """A whole second on the system clock at least `ahead` and under `ahead`+1 seconds away."""
    return math.floor(time.time()) + ahead + 1


def hhmmss(epoch_seconds):
    return time.strftime("%H:%M:%S", time.localtime(epoch_seconds))


def spread(ratios):
    return "%.2f× [%.2f–%.2f] (%.2f–%.2f)" % (median(ratios), quantile(ratios, 0.25),
                                              quantile(ratios, 0.75), min(ratios), max(ratios))


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join(" --- " for _ in header) + "|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    print()


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def launch_measures(config):
    contenders = [
        (COMMAND_LINE, dict(cmd=[MIVONEL, "/c" + config], title=DIALOG_TITLE)),
        (EDITOR, dict(cmd=[MIVONEL], title=EDITOR_TITLE)),
    ]
    for variant, binary in VARIANTS:
        contenders += [
            ("%s (%s)" % (COMMAND_LINE, variant), dict(cmd=[binary, "/c" + config],
                                                        title=DIALOG_TITLE)),
            ("%s (%s)" % (EDITOR, variant), dict(cmd=[binary], title=EDITOR_TITLE)),
        ]
    contenders += [
        (BOX, dict(cmd=[MINIMAL_QT, TEXT])),
        (FLOOR, dict(cmd=[FLOOR_QT])),
        (FLOOR_NOW, dict(cmd=[FLOOR_QT, "--at-once"])),
        (BARE_MAIN, dict(cmd=[BARE_MAINWINDOW])),
        ("zenity --info", dict(cmd=["zenity", "--info", "--text", TEXT])),
        ("yad --text", dict(cmd=["yad", "--text", TEXT])),
        ("kdialog --msgbox", dict(cmd=["kdialog", "--msgbox", TEXT])),
        ("xmessage", dict(cmd=["xmessage", TEXT], title="xmessage")),
    ]
    names = [name for name, _ in contenders]
    runs = [((desktop, name), dict(entry, env=env, desktop=desktop))
            for desktop, env in DESKTOPS for name, entry in contenders]

    def run(entry):
        fields = watch(entry["cmd"], entry.get("title"), env=entry["env"])
        announced = fields["atspi_bus"] == "1"
        if announced != (entry["desktop"] == DESKTOPS[0][0]):
            raise RuntimeError("%s on the desktop with %s: AT_SPI_BUS %s on the root window" %
                               (" ".join(entry["cmd"]), entry["desktop"],
                                "set" if announced else "missing"))
        return dict(map=float(fields["map_ms"]),
                    paint=float(fields["paint_ms"]) if "paint_ms" in fields else None,
                    rss=int(fields["maxrss_kb"]) / 1024.0)

    log("warming up (font caches, accessibility registry, page cache)")
    for _ in range(2):
        for _, entry in runs:
            run(entry)
    log("launch to window, %d repetitions of %d launches" % (REPEAT, len(runs)))
    samples = interleaved(runs, REPEAT, run)
    return names, samples


def paired(samples, desktop, name, base, key):
    a = samples[(desktop, name)]
    b = samples[(desktop, base)]
    return [x[key] / y[key] for x, y in zip(a, b) if x[key] is not None and y[key] is not None]


def print_launch(names, samples):
    rows = []
    for desktop, _ in DESKTOPS:
        for name in names:
            s = samples[(desktop, name)]
            maps = [x["map"] for x in s]
            paints = [x["paint"] for x in s if x["paint"] is not None]
            rss = [x["rss"] for x in s]
            box_rss = [x["rss"] for x in samples[(desktop, BOX)]]
            rows.append([
                desktop, name,
                "%.1f (%.1f–%.1f)" % (median(maps), min(maps), max(maps)),
                "%.1f" % median(paints) if paints else "",
                spread(paired(samples, desktop, name, BOX, "map")),
                spread(paired(samples, desktop, name, BOX, "paint")) if paints else "",
                "%.1f" % median(rss), "%.2f×" % (median(rss) / median(box_rss)),
            ])
    table(["desktop", "program", "map ms: median (min–max)", "first paint ms: median",
           "map × bare box: median [IQR] (min–max)", "first paint × bare box",
           "peak RSS MiB", "RSS × bare box"], rows)

    targets = [(COMMAND_LINE, FLOOR, "≤ 1.05×"), (COMMAND_LINE, BOX, "≤ 0.82× with the bus"),
               (EDITOR, BARE_MAIN, "≤ 0.90×")]
    # The floors themselves: what a Qt program without the tick takes beside one with it, so
    # that a machine whose start-up is faster or slower shows as such.
    floors = [(FLOOR_NOW, FLOOR, ""), (COMMAND_LINE, FLOOR_NOW, "")]
    if VARIANTS:
        suffixes = [" (%s)" % variant for variant, _ in VARIANTS] + [""]
        targets = [(name + suffix, base, "" if suffix else goal)
                   for name, base, goal in targets for suffix in suffixes]
        targets += [(name, "%s (%s)" % (name, variant), "")
                    for variant, _ in VARIANTS for name in (COMMAND_LINE, EDITOR)]
    targets = floors + targets
    rows = []
    for desktop, _ in DESKTOPS:
        for name, base, goal in targets:
            rows.append([desktop, "%s ÷ %s" % (name, base),
                         spread(paired(samples, desktop, name, base, "map")),
                         spread(paired(samples, desktop, name, base, "paint")), goal])
    table(["desktop", "paired ratio", "map: median [IQR] (min–max)",
           "first paint: median [IQR] (min–max)", "target"], rows)


def other_measures():
    env = DESKTOPS[0][1]

    def run_launch(entry):
        fields = watch(entry["cmd"], entry.get("title"), env=env)
        return float(fields["map_ms"]), int(fields["maxrss_kb"]) / 1024.0

    def write_carets(path, count):
        with open(path, "wb") as f:
            f.write(b"[Message1]\nType=2\nDelay=FALSE\nButtons=OK\nText=")
            f.write(b"^" * count)
            f.write(b"\n")

    big = []
    for count in CARETS:
        path = os.path.join(WORK, "carets-%d.cfg" % count)
        write_carets(path, count)
        big.append(("mivonel /c, Text of %.1f M carets" % (count / 1e6),
                    dict(cmd=[MIVONEL, "/c" + path], title=DIALOG_TITLE)))
    log("texts of many line breaks, %d repetitions" % BIG_REPEAT)
    big_texts = interleaved(big, BIG_REPEAT, run_launch)
    for count in CARETS:
        os.remove(os.path.join(WORK, "carets-%d.cfg" % count))

    def run_wait(entry):
        target = next_target(WAIT_SECONDS)
        remaining = target - time.time()
        cpu = (1.0, WAIT_SECONDS - 0.3)
        if entry not in ("busy", "sleep"):
            delayed = os.path.join(WORK, "delayed.cfg")
            write_config(delayed, hhmmss(target))
            fields = watch([entry, "/c" + delayed], DIALOG_TITLE, cpu=cpu, env=env)
            rss = int(fields["maxrss_kb"]) / 1024.0
        elif entry == "busy":
            fields = watch([BUSYWAIT, str(target)], none=True, cpu=cpu, env=env)
            rss = int(fields["maxrss_kb"]) / 1024.0
        else:
            shell = 'sleep %.3f; exec zenity --info --text "%s"' % (remaining, TEXT)
            fields = watch(["sh", "-c", shell], cpu=cpu, env=env)
            rss = None  # that of the shell, not of the program that shows the message
        late = float(fields["map_epoch_ms"]) - target * 1000.0
        return float(fields["cpu_rate"]), late, rss

    builds = [("mivonel /c, Time of day", MIVONEL)]
    builds += [("mivonel /c, Time of day (%s)" % variant, binary) for variant, binary in VARIANTS]
    waits = builds + [("busy-polling wait", "busy"), ("sleep; zenity --info", "sleep")]
    log("the wait (%d s), %d repetitions" % (WAIT_SECONDS, WAIT_REPEAT))
    waited = interleaved(waits, WAIT_REPEAT, run_wait)

    def run_late(binary):
        target = next_target(LATE_AHEAD)
        delayed = os.path.join(WORK, "late.cfg")
        write_config(delayed, hhmmss(target))
        fields = watch([binary, "/c" + delayed], DIALOG_TITLE, env=env)
        return float(fields["map_epoch_ms"]) - target * 1000.0

    log("lateness (%d s ahead), %d runs" % (LATE_AHEAD, LATE_REPEAT))
    late = interleaved(builds, LATE_REPEAT, run_late)

    rows = []

    def row(measure, program, values, fmt, rss=None):
        cells = [measure, program] + [fmt % v for v in
                                      (median(values), quantile(values, 0.95), min(values),
                                       max(values))]
        cells.append("%.1f" % median(rss) if rss else "")
        rows.append(cells)

    for name, _ in big:
        row("launch to dialog, ms", name, [s[0] for s in big_texts[name]], "%.1f",
            [s[1] for s in big_texts[name]])
    for name, _ in waits:
        rss = [s[2] for s in waited[name]]
        row("CPU s per wall s, %d s wait" % WAIT_SECONDS, name, [s[0] for s in waited[name]],
            "%.5f", rss=None if None in rss else rss)
    for name, _ in waits:
        row("ms late after the %d s wait" % WAIT_SECONDS, name, [s[1] for s in waited[name]],
            "%.1f")
    for name, _ in builds:
        row("lateness, ms (%d runs)" % LATE_REPEAT, name, late[name], "%.1f")
    table(["measure", "program", "median", "p95", "min", "max", "peak RSS MiB"], rows)


def thread_counters(pid):
    """Wake-ups (voluntary context switches: each a sleep that ended) and CPU ns, summed over the
    process's threads."""
    wakes = 0
    cpu_ns = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        wakes += int(line.split()[1])
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                cpu_ns += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return wakes, cpu_ns


def catches_sigterm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16) & (1 << 14) != 0
    return False


def wake_measures():
    """Every contender waits at once on each desktop, WAKE_SECONDS per repetition: the program for
    a 60-minute delay (and every other build named), sleep 3600, and an idle Qt program."""
    minutes = os.path.join(WORK, "sixty.cfg")
    write_config(minutes, "60")
    contenders = [("mivonel /c, 60 minutes", [MIVONEL, "/c" + minutes], True)]
    contenders += [("mivonel /c, 60 minutes (%s)" % variant, [binary, "/c" + minutes], True)
                   for variant, binary in VARIANTS]
    contenders += [("sleep 3600", ["sleep", "3600"], False),
                   ("idle Qt program: empty QWidget shown", [FLOOR_QT, "--at-once"], False)]
    samples = {(desktop, name): [] for desktop, _ in DESKTOPS for name, _, _ in contenders}
    log("wake-ups while waiting, %d repetitions of %d s" % (WAKE_REPEAT, WAKE_SECONDS))
    for rep in range(WAKE_REPEAT):
        running = []
        try:
            for desktop, env in DESKTOPS:
                for name, command, waits in contenders:
                    if CPUS:
                        command = ["taskset", "-c", CPUS] + command
                    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
                    running.append(((desktop, name), process, waits))
            deadline = time.time() + 20
            while any(waits and not catches_sigterm(p.pid) for _, p, waits in running):
                if time.time() > deadline:
                    raise RuntimeError("a program did not begin its wait")
                time.sleep(0.05)
            # Start-up's own threads and first events are over.
            time.sleep(2)
            before = {key: thread_counters(p.pid) for key, p, _ in running}
            start = time.monotonic()
            time.sleep(WAKE_SECONDS)
            elapsed = time.monotonic() - start
            for key, p, _ in running:
                wakes, cpu_ns = thread_counters(p.pid)
                samples[key].append(((wakes - before[key][0]) * 60.0 / elapsed,
                                     (cpu_ns - before[key][1]) / 1e9 / elapsed))
        finally:
            for _, p, _ in running:
                p.kill()
                p.wait()
        log("  repetition %d/%d" % (rep + 1, WAKE_REPEAT))
    rows = []
    for desktop, _ in DESKTOPS:
        for name, _, _ in contenders:
            wakes = [w for w, _ in samples[(desktop, name)]]
            cpu = [c for _, c in samples[(desktop, name)]]
            rows.append([desktop, name, "%.1f (%.1f–%.1f)" % (median(wakes), min(wakes), max(wakes)),
                         "%.6f (%.6f–%.6f)" % (median(cpu), min(cpu), max(cpu))])
    table(["desktop", "program", "wake-ups per minute: median (min–max)",
           "CPU s per wall s: median (min–max)"], rows)


def main():
    for tool in ("zenity", "yad", "kdialog", "xmessage", "xprop"):
        if shutil.which(tool) is None:
            raise RuntimeError("%s missing; run scripts/install-deps.sh --bench" % tool)
    if root_has_atspi_bus(DESKTOPS[1][1]):
        raise RuntimeError("the desktop without accessibility already has AT_SPI_BUS")
    launcher = start_accessibility_bus(DESKTOPS[0][1])
    config = os.path.join(WORK, "dialog.cfg")
    write_config(config)
    load_before = load_average()
    try:
        if not ONLY_WAKE:
            names, samples = launch_measures(config)
        load_after = load_average()
        print("Mivonel start-up, %s, %s, %d cores, load average %s before and %s after, "
              "%d repetitions, %s, every program under LC_ALL=%s" %
              (datetime.date.today().isoformat(), platform.machine(), os.cpu_count(),
               load_before, load_after, REPEAT,
               "pinned to CPUs %s" % CPUS if CPUS else "not pinned", LOCALE))
        print()
        if not ONLY_WAKE:
            print_launch(names, samples)
        if not ONLY_LAUNCH:
            wake_measures()
        if not ONLY_LAUNCH and not ONLY_WAKE:
            other_measures()
    finally:
        launcher.terminate()
        launcher.wait()


if __name__ == "__main__":
    main()
