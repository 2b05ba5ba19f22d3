#!/usr/bin/env bash
# Shared set-up of the end-to-end runs: a private X server with a window manager, and helpers to
# find windows and act on them as a person would.
set -euo pipefail

MIVONEL=${1:?usage: $0 <path to mivonel>}
MIVONEL=$(readlink -f "$MIVONEL")
WORK=$(mktemp -d)
SHOTS=${MIVONEL_E2E_SHOTS:-$WORK}
failures=0
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  if [ -n "${ETC_LAYER:-}" ]; then
    umount /etc 2>/dev/null || true
    umount "$ETC_LAYER" 2>/dev/null || true
    rmdir "$ETC_LAYER" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the X server with one screen of $1 (default 1280x1024) and the window manager, with the
# openbox configuration $2 in place of the default one where given.
start_display() {
  local fd_file="$WORK/display" size=${1:-1280x1024}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$fd_file")"
  start_window_manager "${2:-}"
}

# Starts the window manager on the X server of $DISPLAY, with the openbox configuration $1 in place
# of the default one where given, and sets the environment Qt is to meet there.
start_window_manager() {
  openbox --sm-disable ${1:+--config-file "$1"} >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR
  # Qt warns on stderr without one, and stderr must hold the program's own lines only.
  mkdir -p -m 700 "$WORK/xdg-runtime"
  export XDG_RUNTIME_DIR=$WORK/xdg-runtime
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What the script needs is not here: skipped (status 77) with the reason, but in CI a failure.
cannot_run() {
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $*" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

# openbox's configuration for this run: its rc.xml holding the settings $1, for start_display.
openbox_settings() {
  export XDG_CONFIG_HOME=$WORK/config
  mkdir -p "$XDG_CONFIG_HOME/openbox"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<openbox_config xmlns="http://openbox.org/3.4/rc">' "$1" '</openbox_config>' \
    >"$XDG_CONFIG_HOME/openbox/rc.xml"
}
pass() { echo "ok: $*"; }

# Visible windows whose name is exactly $1.
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true; }

# Waits up to $2 seconds (default 10) for a visible window named $1; prints its id.
wait_window() {
  local name=$1 timeout=${2:-10} id
  local end=$(($(date +%s%N) + timeout * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    id=$(find_window "$name")
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.02
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; sets EXIT_STATUS.
wait_exit() {
  local pid=$1 timeout=${2:-10}
  local end=$(($(date +%s) + timeout))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$(date +%s)" -ge "$end" ]; then EXIT_STATUS=timeout; return 1; fi
    sleep 0.02
  done
  set +e
  wait "$pid"
  EXIT_STATUS=$?
  set -e
  return 0
}

# Closes the program started last with the command $3... (none where it was closed already),
# waits up to 10 s for it to end and checks that it ended with status $1; $2 says what ended it.
# A program still running then is killed, so that no later run meets its windows. Sets
# EXIT_STATUS.
expect_exit() {
  local status=$1 what=$2
  shift 2
  [ $# -eq 0 ] || "$@"
  if ! wait_exit "$APP_PID" 10; then
    fail "$what: still running after 10 s"
    kill -9 "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  elif [ "$EXIT_STATUS" = "$status" ]; then
    pass "$what: status $status"
  else
    fail "$what: status $EXIT_STATUS, expected $status"
  fi
}

# Waits up to $2 seconds (default 10) until window $1 is no longer on the screen.
wait_gone() {
  local id=$1 timeout=${2:-10}
  local end=$(($(date +%s%N) + timeout * 1000000000))
  while is_viewable "$id"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.02
  done
}

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# The window's _NET_WM_USER_TIME: Qt sets it to each key press's time as it reads the press.
user_time() { xprop -id "$1" _NET_WM_USER_TIME 2>/dev/null | sed -n 's/^.* = //p'; }

# Returns once the program owning the focused window $1 has handled every key sent to it so far;
# fails when the window went away meanwhile. Each Shift press, which no window of the program acts
# on, changes the user time once the program has read it. Three of them, each sent after the last
# was read, lie a full turn of the program's event loop after the keys before them: those keys have
# been dispatched, and what they asked of the X server (an unmap) was done before the last change.
keys_handled() {
  local id=$1 before now i end
  for i in 1 2 3; do
    before=$(user_time "$id")
    [ -n "$before" ] || return 1
    xdotool key --clearmodifiers shift
    end=$(($(date +%s%N) + 10 * 1000000000))
    while :; do
      now=$(user_time "$id")
      [ -n "$now" ] && is_viewable "$id" || return 1
      [ "$now" = "$before" ] || break
      [ "$(date +%s%N)" -lt "$end" ] || return 1
      sleep 0.02
    done
  done
}

# Sends keys $2... to window $1 one at a time; each must leave it open.
keys_leave_open() {
  local id=$1 key
  shift
  for key in "$@"; do
    key_to "$id" "$key"
    keys_handled "$id" && is_viewable "$id" || { echo "$key"; return 1; }
  done
}

activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; }
key_to() { activate "$1"; shift; xdotool key --clearmodifiers "$@"; }

# Whether window $1 keeps above the other windows, as a message that comes unasked does.
is_above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_ABOVE'; }

# A message that comes unasked (the command line's, the one OK delivers) holds back the keys that
# reach it within 0.7 s of its appearing, of its getting the keyboard, or of a key it held back.
# Gives window $1 the keyboard and, where it is such a message, waits past that; keys it lets
# through do not restart the wait. A box the user asked for answers at once.
past_guard() { activate "$1"; if is_above "$1"; then sleep 0.8; fi; }
message_key_to() { past_guard "$1"; shift; xdotool key --clearmodifiers "$@"; }

# Waits up to $2 seconds for the message of the program started last (titled Information) and
# ends it with Return, which must end the program with status 0; $1 says what is checked.
return_ends_message() {
  local id
  if id=$(wait_window Information "$2"); then
    expect_exit 0 "$1" message_key_to "$id" Return
  else
    fail "$1: no message; stderr: $(head -c 300 "$APP_ERR")"
    kill "$APP_PID" 2>/dev/null || true
  fi
}

# Clicks at a point of the editor's client area (below its menu bar), as laid out in the window.
click_at() {
  local id=$1 x=$2 y=$3 height menubar
  height=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {split($2, a, "x"); print a[2]}')
  menubar=$((height - 379))
  xdotool mousemove --window "$id" "$x" $((y + menubar)) click 1
}
shot() { import -window root "$SHOTS/$1.png" 2>/dev/null || true; }

# Starts mivonel with the given arguments in the background; sets APP_PID and APP_ERR.
start_app() {
  APP_ERR="$WORK/stderr.$RANDOM"
  "$MIVONEL" "$@" 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
}

# Waits up to 10 s until process $1 is in its wait: it then catches SIGTERM.
wait_waiting() {
  local pid=$1 mask end=$(($(date +%s) + 10))
  while [ "$(date +%s)" -lt "$end" ]; do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((16#$mask & (1 << 14)) != 0)) && return 0
    sleep 0.02
  done
  return 1
}

# For a script run in a private mount namespace of its own (unshare -m, as root): lays a layer
# over /etc that only this script and the programs it starts see, in which the zone link can be
# replaced as the tools that change the zone replace it. Fails where no such layer can be made.
private_etc() {
  ETC_LAYER=$(mktemp -d)
  mount -t tmpfs tmpfs "$ETC_LAYER" || return 1
  mkdir "$ETC_LAYER/upper" "$ETC_LAYER/work"
  mount -t overlay overlay \
    -o "lowerdir=/etc,upperdir=$ETC_LAYER/upper,workdir=$ETC_LAYER/work" /etc
}

# The zone files there and a layer over /etc in which to replace the zone link; skipped (status 77)
# without them.
zone_replaceable_or_skip() {
  if [ ! -d /usr/share/zoneinfo/Etc ]; then
    echo "skipped: no zoneinfo files"
    exit 77
  fi
  if ! private_etc; then
    echo "skipped: no layer over /etc (overlayfs) in this mount namespace"
    exit 77
  fi
}

# Replaces /etc/localtime by a link to the zone file $1 in one rename, as timedatectl does.
use_zone_link() {
  ln -sfn "$1" /etc/.localtime.mivonel-e2e
  mv -T /etc/.localtime.mivonel-e2e /etc/localtime
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
