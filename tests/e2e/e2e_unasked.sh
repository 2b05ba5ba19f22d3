#!/usr/bin/env bash
# A message that comes unasked, over a window the user is typing into: it stays open through the
# typing and answers the first key after a pause; it keeps above the other windows; where the
# window manager does not give it the focus, it asks for attention.
source "$(dirname "$0")/lib.sh"
start_display

# The window the user types into: xev prints every key it gets. Found by its name, or else by the
# window xev says it made (a window manager may map it before its name is set on it); a window
# that never comes up is tried again with a new xev.
typing=
for _ in 1 2 3; do
  xev -geometry 900x700+190+160 -name typing >"$WORK/xev.out" 2>&1 &
  xev_pid=$!
  pids+=("$xev_pid")
  typing=$(wait_window typing 10) ||
    typing=$(sed -n 's/^Outer window is \(0x[0-9a-fA-F]*\).*/\1/p' "$WORK/xev.out" | head -n1)
  [ -n "$typing" ] && is_viewable "$typing" && break
  typing=
  kill "$xev_pid" 2>/dev/null || true
done
[ -n "$typing" ] || { fail "no window to type into: $(cat "$WORK/xev.out")"; finish; }
keys_seen() { grep -c '^KeyPress event' "$WORK/xev.out" || true; }

# Starts a message due $1 seconds from now (at least 1), text $2.
start_due() {
  local epoch=$(($(date +%s) + $1))
  printf '[Message1]\nText=%s\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$2" \
    "$(LC_ALL=C date -d "@$epoch" +%H:%M:%S)" >"$WORK/due.cfg"
  LC_ALL=C.UTF-8 start_app "/c$WORK/due.cfg"
}

# --- Typing on while the message comes: Space and Return among the keys.
activate "$typing"
start_due 2 "Due while typing"
xdotool type --delay 90 "$(printf 'lunch at one\nsee you there\n%.0s' 1 2 3 4 5)" &
typist=$!
pids+=("$typist")
if id=$(wait_window Information 10); then
  kill -0 "$typist" 2>/dev/null && pass "the message came while the typing went on" ||
    fail "the typing had ended before the message came"
  before=$(keys_seen)
  [ "$before" -gt 0 ] && pass "keys reached the other window first ($before)" ||
    fail "no key reached the other window"
  shot unasked-typing
  wait "$typist" || true
  if kill -0 "$APP_PID" 2>/dev/null && is_viewable "$id"; then
    pass "open through the typing"
    is_above "$id" && pass "the delivered message keeps above the other windows" ||
      fail "no _NET_WM_STATE_ABOVE: $(xprop -id "$id" _NET_WM_STATE)"
    expect_exit 0 "Return after a pause presses OK" message_key_to "$id" Return
  else
    fail "the typing answered the message"
  fi
else
  fail "no message while typing; stderr: $(cat "$APP_ERR")"
fi

# --- A key held down from before the message came, and let go after: the keyboard repeats it.
activate "$typing"
xdotool keydown Return
start_due 1 "Due while a key is held"
if id=$(wait_window Information 10); then
  time_before=$(user_time "$id") || true
  sleep 1.5
  time_held=$(user_time "$id") || true
  xdotool keyup Return
  sleep 0.3
  if kill -0 "$APP_PID" 2>/dev/null && is_viewable "$id"; then
    pass "a held key leaves it open"
    [ "$time_held" != "$time_before" ] && pass "the held key reached the message, repeated" ||
      fail "no repeated key reached the message (user time $time_before)"
    expect_exit 0 "then Return presses OK" message_key_to "$id" Return
  else
    fail "the held key answered the message"
  fi
else
  xdotool keyup Return
  fail "no message while a key is held"
fi

# --- The keyboard back with the window the user works in as the message comes (where focus-stealing
# prevention keeps it there, the message never gets it).
printf '[Message1]\nText=Due behind the focus\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/now.cfg"
start_app "/c$WORK/now.cfg"
if id=$(wait_window Information 10); then
  activate "$typing"
  sleep 1
  xdotool mousemove --window "$typing" 100 100 click 1 # the user raises the window worked in
  sleep 0.3
  shot unasked-unfocused
  active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/^.*# //p')
  [ "$((active))" = "$typing" ] && pass "the keyboard is with the window typed into" ||
    fail "the keyboard went to $active"
  state=$(xprop -id "$id" _NET_WM_STATE)
  grep -q _NET_WM_STATE_DEMANDS_ATTENTION <<<"$state" && pass "the message asks for attention" ||
    fail "no attention asked: $state"
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^.*# //; s/,//g')
  order=""
  for w in $stacking; do
    [ "$((w))" = "$typing" ] && order="${order}t"
    [ "$((w))" = "$id" ] && order="${order}m"
  done
  [ "$order" = tm ] && pass "above the window that has the keyboard" ||
    fail "stacking, bottom first (t typing, m message): $order"
  activate "$id"
  sleep 0.3
  xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION &&
    fail "still asking for attention once activated" || pass "activated, it asks no more"
  # The user turns to it with the mouse.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  expect_exit 0 "a click on OK closes it" \
    xdotool mousemove --window "$id" $((WIDTH / 2)) $((HEIGHT - 22)) click 1
else
  fail "no message"
fi

finish
