#!/usr/bin/env bash
# The editor through the real binary, driven with the mouse and keyboard: compose a message, OK with
# a time a few seconds ahead, and see it appear when due; Preview then Cancel.
source "$(dirname "$0")/lib.sh"
start_display
export LC_ALL=C.UTF-8

# --- Compose and OK with a time of day ---
start_app
if ! editor=$(wait_window "Mivonel v1.03" 10); then
  fail "no editor window"; finish
fi
pass "editor window appears"
activate "$editor"
click_at "$editor" 120 100                       # Memo1
xdotool type --delay 5 "Lunch is ready"
xdotool key Return
xdotool type --delay 5 "Come down"
click_at "$editor" 30 304                        # rbtnInformational
click_at "$editor" 413 88                        # chkOK
click_at "$editor" 309 112                       # chkCancel
click_at "$editor" 285 320                       # rbtnTime
target_epoch=$(($(date +%s) + 6))
click_at "$editor" 318 343                       # the hours of txtTime
xdotool key ctrl+a
xdotool type --delay 30 "$(date -d "@$target_epoch" +%H:%M:%S)"
shot editor-composed
xdotool key Return                               # Enter presses OK
wait_gone "$editor" 10 && pass "editor disappears" || fail "editor still visible after OK"
kill -0 "$APP_PID" 2>/dev/null && pass "waiting" || fail "ended before the message"
while [ "$(date +%s)" -lt $((target_epoch - 1)) ]; do
  [ -z "$(find_window Information)" ] || { fail "message before its time"; break; }
  sleep 0.1
done
if id=$(wait_window Information 8); then
  [ "$(date +%s%N)" -ge $((target_epoch * 1000000000)) ] && pass "message when due" || fail "message early"
  shot editor-message
  is_above "$id" && pass "the message keeps above the other windows" ||
    fail "no _NET_WM_STATE_ABOVE on the message: $(xprop -id "$id" _NET_WM_STATE)"
  # Cancel is the cancel button.
  expect_exit 0 "ends when the message closes" message_key_to "$id" Escape
else
  fail "message never appeared"
fi

# --- Preview, close it, Cancel ---
start_app
editor=$(wait_window "Mivonel v1.03" 10) || { fail "no editor window"; finish; }
activate "$editor"
click_at "$editor" 540 160                       # btnPreview
if id=$(wait_window Error 5); then
  pass "preview shows the message"
  if closed_by=$(keys_leave_open "$id" Return Escape); then
    pass "a preview without buttons stays on Enter and Esc"
  else
    fail "preview closed by $closed_by"
  fi
  key_to "$id" alt+F4
  wait_gone "$id" 10 || fail "preview did not close"
  [ -n "$(find_window 'Mivonel v1.03')" ] && pass "editor back after the preview" || fail "editor gone"
else
  fail "no preview"
fi
# A message shown instead would keep the program running past the wait.
activate "$editor"
expect_exit 0 "Cancel ends the program" click_at "$editor" 540 56 # btnCancel

finish
