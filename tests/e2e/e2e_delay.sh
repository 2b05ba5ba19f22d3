#!/usr/bin/env bash
# A time-of-day delay a few seconds ahead: nothing before it, the dialog after it.
source "$(dirname "$0")/lib.sh"
start_display

target_epoch=$(($(date +%s) + 4))
target=$(LC_ALL=C date -d "@$target_epoch" +%H:%M:%S)
printf '[Message1]\nText=on time\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$target" >"$WORK/at.cfg"

LC_ALL=C.UTF-8 start_app "/c$WORK/at.cfg"
while [ "$(date +%s)" -lt $((target_epoch - 1)) ]; do
  [ -z "$(find_window Information)" ] || { fail "dialog appeared before its time"; break; }
  xdotool search --onlyvisible --pid "$APP_PID" >/dev/null 2>&1 && { fail "a window is visible while waiting"; break; }
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && pass "waiting invisibly" || fail "process ended while waiting"
if id=$(wait_window Information 6); then
  now=$(date +%s%N)
  [ "$now" -ge $((target_epoch * 1000000000)) ] && pass "dialog appears after its time" || fail "dialog early"
  expect_exit 0 "ends after the dialog" message_key_to "$id" Return
else
  fail "dialog never appeared"
fi
finish
