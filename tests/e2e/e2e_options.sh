#!/usr/bin/env bash
# --help and --version through the real binary: stdout, status 0, no display needed; a failed
# write is reported. Every other first argument keeps the command line of "mivonel /c<config file
# name>": near misses of the two options are the illegal command line, and a switch inside one
# names a config file.
source "$(dirname "$0")/lib.sh"

# Runs the binary without any display; sets OUT, ERR and STATUS.
run_headless() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$MIVONEL" "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  set -e
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

# name | arguments (blank-separated) | what stdout begins with
cases=(
  "--version|--version|mivonel 1.03"
  "--help|--help|Usage: mivonel"
  "--help with more arguments|--help /cmsg.cfg extra|Usage: mivonel"
  "--version with more arguments|--version --help|mivonel 1.03"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name arguments begins <<<"$entry"
  # shellcheck disable=SC2086
  run_headless $arguments
  [ "$STATUS" = 0 ] && pass "$name: status 0 without a display" || fail "$name: status $STATUS"
  [ "${OUT%%$'\n'*}" = "$begins" ] && pass "$name: stdout begins with $begins" ||
    fail "$name: stdout: ${OUT:0:200}"
  [ -z "$ERR" ] || fail "$name: stderr: $ERR"
done
run_headless --version
[ "$OUT" = "mivonel 1.03" ] && pass "--version prints exactly one line" || fail "--version: $OUT"

set +e
env -u DISPLAY "$MIVONEL" --help >/dev/full 2>"$WORK/err"
STATUS=$?
set -e
[ "$STATUS" = 1 ] && pass "--help to a full disk: status 1" || fail "--help >/dev/full: status $STATUS"
[ "$(cat "$WORK/err")" = "mivonel: cannot write to standard output: No space left on device" ] &&
  pass "--help to a full disk: one line on stderr" || fail "--help >/dev/full: stderr: $(cat "$WORK/err")"

start_display
export LC_ALL=C.UTF-8
check_error() {
  local what=$1 expected=$2; shift 2
  start_app "$@"
  if id=$(wait_window Error 10); then
    expect_exit 1 "$what" key_to "$id" Return
    grep -qxF -- "mivonel: $expected" "$APP_ERR" && pass "$what: stderr says so" ||
      fail "$what: stderr: $(cat "$APP_ERR")"
  else
    fail "$what: no error dialog"
  fi
}
illegal="Illegal command line format. Format MUST be in the format of <program name> /c<config file name>"
for argument in -h -v --Help --VERSION --version=1 --helpme "--help " -help; do
  check_error "$argument" "$illegal" "$argument"
done
exe_dir=$(dirname "$MIVONEL")
check_error "--version holding a switch" "File $exe_dir/x.cfg does not exist." "--version/cx.cfg"

finish
