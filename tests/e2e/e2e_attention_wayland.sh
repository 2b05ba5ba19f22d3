#!/usr/bin/env bash
# A message that comes unasked under Wayland, where no window can keep itself above the others:
# once the user's window has the keyboard again and covers it, it asks for attention. Read in
# KWin (a KWin script reports what KWin holds of each window), in sway (its tree's urgent) and in
# mutter (its log). In sway also the key guard when the compositor hands the keyboard back, typed
# with wtype. Exit 77 (skipped) with the reason where no compositor can start, and not where
# CI is set.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

skipped=()
compositor_missing() {
  if [ -n "${CI:-}" ]; then
    fail "$*"
  else
    echo "SKIP: $*"
    skipped+=("$*")
  fi
}

unset DISPLAY QT_SCALE_FACTOR
export QT_QPA_PLATFORM=wayland
printf '[Message1]\nText=Due under Wayland\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/due.cfg"
# Under the sanitizers: what Mesa's EGL keeps until exit is only told apart by its whole stack.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0

# --- KWin.
kwin_test() {
  command -v kwin_wayland >/dev/null || { compositor_missing "kwin_wayland is not installed (Debian package kwin-wayland)"; return; }
  # The installed binary carries a file capability that an unprivileged exec may be refused; a
  # copy has none.
  cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
  mkdir -p -m 700 "$WORK/kwin-runtime"
  mkdir -p "$WORK/kwin-home"
  local socket=mivonel-kwin-$$ kwin_pid end
  XDG_RUNTIME_DIR=$WORK/kwin-runtime HOME=$WORK/kwin-home \
    "$WORK/kwin_wayland" --virtual --socket "$socket" --width 1280 --height 1024 \
    >"$WORK/kwin.log" 2>&1 &
  kwin_pid=$!
  pids+=("$kwin_pid")
  end=$(($(date +%s) + 15))
  until [ -S "$WORK/kwin-runtime/$socket" ]; do
    kill -0 "$kwin_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ] ||
      { compositor_missing "KWin did not start: $(tail -n 3 "$WORK/kwin.log" | tr '\n' ' ')"; return; }
    sleep 0.05
  done
  # Scripts are loaded over the session bus, on which KWin appears after its socket.
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null | grep -q true; do
    kill -0 "$kwin_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ] ||
      { compositor_missing "KWin took no name on the bus: $(tail -n 3 "$WORK/kwin.log" | tr '\n' ' ')"; return; }
    sleep 0.05
  done
  # Runs the KWin script body $1 and prints the lines it printed with print().
  kwin_script() {
    # Called in command substitutions: a count would not outlive the call.
    local tag="mivonel-$(date +%s%N)" id
    local file="$WORK/$tag.js"
    printf 'function out(s) { print("%s " + s); }\n%s\nout("end");\n' "$tag" "$1" >"$file"
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
           org.kde.kwin.Scripting.loadScript "string:$file" "string:$tag" | awk '/int32/ {print $2}') || true
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" \
      org.kde.kwin.Script.run >/dev/null || true
    end=$(($(date +%s) + 5))
    until grep -q "$tag end" "$WORK/kwin.log"; do
      [ "$(date +%s)" -lt "$end" ] || break
      sleep 0.05
    done
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" \
      org.kde.kwin.Script.stop >/dev/null 2>&1 || true
    sed -n "s/^.*$tag \(.*\)\$/\1/p" "$WORK/kwin.log" | grep -v '^end$' || true
  }
  # One line per window: its caption, active, demands attention, keep above, stacking position.
  windows='var c = workspace.clientList();
for (var i = 0; i < c.length; ++i)
  out(c[i].caption + "|" + (c[i] === workspace.activeClient) + "|" + c[i].demandsAttention +
      "|" + c[i].keepAbove + "|" + c[i].stackingOrder);'
  # Activates the window titled $1, as a user's click or Alt+Tab would.
  activate_kwin() {
    kwin_script "var c = workspace.clientList();
for (var i = 0; i < c.length; ++i) if (c[i].caption == \"$1\") workspace.activeClient = c[i];" >/dev/null
  }
  # Waits up to 10 s for the state line of the window titled $1 to match $2.
  wait_state() {
    local line end=$(($(date +%s) + 10))
    while :; do
      line=$(kwin_script "$windows" | grep "^$1|" || true)
      [[ "$line" =~ $2 ]] && { echo "$line"; return 0; }
      [ "$(date +%s)" -lt "$end" ] || { echo "$line"; return 1; }
      sleep 0.2
    done
  }

  WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$WORK/kwin-runtime weston-terminal >/dev/null 2>&1 &
  pids+=($!)
  wait_state "Wayland Terminal" '\|true\|' >/dev/null ||
    { fail "KWin: the user's window never came"; return; }
  WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$WORK/kwin-runtime start_app "/c$WORK/due.cfg"
  local state
  if ! state=$(wait_state Information '\|true\|'); then
    fail "KWin: no active message: $state; stderr: $(head -c 300 "$APP_ERR")"
    kill "$APP_PID" 2>/dev/null || true
    return
  fi
  [[ "$state" =~ ^Information\|true\|false\| ]] && pass "KWin: the message appears active, asking nothing" ||
    fail "KWin: as it appeared: $state"
  activate_kwin "Wayland Terminal"
  if state=$(wait_state Information '^Information\|false\|true\|'); then
    pass "KWin: covered by the user's window, it demands attention"
  else
    fail "KWin: covered, no attention asked: $state"
  fi
  local message_at terminal_at
  message_at=$(cut -d'|' -f5 <<<"$state")
  terminal_at=$(kwin_script "$windows" | grep '^Wayland Terminal|' | cut -d'|' -f5)
  [ -n "$message_at" ] && [ -n "$terminal_at" ] && [ "$message_at" -lt "$terminal_at" ] &&
    pass "KWin: it lies below the window activated again (no client keeps itself above)" ||
    fail "KWin: stacking: message $message_at, terminal $terminal_at"
  activate_kwin Information
  state=$(wait_state Information '^Information\|true\|false\|') &&
    pass "KWin: activated again, it asks no more" || fail "KWin: activated: $state"
  expect_exit 0 "KWin: the close box ends the program" \
    kwin_script "var c = workspace.clientList();
for (var i = 0; i < c.length; ++i) if (c[i].caption == \"Information\") c[i].closeWindow();"
}

# --- sway, which refuses to run as root: run as nobody where the suite is root.
sway_test() {
  command -v sway >/dev/null || { compositor_missing "sway is not installed (Debian package sway)"; return; }
  local as=() dir="$WORK/sway"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    as=(runuser -u nobody --)
    chmod 755 "$WORK"
    chown nobody "$dir"
  fi
  chmod 700 "$dir"
  cp "$MIVONEL" "$dir/mivonel"
  cp "$WORK/due.cfg" "$dir/due.cfg"
  [ "$(id -u)" -eq 0 ] && chown nobody "$dir/mivonel" "$dir/due.cfg"
  local swaylines
  swaylines=$("${as[@]}" env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 QT_QPA_PLATFORM=wayland \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
    timeout 60 bash -c '
    cd "$HOME"
    : >config
    sway -c config >sway.log 2>&1 &
    sway_pid=$!
    for _ in $(seq 200); do
      ipc=$(ls sway-ipc.* 2>/dev/null | head -n1)
      display=$(ls wayland-* 2>/dev/null | grep -v lock | head -n1)
      [ -n "$ipc" ] && [ -n "$display" ] && break
      kill -0 $sway_pid 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$ipc" ] && [ -n "$display" ] || { echo "cannot: $(tail -n 3 sway.log | tr "\n" " ")"; exit 0; }
    export SWAYSOCK=$HOME/$ipc WAYLAND_DISPLAY=$display
    # The window of the program given, with its focus and urgency.
    state() {
      swaymsg -t get_tree | /usr/bin/python3 -c "
import json, sys
def walk(n):
    if n.get(\"pid\") and n.get(\"name\") == sys.argv[1]:
        print(\"focused=%s urgent=%s\" % (n[\"focused\"], n[\"urgent\"]))
    for k in n.get(\"nodes\", []) + n.get(\"floating_nodes\", []): walk(k)
walk(json.load(sys.stdin))" "$1"
    }
    wait_state() {
      for _ in $(seq 100); do
        s=$(state "$1"); [ "$s" = "$2" ] && break; sleep 0.1
      done
      echo "$s"
    }
    weston-terminal >/dev/null 2>&1 &
    terminal=$!
    echo "terminal $(wait_state "Wayland Terminal" "focused=True urgent=False")"
    ./mivonel /c$HOME/due.cfg 2>stderr &
    app=$!
    echo "appeared $(wait_state Information "focused=True urgent=False")"
    swaymsg "[title=\"^Wayland Terminal\$\"] focus" >/dev/null
    echo "covered $(wait_state Information "focused=False urgent=True")"
    swaymsg "[title=\"^Information\$\"] focus" >/dev/null
    echo "back $(wait_state Information "focused=True urgent=False")"
    # sway hands the keyboard back to it and a key follows; wtype, which needs a head start of
    # some 300 ms for its key map, is started that long before.
    handed_back_then() {
      swaymsg "[title=\"^Wayland Terminal\$\"] focus" >/dev/null
      wait_state Information "focused=False urgent=True" >/dev/null
      sleep 1
      wtype -s "$1" -k Return &
      typist=$!
      sleep 0.3
      swaymsg "[title=\"^Information\$\"] focus" >/dev/null
      wait $typist
      sleep 0.3
      kill -0 $app 2>/dev/null && echo "open after Return $2" || echo "answered by Return $2"
    }
    if command -v wtype >/dev/null; then
      handed_back_then 350 soon
      handed_back_then 1100 late
    fi
    kill -0 $app 2>/dev/null && swaymsg "[title=\"^Information\$\"] kill" >/dev/null
    for _ in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    kill $app 2>/dev/null; wait $app; echo "status $?"
    echo "stderr $(head -c 300 stderr)"
    kill $terminal $sway_pid 2>/dev/null
    wait
  ' 2>&1)
  if grep -q '^cannot: ' <<<"$swaylines"; then
    compositor_missing "sway did not start: $(sed -n 's/^cannot: //p' <<<"$swaylines")"
    return
  fi
  expect_line() { grep -qx "$1" <<<"$swaylines" && pass "sway: $2" || fail "sway: $2: $(tr '\n' ';' <<<"$swaylines")"; }
  expect_line "terminal focused=True urgent=False" "the user's window has the keyboard"
  expect_line "appeared focused=True urgent=False" "the message appears focused, not urgent"
  expect_line "covered focused=False urgent=True" "the keyboard back with the user's window, it is urgent"
  expect_line "back focused=True urgent=False" "focused again, it is urgent no more"
  if command -v wtype >/dev/null; then
    expect_line "open after Return soon" "handed the keyboard back, Return some 0.05 s later is held"
    expect_line "answered by Return late" "handed the keyboard back, Return 0.8 s later answers it"
  else
    compositor_missing "wtype is not installed (Debian package wtype)"
  fi
  expect_line "status 0" "the program ends with status 0"
}

# --- mutter, which marks a window as needing attention only where another one covers it: the
# user's window maximized. Read from mutter's own log of what it does with windows.
mutter_test() {
  command -v mutter >/dev/null || { compositor_missing "mutter is not installed (Debian package mutter)"; return; }
  local socket=mivonel-mutter-$$ mutter_pid end
  mkdir -p -m 700 "$WORK/mutter-runtime"
  XDG_RUNTIME_DIR=$WORK/mutter-runtime MUTTER_VERBOSE=1 MUTTER_DEBUG=window-ops \
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x1024 --wayland-display="$socket" \
    >"$WORK/mutter.log" 2>&1 &
  mutter_pid=$!
  pids+=("$mutter_pid")
  end=$(($(date +%s) + 15))
  until [ -S "$WORK/mutter-runtime/$socket" ]; do
    kill -0 "$mutter_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ] ||
      { compositor_missing "mutter did not start: $(tail -n 3 "$WORK/mutter.log" | tr '\n' ' ')"; return; }
    sleep 0.05
  done
  WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$WORK/mutter-runtime start_app "/c$WORK/due.cfg"
  sleep 1.5
  # The user's window comes up over it and takes the keyboard.
  WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$WORK/mutter-runtime weston-terminal -m >/dev/null 2>&1 &
  pids+=($!)
  end=$(($(date +%s) + 10))
  until grep -q 'Marking .* as needing attention' "$WORK/mutter.log"; do
    [ "$(date +%s)" -lt "$end" ] || break
    sleep 0.1
  done
  grep -q 'Marking .* as needing attention' "$WORK/mutter.log" &&
    pass "mutter: covered by the user's window, it is marked as needing attention" ||
    fail "mutter: covered, no attention asked: $(grep -i attention "$WORK/mutter.log" | tail -n 2)"
  expect_exit 143 "mutter: the program ends on SIGTERM" kill "$APP_PID"
}

kwin_test
sway_test
mutter_test
if [ "${#skipped[@]}" -eq 3 ]; then
  exit 77
fi
finish
