#!/usr/bin/env python3
"""Mivonel — what two builds put on the screen, compared: started by bench/look.

For each case both builds are started in turn on the same X server, which carries an
accessibility bus; once the window is mapped and has stopped drawing, the check takes its pixels
(xwd), its place and size (xwininfo), its properties (xprop), the cursor shown over it and its
accessible tree (AT-SPI), and reports every difference. Window ids, process ids and user times
differ from run to run by nature and are left out.
"""
import difflib
import hashlib
import os
import re
import struct
import subprocess
import sys
import time

BUILD = sys.argv[1]
WORK = sys.argv[2]
BEFORE = sys.argv[3]
AFTER = sys.argv[4]
PICTURES = sys.argv[5]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CURSORAT = os.path.join(BUILD, "bench", "cursorat")
ATSPI_DUMP = os.path.join(ROOT, "tests", "e2e", "atspi_dump.py")
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def config(name, lines):
    path = os.path.join(WORK, name + ".cfg")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\r\n".join(["[Message1]"] + lines) + "\r\n")
    return path


CASES = [
    ("information, OK", ["Text=Backup finished", "Type=2", "Delay=FALSE", "Buttons=OK"],
     "Information"),
    ("warning, three lines, Yes No Cancel",
     ["Text=Disk almost full^Free some space &now^or press Cancel", "Type=1", "Delay=FALSE",
      "Buttons=YESNOCANCEL"], "Warning"),
    ("error, no buttons", ["Text=It failed", "Type=0", "Delay=FALSE", "Buttons="], "Error"),
    ("confirmation, all nine buttons", ["Text=Go on?", "Type=3", "Delay=FALSE", "Buttons=ALL"],
     "Confirm"),
]


def wait_window(title, pid, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                "--name", "^%s$" % re.escape(title)],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    raise RuntimeError("no window %r of process %d" % (title, pid))


def xwd_pixels(window):
    """The window's image: its size and its pixel rows, without the header's names and places."""
    data = subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True,
                          check=True).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, ncolors = fields[0], fields[19]
    width, height, bytes_per_line = fields[4], fields[5], fields[12]
    start = header_size + 12 * ncolors
    return (width, height, bytes_per_line, fields[11]), data[start:start + bytes_per_line * height]


def settled_pixels(window):
    """Takes pictures until two in a row agree: the first paint may still be on its way."""
    last = None
    for _ in range(50):
        shot = xwd_pixels(window)
        if shot == last:
            return shot
        last = shot
        time.sleep(0.1)
    raise RuntimeError("window %s does not stop drawing" % window)


def properties(window):
    text = subprocess.run(["xprop", "-id", window], capture_output=True, text=True,
                          check=True).stdout
    kept = []
    for line in text.splitlines():
        if re.match(r"^(_NET_WM_PID|_NET_WM_USER_TIME)\b", line):
            continue
        line = re.sub(r"window id # 0x[0-9a-f]+", "window id # ID", line)
        kept.append(re.sub(r"^(_NET_WM_SYNC_REQUEST_COUNTER\(CARDINAL\) = )\d+", r"\1ID", line))
    return "\n".join(kept)


def geometry(window):
    text = "".join(subprocess.run(["xwininfo", "-id", window] + extra, capture_output=True,
                                  text=True, check=True).stdout for extra in ([], ["-children"]))
    kept = []
    for line in text.splitlines():
        line = re.sub(r"0x[0-9a-f]+", "0xID", line.strip())
        if line.startswith("xwininfo:") or not line:
            continue
        kept.append(line)
    return "\n".join(kept)


def accessible_tree(title, pid):
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    done = subprocess.run(["/usr/bin/python3", ATSPI_DUMP, "--pid", str(pid), "--window", title],
                          capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise RuntimeError("AT-SPI: " + done.stderr.strip())
    return done.stdout.strip()


def capture(label, binary, args, title, extra_env=None):
    env = dict(os.environ)
    # Qt serves its tree only to a screen reader that has said it listens; there is none here.
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env.update(extra_env or {})
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    program = subprocess.Popen([binary] + args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        window = wait_window(title, program.pid)
        (size, pixels) = settled_pixels(window)
        seen = {
            "geometry": geometry(window),
            "properties": properties(window),
            "cursor": subprocess.run([CURSORAT, window], capture_output=True, text=True,
                                     check=True).stdout.strip(),
            "accessible tree": accessible_tree(title, program.pid),
        }
        # The pointer now rests on the window; a hover may have redrawn a button.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        time.sleep(0.2)
        seen["pixels"] = (size, hashlib.sha256(settled_pixels(window)[1]).hexdigest())
        seen["first pixels"] = (size, hashlib.sha256(pixels).hexdigest())
        with open(os.path.join(PICTURES, label + ".xwd"), "wb") as f:
            f.write(subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True,
                                   check=True).stdout)
        return seen
    finally:
        program.terminate()
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def main():
    cases = [(name, ["/c" + config("case%d" % i, lines)], title, None)
             for i, (name, lines, title) in enumerate(CASES)]
    cases.append(("error box of a missing file", ["/c" + os.path.join(WORK, "none.cfg")],
                  "Error", None))
    if os.path.exists(FAKETIME):
        # The time picker shows the time of day: both builds see the same one.
        cases.append(("editor window", [], "Mivonel v1.03",
                      {"LD_PRELOAD": FAKETIME, "FAKETIME": "@2026-03-14 15:09:26",
                       "DONT_FAKE_MONOTONIC": "1"}))
    else:
        print("faketime missing: the editor window is not compared", file=sys.stderr)

    differences = 0
    for i, (name, args, title, extra) in enumerate(cases):
        before = capture("case%d-before" % i, BEFORE, args, title, extra)
        after = capture("case%d-after" % i, AFTER, args, title, extra)
        changed = [key for key in before if before[key] != after[key]]
        if not changed:
            print("same: %s (%dx%d)" % (name, before["pixels"][0][0], before["pixels"][0][1]))
            continue
        differences += 1
        print("DIFFERENT: %s: %s" % (name, ", ".join(changed)))
        for key in changed:
            print("  %s:" % key)
            for line in difflib.unified_diff(str(before[key]).splitlines(),
                                             str(after[key]).splitlines(), "before", "after",
                                             lineterm="", n=1):
                print("    " + line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
