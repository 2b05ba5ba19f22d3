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
  rm -rf "$WORK"
}
trap cleanup EXIT

start_display() {
  local fd_file="$WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$fd_file")"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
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

activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; }
key_to() { activate "$1"; shift; xdotool key --clearmodifiers "$@"; }
shot() { import -window root "$SHOTS/$1.png" 2>/dev/null || true; }

# Starts mivonel with the given arguments in the background; sets APP_PID and APP_ERR.
start_app() {
  APP_ERR="$WORK/stderr.$RANDOM"
  "$MIVONEL" "$@" 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
