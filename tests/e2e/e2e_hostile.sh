#!/usr/bin/env bash
# Hostile config files through the real binary: garbage, huge and odd files, every Type and Buttons
# form. Each run shows the expected dialog, ends once it is closed, and exits with the status that
# says whether a message was delivered (0) or the program reported its own error (1).
source "$(dirname "$0")/lib.sh"
start_display

# Runs mivonel on config file $2 and expects the dialogs titled $3 (comma-separated, in the order
# they come), each sent keys $4 in turn: every key but the last must leave it open, the last must
# close it. Then exit status $5.
expect_run() {
  local what=$1 cfg=$2 titles=$3 keys=$4 status=$5 id title kept last
  start_app "/c$cfg"
  local IFS_SAVE=$IFS
  IFS=,
  for title in $titles; do
    IFS=$IFS_SAVE
    if ! id=$(wait_window "$title" 20); then
      fail "$what: no '$title' dialog"
      kill "$APP_PID" 2>/dev/null || true
      wait_exit "$APP_PID" 5 || true
      return
    fi
    # shellcheck disable=SC2086
    set -- $keys
    last=${!#}
    if ! kept=$(keys_leave_open "$id" "${@:1:$#-1}"); then
      fail "$what: '$title' closed by $kept"
      kill "$APP_PID" 2>/dev/null || true
      wait_exit "$APP_PID" 5 || true
      return
    fi
    key_to "$id" "$last" 2>/dev/null || true
    if ! wait_gone "$id" 10; then
      fail "$what: '$title' not closed by $last"
      kill "$APP_PID" 2>/dev/null || true
      wait_exit "$APP_PID" 5 || true
      return
    fi
  done
  IFS=$IFS_SAVE
  if ! wait_exit "$APP_PID" 5; then
    fail "$what: still running after the dialogs closed"
    kill -9 "$APP_PID" 2>/dev/null || true
    return
  fi
  if [ "$EXIT_STATUS" = "$status" ]; then
    pass "$what: '$titles', status $status"
  else
    fail "$what: status $EXIT_STATUS, expected $status; stderr: $(head -c 300 "$APP_ERR")"
  fi
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$APP_ERR"; then
    fail "$what: sanitizer report"
    head -n 40 "$APP_ERR" >&2
  fi
}

n=0
cfg_of() { n=$((n + 1)); local f="$WORK/c$n.cfg"; printf "$@" >"$f"; echo "$f"; }
msg() { cfg_of '[Message1]\nText=%s\nType=%s\nDelay=FALSE\nTime=0\nButtons=%s\n' "$1" "$2" "$3"; }

# ---- Type in every form: decimal, $hex, 0x, 0X, out of range, missing, not a number.
expect_run "Type=0" "$(msg hello 0 OK)" Error Return 0
expect_run "Type=1" "$(msg hello 1 OK)" Warning Return 0
expect_run "Type=\$2" "$(msg hello '$2' OK)" Information Return 0
expect_run "Type=0x3" "$(msg hello 0x3 YESNO)" Confirm Escape 0
expect_run "Type=0X1" "$(msg hello 0X1 OK)" Warning Return 0
expect_run "Type=7 keeps the first kind" "$(msg hello 7 OK)" Error Return 0
expect_run "Type missing" "$(cfg_of '[Message1]\nText=hello\nDelay=FALSE\n')" Error Return 1
expect_run "Type=x" "$(msg hello x OK)" Error Return 1

# ---- Buttons in every form.
expect_run "Buttons=ALL" "$(msg hello 2 ALL)" Information Return 0
expect_run "Buttons=all (no keyword)" "$(msg hello 2 all)" Information "Return Escape alt+F4" 0
expect_run "Buttons empty" "$(msg hello 2 '')" Information "Return Escape alt+F4" 0
expect_run "Buttons=OKCANCEL" "$(msg hello 2 OKCANCEL)" Information Escape 0
expect_run "Buttons=NOIGNORE: No is the cancel button" "$(msg hello 1 NOIGNORE)" Warning Escape 0
expect_run "Buttons=ABORTRETRYIGNORE: no cancel button" "$(msg hello 0 ABORTRETRYIGNORE)" Error "Escape Return" 0

# ---- Time the program cannot read: the default error box, captioned with the program's title.
expect_run "Time=25:99" "$(cfg_of '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=25:99\nButtons=OK\n')" Mivonel Return 1
expect_run "Time=abc" "$(cfg_of '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=abc\nButtons=OK\n')" Mivonel Return 1
# A bad Type does not stop the load: the missing Time (Delay defaults to TRUE) raises its own error.
expect_run "Type and Time missing" "$(cfg_of '[Message1]\nText=t\n')" Error,Mivonel Return 1

# ---- Hostile content.
garbage="$WORK/garbage.cfg"
head -c 65536 /dev/urandom >"$garbage"
expect_run "binary garbage" "$garbage" Error,Mivonel Return 1

nul="$WORK/nul.cfg"
printf '[Message1]\nText=before\0after\nType=1\nDel\0ay=FALSE\nDelay=FALSE\nButtons=OK\n\0\0\0' >"$nul"
expect_run "NUL bytes" "$nul" Warning Return 0

control="$WORK/control.cfg"
printf '[Message1]\nText=bell\a esc\033[31m back\b tab\t del\177 ff\f vt\v\nType=2\nDelay=FALSE\nButtons=OK\n' >"$control"
expect_run "control characters" "$control" Information Return 0

expect_run "markup <b>" "$(msg '<b>x</b>' 3 YESNO)" Confirm Escape 0
expect_run "markup <img>" "$(msg "<img src=\"$WORK/none.png\"><img src=\"http://example.invalid/x.png\">" 2 OK)" Information Return 0

long="$WORK/long.cfg"
{
  printf '[Message1]\nType=1\nDelay=FALSE\nButtons=OK\nText='
  head -c 5000000 /dev/zero | tr '\0' 'x'
  printf '\n'
} >"$long"
expect_run "5 MB Text line" "$long" Warning Return 0

huge="$WORK/huge.cfg"
{
  printf '[Message1]\nType=2\nDelay=FALSE\nButtons=OK\n'
  head -c 75000000 /dev/urandom | base64 -w 100
  printf 'Text=found at the end\n'
} >"$huge"
expect_run "100 MB file, Text at its end" "$huge" Information Return 0
rm -f "$huge" "$long"

finish
