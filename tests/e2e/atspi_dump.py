"""Prints the accessible tree of one process's windows as AT-SPI shows it, one line per object:
depth, role, name, and with --description the description (line breaks written as a backslash and
n). With --press NAME, afterwards runs the first action of the push button of that name (or of the
control of that --role, such as "check box"). Waits up to --timeout seconds for a window named
--window to appear in the tree."""

import argparse
import sys
import time

import pyatspi


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def walk(obj, depth=0):
    yield depth, obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--press")
    parser.add_argument("--role", default="push button")
    parser.add_argument("--timeout", type=float, default=15)
    parser.add_argument("--description", action="store_true")
    args = parser.parse_args()

    end = time.monotonic() + args.timeout
    window = None
    while time.monotonic() < end:
        app = find_app(args.pid)
        if app is not None:
            window = next((w for w in app if w is not None and w.name == args.window), None)
            if window is not None:
                break
        time.sleep(0.1)
    if window is None:
        print("no window %r of process %d in the AT-SPI tree" % (args.window, args.pid),
              file=sys.stderr)
        app = find_app(args.pid)
        if app is not None:
            for depth, obj in walk(app):
                print("%s%s|%s" % ("  " * depth, obj.getRoleName(), obj.name), file=sys.stderr)
        return 1

    for depth, obj in walk(window):
        line = "%d|%s|%s" % (depth, obj.getRoleName(), obj.name.replace("\n", "\\n"))
        if args.description:
            line += "|" + obj.description.replace("\n", "\\n")
        print(line)

    if args.press:
        for _, obj in walk(window):
            if obj.getRoleName() == args.role and obj.name == args.press:
                obj.queryAction().doAction(0)
                return 0
        print("no %s %r" % (args.role, args.press), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
