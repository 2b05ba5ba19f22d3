"""Listens to AT-SPI as a screen reader does and prints the events that announce a window, one line
each: type|process id|role|name|description (line breaks written as a backslash and n). Prints
"ready" once it listens; ends when a window named --window has been activated, or after --timeout
seconds."""

import argparse
import sys

import pyatspi
from gi.repository import GLib


def flat(text):
    return (text or "").replace("\n", "\\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True)
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()
    seen = {"activated": False}

    def on_event(event):
        try:
            source = event.source
            app = source.getApplication()
            pid = app.get_process_id() if app is not None else -1
            print("%s|%d|%s|%s|%s" % (event.type, pid, source.getRoleName(), flat(source.name),
                                      flat(source.description)), flush=True)
            if event.type == "window:activate" and source.name == args.window:
                seen["activated"] = True
                # The focus event that follows is part of what is announced.
                GLib.timeout_add(500, pyatspi.Registry.stop)
        except Exception as error:  # a window gone before it could be asked
            print("%s|error|%s" % (event.type, error), flush=True)

    pyatspi.Registry.registerEventListener(on_event, "window:activate", "focus:")
    GLib.timeout_add(int(args.timeout * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()
    return 0 if seen["activated"] else 1


if __name__ == "__main__":
    sys.exit(main())
