#!/usr/bin/env bash
# A message is never lost silently: SIGTERM, SIGINT or SIGHUP during the wait ends the real binary
# at once with 128 + the signal's number after one stderr line naming the message; with the
# message on the screen it ends quietly with that status. Started under nohup, SIGHUP is ignored.
source "$(dirname "$0")/lib.sh"
start_display
export LC_ALL=C.UTF-8
# As in a session, so Qt has nothing to say on stderr beside the program's own line.
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Background jobs of a script without job control ignore SIGINT; with it they get it as from a
# terminal.
set -m

# A zone where it is about noon now, so a message due at 23:30:00 today is hours ahead.
utc_hour=$(date -u +%H)
export TZ="MVN$((10#$utc_hour - 12))"

printf '[Message1]\nText=Stretch your legs\nType=2\nDelay=TRUE\nTime=23:30:00\nButtons=OK\n' \
  >"$WORK/later.cfg"
printf '[Message1]\nText=Stretch your legs\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/now.cfg"

# Signal numbers, and the bit of each in the masks of /proc/PID/status.
declare -A number=([TERM]=15 [INT]=2 [HUP]=1)

# Waits up to 10 s until process $1 catches signal $2 (by name): the program is ready for it.
wait_caught() {
  local pid=$1 bit=$((1 << (${number[$2]} - 1))) mask
  local end=$(($(date +%s) + 10))
  while [ "$(date +%s)" -lt "$end" ]; do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((16#$mask & bit) != 0)) && return 0
    sleep 0.02
  done
  return 1
}

lost_line='mivonel: ended before the message due at 23:30:00 was shown'

for sig in TERM INT HUP; do
  status=$((128 + number[$sig]))

  start_app "/c$WORK/later.cfg"
  if wait_caught "$APP_PID" "$sig"; then
    expect_exit "$status" "SIG$sig while waiting" kill -s "$sig" "$APP_PID"
    [ "$(cat "$APP_ERR")" = "$lost_line" ] && pass "SIG$sig while waiting: the line on stderr" ||
      fail "SIG$sig while waiting: stderr: $(cat "$APP_ERR")"
  else
    fail "SIG$sig while waiting: never caught"
  fi
  [ -z "$(find_window Information)" ] || fail "SIG$sig while waiting: the message appeared"

  start_app "/c$WORK/now.cfg"
  if wait_window Information 10 >/dev/null && wait_caught "$APP_PID" "$sig"; then
    expect_exit "$status" "SIG$sig with the message shown" kill -s "$sig" "$APP_PID"
    [ ! -s "$APP_ERR" ] && pass "SIG$sig with the message shown: quiet" ||
      fail "SIG$sig with the message shown: stderr: $(cat "$APP_ERR")"
  else
    fail "SIG$sig with the message shown: no message, or the signal not caught"
  fi
done

# stderr into a pipe whose reader is gone: the line cannot be written, and the status is still the
# signal's. (A FIFO held open by this shell until the program has its stderr on it.)
mkfifo "$WORK/gone"
exec 7<>"$WORK/gone"
"$MIVONEL" "/c$WORK/later.cfg" 2>"$WORK/gone" 7>&- &
APP_PID=$!
pids+=("$APP_PID")
exec 7>&-
if wait_caught "$APP_PID" TERM; then
  kill -s TERM "$APP_PID"
  wait_exit "$APP_PID" 10 || true
  [ "$EXIT_STATUS" = 143 ] && pass "SIGTERM while waiting, stderr into a closed pipe: status 143" ||
    fail "SIGTERM while waiting, stderr into a closed pipe: status $EXIT_STATUS"
else
  fail "SIGTERM while waiting, stderr into a closed pipe: never caught"
fi

# nohup: the closed terminal's SIGHUP is ignored, so a later SIGTERM is what ends the wait.
APP_ERR=$WORK/stderr.nohup
nohup "$MIVONEL" "/c$WORK/later.cfg" </dev/null >"$WORK/nohup.out" 2>"$APP_ERR" &
APP_PID=$!
pids+=("$APP_PID")
if wait_caught "$APP_PID" TERM; then
  kill -s HUP "$APP_PID"
  expect_exit 143 "under nohup SIGHUP is ignored; SIGTERM ends it" kill -s TERM "$APP_PID"
  [ "$(cat "$APP_ERR")" = "$lost_line" ] && pass "under nohup: the line on stderr" ||
    fail "under nohup: stderr: $(cat "$APP_ERR")"
else
  fail "under nohup: SIGTERM never caught"
fi

finish
