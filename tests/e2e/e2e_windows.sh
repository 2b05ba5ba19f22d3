#!/usr/bin/env bash
# Where the windows appear under X11: the editor, the About window and the messages centred on the
# screen with their frames, wherever the editor stands; Preview and About transient for the editor,
# the command line's message for no window.
source "$(dirname "$0")/lib.sh"

# A window manager that puts new windows under the pointer, and the pointer in a corner: a window
# that is centred was centred by the program.
openbox_settings '  <placement><policy>UnderMouse</policy><center>no</center></placement>'
start_display
xdotool mousemove 3 3
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# Twice the centre of window $1's frame, as "x y" (whole numbers also for odd sizes).
frame_centre2() {
  local info x y w h l r t b
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo "$((2 * (x - l) + w + l + r)) $((2 * (y - t) + h + t + b))"
}

# Waits up to 5 seconds for window $1 to stand centred on the screen, to the pixel.
check_centred() {
  local id=$1 what=$2 cx cy end=$(($(date +%s) + 5))
  while :; do
    read -r cx cy < <(frame_centre2 "$id") || true
    if [ -n "$cx" ] && [ $((cx - screen_w)) -ge -2 ] && [ $((cx - screen_w)) -le 2 ] &&
       [ $((cy - screen_h)) -ge -2 ] && [ $((cy - screen_h)) -le 2 ]; then
      pass "$what is centred on the screen"
      return 0
    fi
    [ "$(date +%s)" -ge "$end" ] && break
    sleep 0.05
  done
  fail "$what: its frame's centre is at ($((cx / 2)), $((cy / 2))), the screen's at ($((screen_w / 2)), $((screen_h / 2)))"
}

# The window that window $1 is transient for, as a decimal id; empty for none.
transient_for() {
  local v
  v=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$v" ] && echo $((v))
  return 0
}

# Waits up to 5 seconds for window $1 to be gone from the screen.
wait_gone() {
  local end=$(($(date +%s) + 5))
  while [ -n "$(find_window "$1")" ]; do
    [ "$(date +%s)" -ge "$end" ] && return 1
    sleep 0.05
  done
}

start_app
if editor=$(wait_window "Mivonel v1.03" 10); then
  check_centred "$editor" "the editor"
  shot windows-editor
  xdotool windowmove "$editor" 20 20
  activate "$editor"
  key_to "$editor" F1
  if about=$(wait_window "About Mivonel" 10); then
    check_centred "$about" "the About window (the editor in a corner)"
    shot windows-about
    [ "$(transient_for "$about")" = "$editor" ] && pass "About is transient for the editor" ||
      fail "About is transient for '$(transient_for "$about")', not the editor $editor"
    key_to "$about" Return
    wait_gone "About Mivonel" || fail "About stays open"
  else
    fail "no About window"
  fi
  key_to "$editor" alt+k alt+p
  if preview=$(wait_window Error 10); then
    check_centred "$preview" "the previewed message"
    # Asked for, it is an ordinary dialog of the editor, and answers keys at once (below).
    is_above "$preview" && fail "the preview keeps above the other windows" ||
      pass "the preview stays among the windows"
    [ "$(transient_for "$preview")" = "$editor" ] && pass "Preview is transient for the editor" ||
      fail "Preview is transient for '$(transient_for "$preview")', not the editor $editor"
    key_to "$preview" Return
    wait_gone Error || fail "the preview stays open"
  else
    fail "no preview"
  fi
  expect_exit 0 "Cancel ends the editor" key_to "$editor" Escape
else
  fail "no editor window"
fi

printf '[Message1]\nText=Centred\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/centred.cfg"
start_app "/c$WORK/centred.cfg"
if message=$(wait_window Information 10); then
  check_centred "$message" "the command line's message"
  # Qt makes a dialog without an owner transient for its hidden group leader, never on the screen.
  owner=$(transient_for "$message")
  if [ -z "$owner" ] || ! xwininfo -id "$owner" | grep -q 'Map State: IsViewable'; then
    pass "the command line's message belongs to no window on the screen"
  else
    fail "the command line's message is transient for the window $owner on the screen"
  fi
  expect_exit 0 "the message closes and the program ends" message_key_to "$message" Return
else
  fail "no message"
fi

finish
