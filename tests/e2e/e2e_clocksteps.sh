#!/usr/bin/env bash
# A minutes delay is a duration: with the wall clock stepped back or forward two hours during a
# one-minute delay, the message still comes a minute after the start; and the stderr line of a
# signal names the end by the clock and zone in force, a zone change followed within a second; a
# program stopped past its minute shows the message when it runs again.
#
# Each program runs with its own wall clock (libfaketime, which leaves the monotonic and boot-time
# clocks alone and is stepped by rewriting its file). That steps no kernel timer: a program asleep
# learns nothing of it until something wakes it. So the zone link is replaced after the steps
# (in a layer over /etc, in a private mount namespace): each program wakes and reads its clocks
# again, and one that measured the minute on the wall clock would then show its message at once
# (stepped forward) or two hours late (stepped back).
source "$(dirname "$0")/own_mounts.sh"
source "$(dirname "$0")/lib.sh"

faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1 || true)
[ -n "$faketime_lib" ] || { echo "libfaketime missing (Debian package libfaketime)" >&2; exit 1; }
zone_replaceable_or_skip
unset TZ
export LC_ALL=C.UTF-8
use_zone_link /usr/share/zoneinfo/Etc/GMT
start_display

# The time of day at epoch $1 three hours east of UTC, the zone the programs are moved to.
clock_east() { TZ="MVN-3" date -d "@$1" +%H:%M:%S; }

# Starts the program with config $2 on a wall clock of its own, stepped by writing $WORK/$1.clock;
# sets the program's PID in ${pid_of[$1]} and its stderr in ${err_of[$1]}. With $3 "alone", in a
# session of its own: a stopped program in this script's process group would get SIGHUP from the
# kernel when another member ends (the group has no parent in its session).
declare -A pid_of err_of
start_faked() {
  local alone=()
  [ "${3:-}" != alone ] || alone=(setsid)
  echo "+0" >"$WORK/$1.clock"
  err_of[$1]="$WORK/stderr.$1"
  # An AddressSanitizer build (tests/sanitize.sh) refuses a library loaded ahead of its runtime.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD=$faketime_lib FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_NO_CACHE=1 \
    FAKETIME_TIMESTAMP_FILE="$WORK/$1.clock" "${alone[@]}" "$MIVONEL" "/c$2" 2>"${err_of[$1]}" &
  pid_of[$1]=$!
  pids+=("$!")
}

# A message window of process $1, if one is shown.
window_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Information$' 2>/dev/null | head -n1 || true; }

printf '[Message1]\nText=a minute\nType=2\nDelay=TRUE\nTime=1\nButtons=OK\n' >"$WORK/minute.cfg"
# Each program's minute ends between its start and a minute after it was seen waiting.
declare -A started waiting
for name in back forward named stopped; do
  started[$name]=$(date +%s%N)
  start_faked "$name" "$WORK/minute.cfg" "$([ "$name" != stopped ] || echo alone)"
  wait_waiting "${pid_of[$name]}" || fail "$name: the program never began its wait"
  waiting[$name]=$(date +%s%N)
done

# A stand-in for a suspend: stopped until its minute is over, it shows the message when it runs
# again.
kill -s STOP "${pid_of[stopped]}"
echo "-2h" >"$WORK/back.clock"
echo "+2h" >"$WORK/forward.clock"
echo "-2h" >"$WORK/named.clock"
use_zone_link /usr/share/zoneinfo/Etc/GMT-3
moved=$(date +%s)

# The line of the program stepped back, a second after the zone changed: the end of its minute by
# its clock, two hours back, in the new zone.
sleep 1
for name in back forward; do
  [ -z "$(window_of "${pid_of[$name]}")" ] || fail "$name: the message came at the step"
done
APP_PID=${pid_of[named]} APP_ERR=${err_of[named]}
expect_exit 143 "named: SIGTERM ends the wait" kill -s TERM "$APP_PID"
said=$(sed -n 's/^mivonel: ended before the message due at \(.*\) was shown$/\1/p' "$APP_ERR")
expected=()
for t in $(seq $((started[named] / 1000000000 + 60 - 7200)) $((waiting[named] / 1000000000 + 61 - 7200))); do
  expected+=("$(clock_east "$t")")
done
if [ -n "$said" ] && [[ " ${expected[*]} " == *" $said "* ]]; then
  pass "named: SIGTERM a second after the zone changed names $said, the end two hours back, in the new zone"
else
  fail "named: stderr: $(cat "$APP_ERR") (expected one of ${expected[*]})"
fi
echo "zone changed at $(clock_east "$moved") (real clock); waiting for the minute"

# Both messages come a minute after their start, not before, and within a second of it.
declare -A window_id shown_at
while [ "$(date +%s%N)" -lt $((waiting[named] + 63000000000)) ]; do
  for name in back forward; do
    if [ -z "${window_id[$name]:-}" ]; then
      window_id[$name]=$(window_of "${pid_of[$name]}")
      [ -z "${window_id[$name]}" ] || shown_at[$name]=$(date +%s%N)
    fi
  done
  [ -n "${window_id[back]}" ] && [ -n "${window_id[forward]}" ] && break
  sleep 0.05
done
for name in back forward; do
  if [ -z "${window_id[$name]}" ]; then
    fail "$name: no message $((($(date +%s%N) - started[$name]) / 1000000)) ms after the start"
    continue
  fi
  shown=${shown_at[$name]}
  since=$(((shown - started[$name]) / 1000000))
  if [ "$shown" -ge $((started[$name] + 60000000000)) ] &&
    [ "$shown" -le $((waiting[$name] + 61000000000)) ]; then
    pass "$name: the message came $since ms after the start, the clock stepped $(cat "$WORK/$name.clock")"
  else
    fail "$name: the message came $since ms after the start (seen waiting after $(((waiting[$name] - started[$name]) / 1000000)) ms)"
  fi
  APP_PID=${pid_of[$name]}
  expect_exit 0 "$name: ends after the message" message_key_to "${window_id[$name]}" Return
done

while [ "$(date +%s%N)" -lt $((waiting[stopped] + 60500000000)) ]; do sleep 0.1; done
[ -z "$(window_of "${pid_of[stopped]}")" ] || fail "stopped: a message while stopped"
kill -s CONT "${pid_of[stopped]}" || fail "stopped: gone: $(cat "${err_of[stopped]}")"
continued=$(date +%s%N)
APP_PID=${pid_of[stopped]}
if id=$(wait_window Information 5) && [ "$(window_of "$APP_PID")" = "$id" ]; then
  since=$((($(date +%s%N) - continued) / 1000000))
  [ "$since" -le 2000 ] && pass "stopped: the message came $since ms after it ran again" ||
    fail "stopped: the message came $since ms after it ran again"
  expect_exit 0 "stopped: ends after the message" message_key_to "$id" Return
else
  fail "stopped: no message after it ran again"
fi

finish
