#!/usr/bin/env bash
# scripts/check-hardening.sh against small programs built with every protection and with each one
# left out: it must pass the first and name exactly the one missing in each of the others.
# usage: hardening_check.sh [executable]   (with one, that executable is checked as well)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
checker=$source_dir/scripts/check-hardening.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A buffer on the stack (stack protector) filled by a checked function (_FORTIFY_SOURCE).
cat >"$work/probe.cpp" <<'CPP'
#include <cstdio>
#include <cstring>
int main(int argc, char** argv)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %s", argc, argc > 1 ? argv[1] : "probe");
    std::puts(buffer);
    return std::strlen(buffer) > 100;
}
CPP

all=(-O2 -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fPIE -pie
     -Wl,-z,relro -Wl,-z,now)

# name | flags added after the full set | the one line the checker must report
cases=(
  "every protection||"
  "no stack protector|-fno-stack-protector|missing: stack protector"
  "no _FORTIFY_SOURCE|-U_FORTIFY_SOURCE|missing: _FORTIFY_SOURCE"
  "no RELRO|-Wl,-z,norelro|missing: RELRO"
  "lazy binding|-Wl,-z,lazy|missing: immediate binding (full RELRO)"
  "no PIE|-fno-PIE -no-pie|missing: PIE"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name extra expected <<<"$entry"
  # shellcheck disable=SC2086
  if ! g++ "${all[@]}" $extra "$work/probe.cpp" -o "$work/probe" 2>"$work/cc.err"; then
    fail "$name: cannot build the probe: $(cat "$work/cc.err")"
    continue
  fi
  set +e
  "$checker" "$work/probe" >/dev/null 2>"$work/check.err"
  status=$?
  set -e
  reported=$(grep '^missing: ' "$work/check.err" || true)
  if [ -z "$expected" ]; then
    [ "$status" = 0 ] && [ -z "$reported" ] && pass "$name: passes" ||
      fail "$name: status $status, $(cat "$work/check.err")"
  else
    [ "$status" = 1 ] && [ "$reported" = "$expected" ] && pass "$name: $expected" ||
      fail "$name: status $status, reported: $reported"
  fi
done

if [ $# -ge 1 ]; then
  "$checker" "$1" && pass "$(basename "$1") is hardened" || fail "$(basename "$1") is not hardened"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
