#!/usr/bin/env python3
"""Mivonel — drives mapwatch over every contender and prints one Markdown table.

Started by bench/run inside Xvfb and a private session bus; see README.md, "Benchmarks".
Contenders of one measure run interleaved: each repetition runs every one of them once, the
order rotating, so a slow phase of the machine hits all of them alike.
"""
import datetime
import math
import os
import platform
import subprocess
import sys
import time

BUILD = sys.argv[1]
WORK = sys.argv[2]
MAPWATCH = os.path.join(BUILD, "bench", "mapwatch")
MIVONEL = os.path.join(BUILD, "src", "app", "mivonel")
MINIMAL_QT = os.path.join(BUILD, "bench", "minimal_qt")
BUSYWAIT = os.path.join(BUILD, "bench", "busywait")

REPEAT = int(os.environ.get("REPEAT", "30"))
WAIT_REPEAT = int(os.environ.get("WAIT_REPEAT", "3"))
WAIT_SECONDS = int(os.environ.get("WAIT_SECONDS", "5"))
LATE_REPEAT = int(os.environ.get("LATE_REPEAT", "10"))
LATE_AHEAD = int(os.environ.get("LATE_AHEAD", "3"))
BIG_REPEAT = int(os.environ.get("BIG_REPEAT", "3"))
CARETS = (800000, 4000000, 20000000)

TEXT = "Backup finished"
EDITOR_TITLE = "Mivonel v1.03"
DIALOG_TITLE = "Information"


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


# Without a session bus there is no accessibility bus either, and Qt's accessibility bridge has
# nothing to connect to; its presence costs the programs differently.
NO_BUS = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
NO_BUS["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/mivonel-bench-no-bus"


def watch(command, title=None, none=False, cpu=None, timeout=30, env=None):
    args = [MAPWATCH, "--timeout", str(timeout)]
    if title:
        args += ["--title", title]
    if none:
        args.append("--none")
    if cpu:
        args += ["--cpu", "%.3f:%.3f" % cpu]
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


def percentile(values, p):
    ordered = sorted(values)
    index = min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))
    return ordered[index]


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def next_target(ahead):
    """A whole second on the system clock at least `ahead` and under `ahead`+1 seconds away."""
    return math.floor(time.time()) + ahead + 1


def hhmmss(epoch_seconds):
    return time.strftime("%H:%M:%S", time.localtime(epoch_seconds))


def main():
    config = os.path.join(WORK, "dialog.cfg")
    write_config(config)

    launch = [
        ("mivonel /c", dict(cmd=[MIVONEL, "/c" + config], title=DIALOG_TITLE)),
        ("minimal Qt", dict(cmd=[MINIMAL_QT, TEXT])),
        ("zenity --info", dict(cmd=["zenity", "--info", "--text", TEXT])),
        ("xmessage", dict(cmd=["xmessage", TEXT], title="xmessage")),
        ("yad --text", dict(cmd=["yad", "--text", TEXT])),
        ("mivonel (editor)", dict(cmd=[MIVONEL], title=EDITOR_TITLE)),
        ("mivonel /c, no accessibility bus",
         dict(cmd=[MIVONEL, "/c" + config], title=DIALOG_TITLE, env=NO_BUS)),
        ("minimal Qt, no accessibility bus", dict(cmd=[MINIMAL_QT, TEXT], env=NO_BUS)),
    ]

    def run_launch(entry):
        fields = watch(entry["cmd"], entry.get("title"), env=entry.get("env"))
        return float(fields["map_ms"]), int(fields["maxrss_kb"]) / 1024.0

    log("warming up (font caches, accessibility bus, page cache)")
    for _, entry in launch:
        run_launch(entry)
    log("launch to window, %d repetitions" % REPEAT)
    launched = interleaved(launch, REPEAT, run_launch)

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
    big_texts = interleaved(big, BIG_REPEAT, lambda entry: run_launch(entry))
    for count in CARETS:
        os.remove(os.path.join(WORK, "carets-%d.cfg" % count))

    def run_wait(entry):
        target = next_target(WAIT_SECONDS)
        remaining = target - time.time()
        cpu = (1.0, WAIT_SECONDS - 0.3)
        if entry == "mivonel":
            delayed = os.path.join(WORK, "delayed.cfg")
            write_config(delayed, hhmmss(target))
            fields = watch([MIVONEL, "/c" + delayed], DIALOG_TITLE, cpu=cpu)
            rss = int(fields["maxrss_kb"]) / 1024.0
        elif entry == "busy":
            fields = watch([BUSYWAIT, str(target)], none=True, cpu=cpu)
            rss = int(fields["maxrss_kb"]) / 1024.0
        else:
            shell = 'sleep %.3f; exec zenity --info --text "%s"' % (remaining, TEXT)
            fields = watch(["sh", "-c", shell], cpu=cpu)
            rss = None  # that of the shell, not of the program that shows the message
        late = float(fields["map_epoch_ms"]) - target * 1000.0
        return float(fields["cpu_rate"]), late, rss

    waits = [("mivonel /c, Time of day", "mivonel"), ("busy-polling wait", "busy"),
             ("sleep; zenity --info", "sleep")]
    log("the wait (%d s), %d repetitions" % (WAIT_SECONDS, WAIT_REPEAT))
    waited = interleaved(waits, WAIT_REPEAT, run_wait)

    def run_late(_):
        target = next_target(LATE_AHEAD)
        delayed = os.path.join(WORK, "late.cfg")
        write_config(delayed, hhmmss(target))
        fields = watch([MIVONEL, "/c" + delayed], DIALOG_TITLE)
        return float(fields["map_epoch_ms"]) - target * 1000.0

    log("lateness (%d s ahead), %d runs" % (LATE_AHEAD, LATE_REPEAT))
    late = interleaved([("mivonel /c, Time of day", None)], LATE_REPEAT, run_late)

    base_ms = median([s[0] for s in launched["minimal Qt"]])
    base_rss = median([s[1] for s in launched["minimal Qt"]])
    no_bus = "minimal Qt, no accessibility bus"
    no_bus_ms = median([s[0] for s in launched[no_bus]])
    no_bus_rss = median([s[1] for s in launched[no_bus]])
    rows = []

    def row(measure, program, values, fmt, ratio_to=None, rss=None, rss_base=None):
        med = median(values)
        cells = [measure, program] + [fmt % v for v in
                                      (med, percentile(values, 0.95), min(values), max(values))]
        cells.append("%.2f×" % (med / ratio_to) if ratio_to else "")
        if rss:
            rss_med = median(rss)
            cells += ["%.1f" % rss_med, "%.2f×" % (rss_med / (rss_base or base_rss))]
        else:
            cells += ["", ""]
        rows.append(cells)

    for name, _ in launch:
        measure = "launch to editor, ms" if name == "mivonel (editor)" else "launch to dialog, ms"
        # The programs without the bus are compared with the minimal Qt program without it.
        alone = name.endswith("no accessibility bus")
        row(measure, name, [s[0] for s in launched[name]], "%.1f",
            no_bus_ms if alone else base_ms, [s[1] for s in launched[name]],
            no_bus_rss if alone else None)
    for name, _ in big:
        row("launch to dialog, ms", name, [s[0] for s in big_texts[name]], "%.1f", None,
            [s[1] for s in big_texts[name]])
    for name, _ in waits:
        rss = [s[2] for s in waited[name]]
        row("CPU s per wall s, %d s wait" % WAIT_SECONDS, name, [s[0] for s in waited[name]],
            "%.5f", rss=None if None in rss else rss)
    for name, _ in waits:
        row("ms late after the %d s wait" % WAIT_SECONDS, name, [s[1] for s in waited[name]],
            "%.1f")
    row("lateness, ms (%d runs)" % LATE_REPEAT, "mivonel /c, Time of day",
        late["mivonel /c, Time of day"], "%.1f")

    header = ["measure", "program", "median", "p95", "min", "max", "× minimal Qt",
              "peak RSS MiB", "RSS × minimal Qt"]  # without the bus: × minimal Qt without it
    print("Mivonel benchmarks, %s, %s, %d cores, %d launch repetitions, %d waits, %d lateness runs"
          % (datetime.date.today().isoformat(), platform.machine(), os.cpu_count(), REPEAT,
             WAIT_REPEAT, LATE_REPEAT))
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join(" --- " for _ in header) + "|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
