#!/usr/bin/env bash
# Failures through the real binary: started with standard streams closed, an exception nobody
# expected in command-line mode, and the one stderr line each error of the command line writes.
source "$(dirname "$0")/lib.sh"
start_display

# Without a runtime folder Qt warns on stderr; here stderr holds only the program's own lines.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

printf '[Message1]\nText=Streams\nType=2\nDelay=FALSE\nButtons=OK\n' >"$WORK/ok.cfg"

# The dialog titled $2 appears for APP_PID; Return closes it (once a message that came unasked
# takes keys); the status is $3.
expect_dialog() {
  local what=$1 title=$2 status=$3 id
  if ! id=$(wait_window "$title" 20); then
    fail "$what: no '$title' dialog"
    kill "$APP_PID" 2>/dev/null || true
    wait_exit "$APP_PID" 5 || true
    return
  fi
  expect_exit "$status" "$what: '$title' closed" message_key_to "$id" Return
}

# stderr holds exactly the line $2 (sanitizer notes about a refused allocation aside).
expect_stderr() {
  local what=$1 expected=$2 got
  got=$(grep -v -E '^==[0-9]+==WARNING: AddressSanitizer failed to allocate' "$APP_ERR" || true)
  [ "$got" = "$expected" ] && [ "$(grep -c -v -E '^==[0-9]+==' "$APP_ERR")" = 1 ] &&
    pass "$what: one line on stderr" || fail "$what: stderr: $(head -c 600 "$APP_ERR")"
}

# ---- Closed standard streams: the display connection must not take descriptor 2 (or 0, 1).
"$MIVONEL" "/c$WORK/none.cfg" 2>&- &
APP_PID=$!
pids+=("$APP_PID")
expect_dialog "stderr closed, missing file" Error 1

(
  unset XDG_RUNTIME_DIR
  exec "$MIVONEL" "/c$WORK/ok.cfg" 2>&-
) &
APP_PID=$!
pids+=("$APP_PID")
expect_dialog "stderr closed, Qt warning of no runtime folder" Information 0

"$MIVONEL" "/c$WORK/ok.cfg" <&- >&- 2>&- &
APP_PID=$!
pids+=("$APP_PID")
expect_dialog "all three closed" Information 0

"$MIVONEL" <&- >&- 2>&- &
APP_PID=$!
pids+=("$APP_PID")
if id=$(wait_window "Mivonel v1.03" 20); then
  pass "all three closed, editor: the editor appears"
  expect_exit 0 "all three closed, editor: Esc ends it" key_to "$id" Escape
else
  fail "all three closed, editor: no editor window"
fi

# ---- Standard error into a pipe whose reader is gone (`| true`): the line is lost as any failed
# write, not the program by SIGPIPE; the box appears and the status is the error's.
(
  set +e
  "$MIVONEL" "/c$WORK/none.cfg" 2>&1 | true
  echo "${PIPESTATUS[0]}" >"$WORK/piped.status"
) &
piped=$!
pids+=("$piped")
if id=$(wait_window Error 20); then
  key_to "$id" Return
  wait_exit "$piped" 10 || true
  [ "$(cat "$WORK/piped.status" 2>/dev/null)" = 1 ] &&
    pass "stderr into a closed pipe: 'Error' box, status 1" ||
    fail "stderr into a closed pipe: status $(cat "$WORK/piped.status" 2>/dev/null)"
else
  wait_exit "$piped" 5 || true
  fail "stderr into a closed pipe: no 'Error' box, status $(cat "$WORK/piped.status" 2>/dev/null)"
fi

# ---- One stderr line per error; the dialog has the path as it is.
start_app "/c$WORK/no"$'\n'"such"$'\t'"file.cfg"
expect_dialog "line break and tab in the path" Error 1
expect_stderr "line break and tab in the path" "mivonel: File $WORK/no\\nsuch\\tfile.cfg does not exist."

printf '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=R&D\nButtons=OK\n' >"$WORK/rd.cfg"
start_app "/c$WORK/rd.cfg"
expect_dialog "minutes R&D" Mivonel 1
expect_stderr "minutes R&D" "mivonel: 'R&D' is not a valid integer value"

# ---- An exception nobody expected: a Text of 30 MB (under the size limit) under a memory limit
# that leaves room for the file but not for its text as well. The limit is the least address space
# in which a small message still shows, found by halving, plus 40 MB; with AddressSanitizer, which
# cannot run under a limit, it refuses large allocations instead.
big="$WORK/big.cfg"
{
  printf '[Message1]\nType=2\nDelay=FALSE\nButtons=OK\nText='
  head -c 30000000 /dev/zero | tr '\0' 'x'
  printf '\n'
} >"$big"
# Whether the small message shows within $1 KiB of address space.
shows_within() {
  ( ulimit -v "$1"; exec "$MIVONEL" "/c$WORK/ok.cfg" ) 2>/dev/null &
  local pid=$! id shown=1
  pids+=("$pid")
  local end=$(($(date +%s) + 10))
  while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ]; do
    id=$(xdotool search --onlyvisible --pid "$pid" --name '^Information$' 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      shown=0
      key_to "$id" alt+F4
      break
    fi
    sleep 0.05
  done
  wait_exit "$pid" 10 || kill -9 "$pid" 2>/dev/null || true
  return $shown
}
if grep -qa __asan_init "$MIVONEL"; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:allocator_may_return_null=1:max_allocation_size_mb=30"
  start_app "/c$big"
else
  low=16384 high=4194304
  shows_within "$high" || fail "the small message does not show within 4 GiB"
  while [ $((high - low)) -gt 4096 ]; do
    mid=$(((low + high) / 2))
    if shows_within "$mid"; then high=$mid; else low=$mid; fi
  done
  APP_ERR="$WORK/stderr.big"
  (
    ulimit -v $((high + 40000))
    exec "$MIVONEL" "/c$big"
  ) 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
fi
expect_dialog "30 MB Text, memory short" Mivonel 1
expect_stderr "30 MB Text, memory short" "mivonel: std::bad_alloc"
rm -f "$big"

# ---- Geometry on a real window manager: the title of an empty dialog, nine buttons at scale 2.
printf '[Message1]\nText=\nType=2\nDelay=FALSE\nButtons=\n' >"$WORK/empty.cfg"
start_app "/c$WORK/empty.cfg"
if id=$(wait_window Information 20); then
  shot failures-empty
  width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
  [ "${width:-0}" -ge 160 ] && pass "empty dialog: $width pixels wide, room for its title" ||
    fail "empty dialog: only ${width:-?} pixels wide"
  expect_exit 0 "empty dialog: the close box ends it" key_to "$id" alt+F4
else
  fail "empty dialog: no Information dialog"
fi

printf '[Message1]\nText=Nine buttons\nType=2\nDelay=FALSE\nButtons=ALL\n' >"$WORK/nine.cfg"
QT_SCALE_FACTOR=2 start_app "/c$WORK/nine.cfg"
if id=$(wait_window Information 20); then
  shot failures-nine-scale2
  eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|WIDTH)=')"
  screen=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  [ "$X" -ge 0 ] && [ $((X + WIDTH)) -le "$screen" ] &&
    pass "nine buttons at scale 2: on the screen ($X + $WIDTH <= $screen)" ||
    fail "nine buttons at scale 2: $X + $WIDTH beyond $screen"
  expect_exit 0 "nine buttons at scale 2: OK ends it" message_key_to "$id" Return
else
  fail "nine buttons at scale 2: no Information dialog"
fi

finish
