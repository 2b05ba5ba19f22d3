#!/usr/bin/env bash
# Hostile config files through the real binary: garbage, huge and odd files, files that cannot be
# read, UTF-16, every Type and Buttons form. Each run shows the expected dialog, ends once it is
# closed, and exits with the status that says whether a message was delivered (0) or the program
# reported its own error (1).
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
    past_guard "$id"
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
  expect_exit "$status" "$what: '$titles' closed"
  [ "$EXIT_STATUS" = "$status" ] || echo "  stderr: $(head -c 300 "$APP_ERR")" >&2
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

big="$WORK/big.cfg"
{
  printf '[Message1]\nType=2\nDelay=FALSE\nButtons=OK\n'
  head -c 22000000 /dev/urandom | base64 -w 100
  printf 'Text=found at the end\n'
} >"$big"
expect_run "30 MB file, Text at its end" "$big" Information Return 0
rm -f "$big" "$long"

# ---- Files read through AT-SPI: the dialog's text as shown, then OK pressed through it.
# Each run has its own session bus, so that it can run as another user too.
reader_script=$(readlink -f "$(dirname "$0")/atspi_dump.py")
# usage: run_reading <mivonel> <argument> <stderr file> <reader> <texts file> <title>, as the user
# that the command prefix in the array as_user gives; prints the exit status.
run_reading() {
  "${as_user[@]}" dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    bus=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" "$2" 2>"$3" &
    app=$!
    env -u PYTHONPATH -u PYTHONHOME /usr/bin/python3 "$4" --pid "$app" --window "$6" --press OK \
      >"$5" 2>&1
    status=timeout
    for _ in $(seq 200); do
      if ! kill -0 "$app" 2>/dev/null; then
        wait "$app" && status=0 || status=$?
        break
      fi
      sleep 0.05
    done
    [ "$status" = timeout ] && kill -9 "$app" 2>/dev/null
    kill "$bus" 2>/dev/null
    echo "$status"
  ' _ "$@" 2>/dev/null
}

# Expects the dialog titled $3 with the one text $4, then status $5; an error (status 1) also as the
# one line of stderr. $2: the config file; $6 (optional): run as nobody.
expect_text() {
  local what=$1 cfg=$2 title=$3 text=$4 status=$5 as_nobody=${6:-} as_user=() bin=$MIVONEL
  # Names of their own: $RANDOM's few values meet again over a run of many dialogs.
  local reader=$reader_script err texts runtime
  err=$(mktemp "$WORK/stderr.XXXXXX") texts=$(mktemp "$WORK/texts.XXXXXX")
  runtime=$(mktemp -d "$WORK/runtime.XXXXXX")
  if [ -n "$as_nobody" ]; then
    bin=$WORK/nobody/mivonel reader=$WORK/nobody/atspi_dump.py
    chown nobody "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$WORK/nobody")
    touch "$err" "$texts" && chown nobody "$err" "$texts"
  fi
  local got
  got=$(XDG_RUNTIME_DIR=$runtime run_reading "$bin" "/c$cfg" "$err" "$reader" "$texts" "$title")
  local labels
  labels=$(grep -E '^[0-9]+\|label\|' "$texts" | cut -d'|' -f3- || true)
  if grep -qE "^0\|alert\|$title\$" "$texts" && [ "$labels" = "$text" ]; then
    pass "$what: '$title' says $text"
  else
    fail "$what: dialog: $(tr '\n' ';' <"$texts")"
  fi
  [ "$got" = "$status" ] && pass "$what: status $status" || fail "$what: status $got, expected $status"
  if [ "$status" = 1 ]; then
    local line="mivonel: ${text%.}"
    [ "$(cat "$err")" = "$line" ] && pass "$what: stderr is one line" ||
      fail "$what: stderr: $(head -c 300 "$err")"
  fi
}

# Permissions stop root only through another user; the program and the reader are copied where
# that user reaches them.
mkdir -m 755 "$WORK/nobody"
cp "$MIVONEL" "$reader_script" "$WORK/nobody/"
chmod 711 "$WORK"
locked="$WORK/nobody/locked.cfg"
printf '[Message1]\nText=secret\nType=2\nDelay=FALSE\nButtons=OK\n' >"$locked"
chmod 000 "$locked"
if [ "$(id -u)" -eq 0 ]; then
  expect_text "mode 000, as nobody" "$locked" Mivonel "Unable to read $locked: Permission denied." 1 nobody
else
  expect_text "mode 000" "$locked" Mivonel "Unable to read $locked: Permission denied." 1
fi

fifo="$WORK/fifo.cfg"
mkfifo "$fifo"
expect_text "FIFO without a writer" "$fifo" Mivonel "Unable to read $fifo: not a regular file." 1
expect_text "endless device" /dev/zero Mivonel "Unable to read /dev/zero: not a regular file." 1
# A name that is not UTF-8 (Latin-1 "\xe9") is shown with U+FFFD in the dialog and on stderr.
mkfifo "$WORK/fifo"$'\xe9'".cfg"
expect_text "FIFO named in Latin-1" "$WORK/fifo"$'\xe9'".cfg" Mivonel \
  "Unable to read $WORK/fifo"$'\xef\xbf\xbd'".cfg: not a regular file." 1

sparse="$WORK/sparse.cfg"
printf '[Message1]\nText=never\nType=2\nDelay=FALSE\nButtons=OK\n' >"$sparse"
truncate -s 4G "$sparse"
expect_text "4 GB sparse file" "$sparse" Mivonel "Unable to read $sparse: larger than 32 MiB." 1
rm -f "$sparse"

huge="$WORK/huge.cfg"
{
  printf '[Message1]\nType=2\nDelay=FALSE\nButtons=OK\n'
  head -c 75000000 /dev/urandom | base64 -w 100
  printf 'Text=found at the end\n'
} >"$huge"
expect_text "100 MB file" "$huge" Mivonel "Unable to read $huge: larger than 32 MiB." 1
rm -f "$huge"

utf16() { # <byte-order mark> <iconv encoding> <text>
  local f="$WORK/utf16.$2.cfg"
  { printf "$1"; printf '[Message1]\r\nText=%s\r\nType=2\r\nDelay=FALSE\r\nButtons=OK\r\n' "$3" |
    iconv -f UTF-8 -t "$2"; } >"$f"
  echo "$f"
}
expect_text "UTF-16 LE" "$(utf16 '\xff\xfe' UTF-16LE 'Grüße, 1 € 😀')" Information "Grüße, 1 € 😀" 0
expect_text "UTF-16 BE" "$(utf16 '\xfe\xff' UTF-16BE 'Grüße, 1 € 😀')" Information "Grüße, 1 € 😀" 0

finish
