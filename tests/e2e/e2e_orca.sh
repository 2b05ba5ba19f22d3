#!/usr/bin/env bash
# What Orca speaks of the message as it appears: the alert's title, its text once, then the
# focused button. Orca runs with speech-dispatcher's dummy output, which plays nothing; every
# utterance is read from Orca's debug log, written to a pseudo-terminal as Orca flushes it only at
# its end otherwise. Orca in a PID namespace of its own, as it quits where it finds another Orca of
# the same user. Exit 77 (skipped) with the reason where Orca cannot run, and not where CI is set.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    MIVONEL_E2E_PRIVATE_BUS=1 exec unshare --pid --fork --mount-proc \
      dbus-run-session -- bash "$0" "$@"
  fi
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
command -v orca >/dev/null || cannot_run "orca is not installed (Debian package orca)"
[ -x /usr/lib/speech-dispatcher-modules/sd_dummy ] ||
  cannot_run "speech-dispatcher's dummy output is not installed (Debian package speech-dispatcher)"
[ "$$" -lt 100 ] || [ "$(id -u)" -ne 0 ] || cannot_run "no PID namespace of its own for Orca"

start_display
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$WORK/orca-prefs"
printf 'AddModule "dummy" "sd_dummy" "dummy.conf"\nDefaultModule dummy\n' \
  >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
# Orca follows the desktop's accessibility switch.
gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null || true

# A pseudo-terminal in raw mode as the debug file; what is written to it is copied to the log.
coproc PTY {
  exec /usr/bin/python3 -c '
import os, pty, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)
out = open(sys.argv[1], "wb", buffering=0)
while True:
    try:
        data = os.read(master, 65536)
    except OSError:
        break
    if not data:
        break
    out.write(data)
' "$WORK/orca.log"
}
pids+=("$PTY_PID")
read -r debug_tty <&"${PTY[0]}"
orca -u "$WORK/orca-prefs" --debug-file "$debug_tty" >"$WORK/orca.out" 2>&1 &
pids+=($!)
# Each utterance so far on a line, a line break in one written as a backslash and n.
spoken() {
  /usr/bin/python3 -c '
import re, sys
log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
utterance = r"^[0-9:.]+ - SPEECH OUTPUT: \x27((?:(?!SPEECH OUTPUT).)*?)\x27 ?\{\x27established"
for said in re.findall(utterance, log, re.S | re.M):
    print(re.sub(r"\n +", r"\\n", said))
' "$WORK/orca.log"
}
for _ in $(seq 300); do
  spoken | grep -q 'Screen reader on' && break
  sleep 0.05
done
spoken | grep -q 'Screen reader on' || cannot_run "Orca did not start: $(tail -c 300 "$WORK/orca.out")"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Under the sanitizers: Qt's AT-SPI bridge keeps a copy of each key event until a screen reader
# listening for keys (Orca is) answers, and one still unanswered as the program ends is left
# behind. Leaks are looked for on the same paths without a key listener (e2e_atspi).
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0
# $1 describes, $2 is the config's Text, $3 what Orca must speak of the text (once).
check_spoken() {
  local before id heard
  printf '[Message1]\nText=%s\nType=2\nDelay=FALSE\nButtons=YESNO\n' "$2" >"$WORK/m.cfg"
  before=$(spoken | wc -l)
  start_app "/c$WORK/m.cfg"
  if ! id=$(wait_window Information 10); then
    fail "$1: no message"
    return
  fi
  for _ in $(seq 100); do
    spoken | tail -n +"$((before + 1))" | grep -q 'push button' && break
    sleep 0.05
  done
  sleep 0.3
  # From the announcement to the focused button (keys echoed before it are not the message's).
  heard=$(spoken | tail -n +"$((before + 1))" | sed -n '/^alert /,/push button\.$/p')
  expected=$(printf '%s\n' "alert Information." "$3" "Yes push button.")
  [ "$heard" = "$expected" ] && pass "$1: spoken once: $(tr '\n' ' ' <<<"$heard")" ||
    fail "$1: spoken: $(tr '\n' '|' <<<"$heard")"
  expect_exit 0 "$1: Return answers it" message_key_to "$id" Return
  [ "$EXIT_STATUS" = 0 ] || echo "stderr: $(head -c 3000 "$APP_ERR")" >&2
}
check_spoken "one line" "Hello" "Hello."
check_spoken "two lines" "Hello reader^see you" 'Hello reader\nsee you.'

finish
