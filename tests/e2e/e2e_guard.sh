#!/usr/bin/env bash
# The key guard of a message that comes unasked, as users meet it: typing into another window at
# 30 to 100 ms a key, a pause, then more words; and the keyboard reaching the message in each way a
# window manager gives it (as it appears, the pointer entering it with focus following the mouse,
# a click on it where the window manager refused it the focus, the focus handed back), with a key
# 0.05 s or 0.8 s later. Under openbox with focus following the mouse, then KWin at the "High"
# level of focus-stealing prevention (skipped where KWin cannot start, and not where CI is set).
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

openbox_settings '  <focus><focusNew>yes</focusNew><followMouse>yes</followMouse><focusDelay>0</focusDelay>
    <underMouse>no</underMouse></focus>'
start_display 1280x1024 "$XDG_CONFIG_HOME/openbox/rc.xml"

# The window typed into: a terminal that takes every key at once, in the top-left corner, away
# from the message in the middle of the screen.
typed=$WORK/typed
xterm -T typing -geometry 60x8+0+0 -e sh -c "stty -icanon -echo; exec cat >'$typed'" &
pids+=($!)
typing=$(wait_window typing 10) || { fail "no terminal to type into"; finish; }
# The pointer onto the terminal from the empty desktop, so that it enters the terminal anew.
over_typing() { xdotool mousemove 700 1000 sleep 0.05 mousemove 120 60; }
over_message() { xdotool mousemove --window "$1" 40 30; }
active() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/^.*# \(0x[0-9a-f]*\).*/\1/p')"; }
# Waits up to 5 s until window $1 has the keyboard, as the window manager tells.
wait_active() {
  local end=$(($(date +%s%N) + 5000000000))
  until [ "$(active)" = "$(($1))" ]; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.01
  done
}
is_open() { kill -0 "$APP_PID" 2>/dev/null && is_viewable "$1"; }

printf '[Message1]\nText=Due while you type\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/due.cfg"
# Starts the message; sets id to its window, or to nothing where none came.
start_message() {
  start_app "/c$WORK/due.cfg"
  id=$(wait_window Information 10) || id=
}

# --- Pauses and words: the message comes while the user types, the user pauses, then types on.
# A key 30 to 100 ms after the last, as a typist's.
type_words() {
  local i c
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    [ "$c" = " " ] && c=space
    xdotool key "$c"
    sleep "0.0$((3 + RANDOM % 7))"
  done
}
over_typing
# (MIVONEL_E2E_PAUSES, by hand, gives other pauses; empty, none.)
for pause in ${MIVONEL_E2E_PAUSES-0.8 1.5 3}; do
  for words in "next thing " "the end "; do
    what="a pause of $pause s, then \"$words\""
    activate "$typing"
    start_app "/c$WORK/due.cfg"
    # The user types on until the message has come and taken the keyboard.
    id=
    for _ in $(seq 200); do
      type_words "ab "
      id=$(find_window Information)
      [ -n "$id" ] && [ "$(active)" = "$((id))" ] && break
    done
    if [ -z "$id" ]; then
      fail "$what: no message came with the keyboard"
      kill "$APP_PID" 2>/dev/null || true
      continue
    fi
    type_words "lunch "
    sleep "$pause"
    type_words "$words"
    if keys_handled "$id" && is_open "$id"; then
      pass "$what: still open"
      # The user stops and, 2 s later, answers it.
      sleep 2
      expect_exit 0 "$what: then Return 2 s later answers it" xdotool key Return
    else
      fail "$what: the typing answered it"
      expect_exit 0 "$what: ended"
    fi
  done
done

# --- How the keyboard reaches it, and a key 0.05 s or 0.8 s later.
# Checks that key $3, 0.05 s after the keyboard reached window $1 ($2 says how), is held back.
held_soon() {
  sleep 0.05
  xdotool key "$3"
  if keys_handled "$1" && is_open "$1"; then pass "$2, $3 0.05 s later: held back"
  else fail "$2, $3 0.05 s later: it answered"; expect_exit 0 "$2: ended"; return 1; fi
}
# Checks that Return 0.8 s after the keyboard reached window $1 answers it.
answered_late() {
  sleep 0.8
  expect_exit 0 "$2, Return 0.8 s later: answered" xdotool key Return
}
# The keyboard goes to the user's window and the user types there, long enough for any guard to
# have lapsed; then $2 gives it back to message $1.
away_and_back() {
  "$3"
  wait_active "$typing" || fail "$2: the keyboard did not go to the other window"
  type_words "some words "
  sleep 1
  "$4" "$1" || true
  wait_active "$1" || fail "$2: the keyboard did not come back"
}
click_typing() { xdotool mousemove 120 60 click 1; }
click_body() { over_message "$1"; xdotool click 1; }
refocus() { xdotool windowactivate "$1" 2>/dev/null || true; }

# $1 names the window manager; $2 is how the keyboard leaves the message, $3 how it comes back
# (each given a window) where the window manager gives it back.
keyboard_table() {
  local wm=$1 leave=$2 back=$3 what
  what="$wm: as it appears"
  start_message
  [ -n "$id" ] && wait_active "$id" || { fail "$what: no message with the keyboard"; return; }
  held_soon "$id" "$what" Return || return 0
  away_and_back "$id" "$wm: $4" "$leave" "$back"
  held_soon "$id" "$wm: $4" space || return 0
  away_and_back "$id" "$wm: $4" "$leave" "$back"
  answered_late "$id" "$wm: $4"
  start_message
  [ -n "$id" ] && wait_active "$id" || { fail "$what: no message with the keyboard"; return; }
  answered_late "$id" "$what"
}

keyboard_table openbox over_typing over_message "the pointer entering it"
over_typing
keyboard_table openbox click_typing refocus "the window manager handing it back"

# --- KWin at "High": a new window does not take the keyboard from one the user works in.
mkdir -p "$XDG_CONFIG_HOME"
printf '[Windows]\nFocusStealingPreventionLevel=3\n' >"$XDG_CONFIG_HOME/kwinrc"
printf '[Compositing]\nEnabled=false\n' >>"$XDG_CONFIG_HOME/kwinrc"
if ! command -v kwin_x11 >/dev/null; then
  if [ -n "${CI:-}" ]; then fail "kwin_x11 is not installed (Debian package kwin-x11)"; fi
  echo "SKIP: kwin_x11 is not installed (Debian package kwin-x11)"
  finish
fi
kwin_x11 --replace >"$WORK/kwin.log" 2>&1 &
pids+=($!)
kwin_ready=
for _ in $(seq 200); do
  wm=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/^.*# //p')
  [ -n "$wm" ] && xprop -id "$wm" _NET_WM_NAME 2>/dev/null | grep -qi kwin && { kwin_ready=1; break; }
  sleep 0.05
done
if [ -z "$kwin_ready" ]; then
  if [ -n "${CI:-}" ]; then fail "KWin did not start: $(tail -n 3 "$WORK/kwin.log" | tr '\n' ' ')"; fi
  echo "SKIP: KWin did not start"
  finish
fi
sleep 1

# The message comes while the user types: KWin keeps the keyboard with the terminal.
what="KWin High: a click on it after the focus was refused"
activate "$typing"
click_typing
type_words "typing "
start_message
[ -n "$id" ] || { fail "$what: no message"; finish; }
type_words "on "
sleep 0.5
[ "$(active)" = "$typing" ] && pass "KWin High: the keyboard stays with the terminal" ||
  fail "KWin High: the keyboard went to $(active)"
click_body "$id"
wait_active "$id" || fail "$what: the click did not give it the keyboard"
if held_soon "$id" "$what" Return; then
  away_and_back "$id" "$what" click_typing click_body
  answered_late "$id" "$what"
fi
what="KWin High: the window manager handing it back"
activate "$typing"
click_typing
type_words "typing "
start_message
[ -n "$id" ] || { fail "$what: no message"; finish; }
refocus "$id"
wait_active "$id" || fail "$what: it did not get the keyboard"
if held_soon "$id" "$what" Return; then
  away_and_back "$id" "$what" click_typing refocus
  answered_late "$id" "$what"
fi

finish
