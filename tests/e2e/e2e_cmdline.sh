#!/usr/bin/env bash
# The command line through the real binary: the configured dialog, the program's own errors, and
# the process ending when the dialog closes.
source "$(dirname "$0")/lib.sh"
start_display

cfg="$WORK/lunch.cfg"
printf '[Message1]\nText=Lunch is ready^Come down\nType=2\nDelay=FALSE\nTime=0\nButtons=OK\n' >"$cfg"

# A message shown at once; Enter presses OK; status 0.
start_app "/c$cfg"
if id=$(wait_window Information 10); then
  pass "information dialog appears"
  shot cmdline-information
  [ -z "$(find_window Mivonel)" ] || fail "a main window is visible beside the dialog"
  key_to "$id" Return
  wait_exit "$APP_PID" 10 || true
  [ "$EXIT_STATUS" = 0 ] && pass "ends with status 0 after OK" || fail "status $EXIT_STATUS after OK"
else
  fail "no information dialog"
fi

# Errors: the error dialog, stderr, status 1.
check_error() {
  local what=$1 expected=$2; shift 2
  start_app "$@"
  if id=$(wait_window Error 10); then
    key_to "$id" Return
    wait_exit "$APP_PID" 10 || true
    [ "$EXIT_STATUS" = 1 ] && pass "$what: status 1" || fail "$what: status $EXIT_STATUS"
    grep -qF -- "$expected" "$APP_ERR" && pass "$what: stderr says so" || fail "$what: stderr: $(cat "$APP_ERR")"
  else
    fail "$what: no error dialog"
  fi
}
check_error "illegal command line" "Illegal command line format" "/Cfoo.cfg"
check_error "missing file" "File $WORK/none.cfg does not exist." "/c$WORK/none.cfg"
check_error "a folder is no file" "File $WORK/ does not exist." "/c$WORK/"

printf '[Message1]\nText=never\nType=x\nDelay=FALSE\n' >"$WORK/bad.cfg"
check_error "bad Type" "Type Of message is incorrect" "/c$WORK/bad.cfg"
sleep 0.3
[ -z "$(find_window Information)$(find_window Warning)" ] || fail "bad Type still showed a message"

# No buttons: only the close box closes it; Esc and Enter do nothing.
printf '[Message1]\nText=no buttons here\nType=1\nDelay=FALSE\nButtons=\n' >"$WORK/nobuttons.cfg"
start_app "/c$WORK/nobuttons.cfg"
if id=$(wait_window Warning 10); then
  key_to "$id" Escape Return
  sleep 0.3
  kill -0 "$APP_PID" 2>/dev/null && pass "Esc and Enter leave a dialog without buttons open" || fail "closed by a key"
  key_to "$id" alt+F4
  wait_exit "$APP_PID" 10 || true
  [ "$EXIT_STATUS" = 0 ] && pass "close box ends the program" || fail "status $EXIT_STATUS after close"
else
  fail "no warning dialog"
fi

# Markup stays text; the dialog can be read back from the window title at least.
printf '[Message1]\nText=<b>bold</b>\nType=3\nDelay=FALSE\nButtons=YESNO\n' >"$WORK/markup.cfg"
start_app "/c$WORK/markup.cfg"
if id=$(wait_window Confirm 10); then
  shot cmdline-confirm
  key_to "$id" Escape
  wait_exit "$APP_PID" 10 || true
  [ "$EXIT_STATUS" = 0 ] && pass "Esc presses No" || fail "Esc did not close Yes/No ($EXIT_STATUS)"
else
  fail "no confirm dialog"
fi

finish
