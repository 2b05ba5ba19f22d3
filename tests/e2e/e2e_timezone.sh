#!/usr/bin/env bash
# The system's time zone replaced during a wait (/etc/localtime, as a travelling laptop has it): a
# time of day is due when the clock of the zone now in force shows it, and the stderr line of a
# signal names the due time in that zone. Runs in a private mount namespace of its own, where the
# zone link is replaced in a layer over /etc; skipped where that cannot be had.
source "$(dirname "$0")/own_mounts.sh"
source "$(dirname "$0")/lib.sh"

zone_replaceable_or_skip
# The program reads the zone from /etc/localtime only when TZ names none.
unset TZ
export LC_ALL=C.UTF-8
start_display

# The zone file of a whole-hour offset east of UTC (the Etc names count the other way round).
zone_file() {
  local hours=$1
  if [ "$hours" -eq 0 ]; then
    echo /usr/share/zoneinfo/Etc/GMT
  elif [ "$hours" -gt 0 ]; then
    echo "/usr/share/zoneinfo/Etc/GMT-$hours"
  else
    echo "/usr/share/zoneinfo/Etc/GMT+$((-hours))"
  fi
}

use_zone() { use_zone_link "$(zone_file "$1")"; }

# Two offsets, WEST hours behind EAST, whose local dates agree for the next two minutes: a time of
# day a few seconds ahead in one zone is then hours ahead, or hours past, on the same day in the
# other. The offsets run from -12 to +14, so such a pair exists at any moment.
now=$(date +%s)
day_at() { echo $((($1 + $2 * 3600) / 86400)); }
WEST='' EAST=''
for spread in $(seq 26 -1 3); do
  for west in $(seq -12 $((14 - spread))); do
    east=$((west + spread))
    d=$(day_at "$now" "$west")
    if [ "$(day_at $((now + 120)) "$west")" = "$d" ] && [ "$(day_at "$now" "$east")" = "$d" ] &&
      [ "$(day_at $((now + 120)) "$east")" = "$d" ]; then
      WEST=$west EAST=$east
      break 2
    fi
  done
done
[ -n "$WEST" ] || { echo "no pair of zones found" >&2; exit 1; }
echo "zones: UTC$WEST and UTC+$EAST"

# The time of day at epoch $2 in the zone $1 hours east of UTC, told by a rule rather than a file.
clock_in() { TZ="MVN$((-$1))" date -d "@$2" +%H:%M:%S; }

# Travelling east: the time of day is seconds ahead in the new zone, hours ahead in the old one.
use_zone "$WEST"
due_epoch=$(($(date +%s) + 8))
due=$(clock_in "$EAST" "$due_epoch")
printf '[Message1]\nText=east\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$due" >"$WORK/east.cfg"
start_app "/c$WORK/east.cfg"
if wait_waiting "$APP_PID"; then
  use_zone "$EAST"
  while [ "$(date +%s)" -lt $((due_epoch - 1)) ]; do
    [ -z "$(find_window Information)" ] || { fail "east: the message came before $due"; break; }
    sleep 0.1
  done
  if id=$(wait_window Information 6); then
    shown=$(date +%s%N)
    if [ "$shown" -ge $((due_epoch * 1000000000)) ] && [ "$shown" -lt $(((due_epoch + 3) * 1000000000)) ]; then
      pass "east: the message due at $due came at $(clock_in "$EAST" $((shown / 1000000000))) in the new zone"
    else
      fail "east: the message due at $due came at $(clock_in "$EAST" $((shown / 1000000000)))"
    fi
    # A pause before the key, as a person reading the message makes.
    sleep 1
    expect_exit 0 "east: ends after the message" key_to "$id" Return
  else
    fail "east: the message due at $due did not come by $(clock_in "$EAST" "$(date +%s)")"
  fi
else
  fail "east: the program never began its wait"
fi

# Travelling west: the time of day was seconds ahead in the old zone and is hours ahead in the new.
use_zone "$EAST"
due_epoch=$(($(date +%s) + 6))
due=$(clock_in "$EAST" "$due_epoch")
printf '[Message1]\nText=west\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$due" >"$WORK/west.cfg"
start_app "/c$WORK/west.cfg"
if wait_waiting "$APP_PID"; then
  use_zone "$WEST"
  while [ "$(date +%s)" -lt $((due_epoch + 3)) ]; do
    [ -z "$(find_window Information)" ] || { fail "west: the message came at the old zone's $due"; break; }
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && pass "west: still waiting past the old zone's $due" ||
    fail "west: the program ended"
  expect_exit 143 "west: SIGTERM ends the wait" kill -s TERM "$APP_PID"
  line="mivonel: ended before the message due at $due was shown"
  [ "$(cat "$APP_ERR")" = "$line" ] && pass "west: SIGTERM names $due" ||
    fail "west: stderr: $(cat "$APP_ERR")"
else
  fail "west: the program never began its wait"
fi

# A minutes delay stays a duration; the line of a signal tells its end by the clock in force.
use_zone "$WEST"
printf '[Message1]\nText=minutes\nType=2\nDelay=TRUE\nTime=1\nButtons=OK\n' >"$WORK/minutes.cfg"
before=$(date +%s)
start_app "/c$WORK/minutes.cfg"
if wait_waiting "$APP_PID"; then
  after=$(date +%s)
  use_zone "$EAST"
  # The wait follows the zone within a second.
  sleep 1
  expect_exit 143 "minutes: SIGTERM ends the wait" kill -s TERM "$APP_PID"
  said=$(sed -n 's/^mivonel: ended before the message due at \(.*\) was shown$/\1/p' "$APP_ERR")
  expected=()
  for t in $(seq $((before + 60)) $((after + 61))); do expected+=("$(clock_in "$EAST" "$t")"); done
  if [ -n "$said" ] && [[ " ${expected[*]} " == *" $said "* ]]; then
    pass "minutes: SIGTERM names $said, a minute after the start by the new zone's clock"
  else
    fail "minutes: stderr: $(cat "$APP_ERR") (expected one of ${expected[*]})"
  fi
else
  fail "minutes: the program never began its wait"
fi

finish
