#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line and ends with status 1,
# in either mode, instead of aborting.
source "$(dirname "$0")/lib.sh"

# A display number no X server is listening on here.
n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
unreachable=":$n"

printf '[Message1]\nText=never shown\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/msg.cfg"

check() {
  local what=$1 display=$2; shift 2
  local out="$WORK/out" err="$WORK/err" status
  set +e
  (
    cd "$WORK"
    ulimit -c unlimited 2>/dev/null
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
    if [ -n "$display" ]; then export DISPLAY=$display; else unset DISPLAY; fi
    exec "$MIVONEL" "$@" >"$out" 2>"$err"
  )
  status=$?
  set -e
  [ "$status" = 1 ] && pass "$what: status 1" || fail "$what: status $status"
  [ "$(wc -l <"$err")" = 1 ] && [ "$(cat "$err")" = "mivonel: cannot open the display" ] &&
    pass "$what: one line on stderr" || fail "$what: stderr: $(cat "$err")"
  [ ! -s "$out" ] || fail "$what: stdout: $(cat "$out")"
  if compgen -G "$WORK/core*" >/dev/null; then fail "$what: left a core dump"; rm -f "$WORK"/core*; fi
}

check "no DISPLAY, editor" ""
check "no DISPLAY, command line" "" "/c$WORK/msg.cfg"
check "unreachable DISPLAY, editor" "$unreachable"
check "unreachable DISPLAY, command line" "$unreachable" "/c$WORK/msg.cfg"

finish
