#!/usr/bin/env bash
# Both modes under Wayland, in weston's headless compositor, read and driven through AT-SPI: the
# command line's message with its title, text and buttons; a delayed message when it is due; the
# editor's OK delivering; every dialog transient for the window it belongs to; the exit status.
# Exit 77 (skipped) with the reason only where weston cannot start, and not where CI is set.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || cannot_run "weston is not installed (Debian package weston)"

export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=mivonel-e2e-$$
# No fading in: what is on the screen is there at once.
printf '[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n' >"$WORK/weston.ini"
weston_args=(--backend=headless-backend.so --socket="$socket" --width=1280 --height=1024
             --idle-time=0 --config="$WORK/weston.ini")
# Only a renderer that keeps pixels can be photographed, and only a debugging weston lets any
# client take the photograph.
[ -n "${MIVONEL_E2E_SHOTS:-}" ] && weston_args+=(--use-pixman --debug)
weston "${weston_args[@]}" >"$WORK/weston.log" 2>&1 &
pids+=($!)
weston_pid=$!
end=$(($(date +%s) + 10))
until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
  kill -0 "$weston_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ] ||
    cannot_run "weston did not start: $(tail -n 3 "$WORK/weston.log" | tr '\n' ' ')"
  sleep 0.05
done
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DISPLAY QT_SCALE_FACTOR
# Under the sanitizers: what Mesa's EGL keeps until exit is only told apart by its whole stack.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
# pyatspi is Debian's own module, for Debian's own interpreter.
reader() { env -u PYTHONPATH -u PYTHONHOME /usr/bin/python3 "$(dirname "$0")/atspi_dump.py" "$@"; }

shot() {
  [ -n "${MIVONEL_E2E_SHOTS:-}" ] || return 0
  (cd "$WORK" && timeout 10 weston-screenshooter >/dev/null 2>&1) || return 0
  local newest
  newest=$(ls -t "$WORK"/wayland-screenshot-*.png 2>/dev/null | head -n1)
  [ -n "$newest" ] && mv "$newest" "$SHOTS/$1.png"
}

# 1. The command line's message at once.
printf '[Message1]\nText=Hello &wayland\nType=1\nDelay=FALSE\nButtons=YESNO\n' >"$WORK/hello.cfg"
start_app "/c$WORK/hello.cfg"
if tree=$(reader --pid "$APP_PID" --window Warning 2>"$WORK/reader.err"); then
  pass "the message Warning is on the screen"
  shot wayland-cmdline-warning
  grep -qE '^0\|alert\|Warning$' <<<"$tree" && pass "an alert titled Warning" ||
    fail "the window is no alert named Warning: $(head -n1 <<<"$tree")"
  texts=$(grep -E '^[0-9]+\|label\|' <<<"$tree" | cut -d'|' -f3-)
  [ "$texts" = "Hello wayland" ] && pass "its text, as displayed" || fail "texts: $texts"
  buttons=$(grep -E '^[0-9]+\|push button\|' <<<"$tree" | cut -d'|' -f3- | tr '\n' ' ')
  [ "$buttons" = "Yes No " ] && pass "buttons Yes and No" || fail "buttons: $buttons"
  reader --pid "$APP_PID" --window Warning --press No >/dev/null 2>>"$WORK/reader.err" ||
    fail "pressing No: $(cat "$WORK/reader.err")"
  expect_exit 0 "No ends the program"
else
  fail "no message: $(cat "$WORK/reader.err")"
fi

# 2. A message at a time of day a few seconds ahead: nothing before it, the message after it.
target_epoch=$(($(date +%s) + 4))
target=$(LC_ALL=C date -d "@$target_epoch" +%H:%M:%S)
printf '[Message1]\nText=on time\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$target" >"$WORK/at.cfg"
LC_ALL=C.UTF-8 start_app "/c$WORK/at.cfg"
early=0
while [ "$(date +%s)" -lt $((target_epoch - 1)) ]; do
  if reader --pid "$APP_PID" --window Information --timeout 0.2 >/dev/null 2>&1; then
    early=1
    break
  fi
done
[ "$early" = 0 ] && pass "nothing before its time" || fail "the message came before its time"
if reader --pid "$APP_PID" --window Information --timeout 8 --press OK >/dev/null 2>"$WORK/reader.err"; then
  [ "$(date +%s%N)" -ge $((target_epoch * 1000000000)) ] && pass "the message comes when due" ||
    fail "the message came early"
  expect_exit 0 "OK ends the delayed run"
else
  fail "the delayed message never came: $(cat "$WORK/reader.err")"
fi

# 3. The program's own error: the error dialog, then status 1.
start_app "/c$WORK/none.cfg"
if reader --pid "$APP_PID" --window Error --press OK >/dev/null 2>"$WORK/reader.err"; then
  expect_exit 1 "a missing file: the error dialog, then the end"
else
  fail "missing file: no error dialog: $(cat "$WORK/reader.err")"
fi

# 4. The editor: Preview and About belong to it; OK delivers the message, which belongs to no
# window (the editor is gone by then), and the program ends.
editor="Mivonel v1.03"
WAYLAND_DEBUG=client start_app
# Presses the control named $2 (a push button, or of role $3) in the window titled $1.
press() {
  reader --pid "$APP_PID" --window "$1" --press "$2" ${3:+--role "$3"} >/dev/null 2>>"$WORK/reader.err"
}
if press "$editor" OK "check box"; then
  pass "the editor is on the screen"
  shot wayland-editor
  press "$editor" Preview && press Error OK && pass "Preview shows the message; OK closes it" ||
    fail "Preview: $(cat "$WORK/reader.err")"
  press "$editor" About && reader --pid "$APP_PID" --window "About Mivonel" >/dev/null 2>&1 &&
    shot wayland-about && press "About Mivonel" OK && pass "About opens and OK closes it" ||
    fail "About: $(cat "$WORK/reader.err")"
  press "$editor" OK && press Error OK && pass "the editor's OK delivers the message" ||
    fail "OK: $(cat "$WORK/reader.err")"
  expect_exit 0 "the program ends"
  # Each top-level surface the program made, in order: its title, and the title of its parent.
  owners=$(/usr/bin/python3 - "$APP_ERR" <<'PY'
import re, sys
surfaces, order = {}, []
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"-> xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
    if m:
        surfaces[m.group(1)] = s = {"title": "", "parent": None}
        order.append(s)
        continue
    m = re.search(r"-> xdg_toplevel@(\d+)\.set_title\(\"(.*)\"\)", line)
    if m and m.group(1) in surfaces:
        surfaces[m.group(1)]["title"] = m.group(2)
        continue
    m = re.search(r"-> xdg_toplevel@(\d+)\.set_parent\((?:xdg_toplevel@(\d+)|nil)\)", line)
    if m and m.group(1) in surfaces:
        surfaces[m.group(1)]["parent"] = surfaces.get(m.group(2)) if m.group(2) else None
for s in order:
    print("%s <- %s" % (s["title"], s["parent"]["title"] if s["parent"] else "none"))
PY
)
  expected=$(printf '%s\n' "$editor <- none" "Error <- $editor" "About Mivonel <- $editor" \
                            "Error <- none")
  [ "$owners" = "$expected" ] && pass "Preview and About are transient for the editor" ||
    fail "owners of the surfaces: $(tr '\n' ';' <<<"$owners")"
else
  fail "no editor: $(cat "$WORK/reader.err")"
fi

finish
