#!/usr/bin/env bash
# Windows larger than a 200 by 200 screen under a window manager: the editor and a message with
# all nine buttons stand with the top-left corner of their frame, and so their title bar, on the
# screen, where the user can take them to move them; the message's buttons keep their captions,
# which makes it wider than the screen.
source "$(dirname "$0")/lib.sh"
start_display 200x200
export LC_ALL=C.UTF-8

# The top-left corner of window $1's frame, as "x y".
frame_corner() {
  local info x y l t
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  IFS=', ' read -r l _ t _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo "$((x - l)) $((y - t))"
}
width_of() { xwininfo -id "$1" | sed -n 's/^ *Width: *//p'; }

# Waits up to 5 seconds for window $1's frame to have its top-left corner at $2 $3, where "+" stands
# for any place on the screen.
check_corner() {
  local id=$1 want_x=$2 want_y=$3 what=$4 x y end=$(($(date +%s) + 5))
  while :; do
    read -r x y < <(frame_corner "$id" || true)
    if [ -n "$x" ] && { [ "$want_x" = + ] && [ "$x" -ge 0 ] || [ "$x" = "$want_x" ]; } &&
       { [ "$want_y" = + ] && [ "$y" -ge 0 ] || [ "$y" = "$want_y" ]; }; then
      pass "$what: its frame's top-left corner at ($x, $y)"
      return 0
    fi
    [ "$(date +%s)" -ge "$end" ] && break
    sleep 0.05
  done
  fail "$what: its frame's top-left corner at ($x, $y), not ($want_x, $want_y)"
}

start_app
if editor=$(wait_window "Mivonel v1.03" 10); then
  check_corner "$editor" 0 0 "the editor"
  shot smallscreen-editor
  expect_exit 0 "the editor ends" key_to "$editor" alt+F4
else
  fail "no editor window"
fi

printf '[Message1]\nText=All nine\nType=2\nDelay=FALSE\nButtons=YESNOOKCANCELHELPABORTRETRYIGNOREALLBTN\n' \
  >"$WORK/nine.cfg"
start_app "/c$WORK/nine.cfg"
if message=$(wait_window Information 10); then
  check_corner "$message" 0 + "the message with nine buttons"
  [ "$(width_of "$message")" -gt 200 ] && pass "wider than the screen, not squeezed into it" ||
    fail "squeezed into the screen, $(width_of "$message") wide"
  shot smallscreen-message
  expect_exit 0 "ends when the message closes" message_key_to "$message" Return
else
  fail "no message"
fi

finish
