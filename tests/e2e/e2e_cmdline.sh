#!/usr/bin/env bash
# The command line through the real binary: the configured dialog, the program's own errors with
# their one line on stderr, a bare file name found beside the executable, and the process ending
# when the dialog closes.
source "$(dirname "$0")/lib.sh"
start_display

cfg="$WORK/lunch.cfg"
printf '[Message1]\nText=Lunch is ready^Come down\nType=2\nDelay=FALSE\nTime=0\nButtons=OK\n' >"$cfg"

# A message shown at once; Enter presses OK; status 0, nothing on stderr.
start_app "/c$cfg"
if id=$(wait_window Information 10); then
  pass "information dialog appears"
  shot cmdline-information
  [ -z "$(find_window Mivonel)" ] || fail "a main window is visible beside the dialog"
  expect_exit 0 "ends after OK" message_key_to "$id" Return
  [ ! -s "$APP_ERR" ] && pass "nothing on stderr" || fail "stderr: $(cat "$APP_ERR")"
else
  fail "no information dialog"
fi

# The program's own errors: the dialog titled $2, status 1, and exactly the line $3 on stderr.
check_error() {
  local what=$1 title=$2 expected=$3 other; shift 3
  start_app "$@"
  if id=$(wait_window "$title" 10); then
    for other in Information Warning Confirm; do
      [ -z "$(find_window "$other")" ] || fail "$what: a message '$other' beside the error"
    done
    expect_exit 1 "$what" key_to "$id" Return
    if [ "$(wc -l <"$APP_ERR")" = 1 ] && [ "$(cat "$APP_ERR")" = "$expected" ]; then
      pass "$what: one line on stderr"
    else
      fail "$what: stderr: $(cat -A "$APP_ERR")"
    fi
  else
    fail "$what: no '$title' dialog"
  fi
}
check_error "illegal command line" Error \
  "mivonel: Illegal command line format. Format MUST be in the format of <program name> /c<config file name>" \
  "/Cfoo.cfg"
check_error "missing file" Error "mivonel: File $WORK/none.cfg does not exist." "/c$WORK/none.cfg"
check_error "a folder is no file" Error "mivonel: File $WORK/ does not exist." "/c$WORK/"

# A bad Type ends the program once its error is closed: had the message come, the program would
# still be running with it open.
printf '[Message1]\nText=never\nType=x\nDelay=FALSE\n' >"$WORK/bad.cfg"
check_error "bad Type" Error \
  "mivonel: Type Of message is incorrect. Never modify the config file manually!" "/c$WORK/bad.cfg"

# A Time that cannot be read: the default error box, captioned with the program's title.
printf '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=abc\nButtons=OK\n' >"$WORK/minutes.cfg"
check_error "Time not a number" Mivonel "mivonel: 'abc' is not a valid integer value" \
  "/c$WORK/minutes.cfg"
printf '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=25:00:00\nButtons=OK\n' >"$WORK/time.cfg"
check_error "Time not a time" Mivonel "mivonel: '25:00:00' is not a valid time" "/c$WORK/time.cfg"

# A name without a folder is looked up beside the executable, not in the current folder.
mkdir "$WORK/bin" "$WORK/elsewhere"
cp "$MIVONEL" "$WORK/bin/mivonel"
printf '[Message1]\nText=beside the program\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/bin/msg.cfg"
printf '[Message1]\nText=in the current folder\nType=1\nDelay=FALSE\nButtons=OK\n' >"$WORK/elsewhere/msg.cfg"
for argument in /cmsg.cfg x/cmsg.cfg; do
  APP_ERR="$WORK/stderr.$RANDOM"
  (cd "$WORK/elsewhere" && exec "$WORK/bin/mivonel" "$argument" 2>"$APP_ERR") &
  APP_PID=$!
  pids+=("$APP_PID")
  if id=$(wait_window Information 10); then
    [ -z "$(find_window Warning)" ] || fail "$argument: the current folder's file was read"
    expect_exit 0 "$argument: the file beside the executable" message_key_to "$id" Return
  else
    fail "$argument: no message from the file beside the executable; stderr: $(cat "$APP_ERR")"
    kill "$APP_PID" 2>/dev/null || true
  fi
done

# Names that are not UTF-8 (Latin-1 "\xe9"): the file is opened by the bytes given, the folder
# of the executable by its own; a name shown has U+FFFD for each such byte.
latin=$'\xe9' replacement=$'\xef\xbf\xbd'
printf '[Message1]\nText=named in Latin-1\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/latin$latin.cfg"
mkdir "$WORK/bin$latin"
cp "$MIVONEL" "$WORK/bin$latin/mivonel"
printf '[Message1]\nText=beside the program\nType=2\nDelay=FALSE\nButtons=OK\n' \
  >"$WORK/bin$latin/msg.cfg"
for run in "file:$MIVONEL:/c$WORK/latin$latin.cfg" "folder:$WORK/bin$latin/mivonel:/cmsg.cfg"; do
  IFS=: read -r what program argument <<<"$run"
  APP_ERR="$WORK/stderr.$RANDOM"
  "$program" "$argument" 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
  return_ends_message "a $what named in Latin-1 shows its message" 10
done
check_error "a missing file named in Latin-1" Error \
  "mivonel: File $WORK/none$replacement.cfg does not exist." "/c$WORK/none$latin.cfg"

# No buttons: Esc and Enter leave it open, once the program has handled them; only the close box
# closes it.
printf '[Message1]\nText=no buttons here\nType=1\nDelay=FALSE\nButtons=\n' >"$WORK/nobuttons.cfg"
start_app "/c$WORK/nobuttons.cfg"
if id=$(wait_window Warning 10); then
  past_guard "$id"
  if closed_by=$(keys_leave_open "$id" Escape Return); then
    pass "Esc and Enter leave a dialog without buttons open"
  else
    fail "closed by $closed_by"
  fi
  expect_exit 0 "close box ends the program" key_to "$id" alt+F4
else
  fail "no warning dialog"
fi

# Markup stays text; the dialog can be read back from the window title at least.
printf '[Message1]\nText=<b>bold</b>\nType=3\nDelay=FALSE\nButtons=YESNO\n' >"$WORK/markup.cfg"
start_app "/c$WORK/markup.cfg"
if id=$(wait_window Confirm 10); then
  shot cmdline-confirm
  expect_exit 0 "Esc presses No" message_key_to "$id" Escape
else
  fail "no confirm dialog"
fi

finish
