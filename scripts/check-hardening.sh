#!/usr/bin/env bash
# Reads the protections of a built ELF executable with readelf and fails when one is missing:
# stack protector, _FORTIFY_SOURCE, full RELRO (GNU_RELRO with immediate binding) and PIE.
# usage: check-hardening.sh <executable>
set -euo pipefail

binary=${1:?usage: $0 <executable>}
[ -f "$binary" ] || { echo "no file $binary" >&2; exit 2; }
command -v readelf >/dev/null || { echo "no readelf (Debian package binutils)" >&2; exit 2; }

header=$(readelf -h -W "$binary")
segments=$(readelf -l -W "$binary")
dynamic=$(readelf -d -W "$binary")
symbols=$(readelf --dyn-syms -W "$binary")

missing=0
check() {
  if [ "$2" = yes ]; then
    echo "ok: $1"
  else
    echo "missing: $1" >&2
    missing=$((missing + 1))
  fi
}
has() { grep -qE "$1" <<<"$2" && echo yes || echo no; }

# A function with a buffer on its stack calls __stack_chk_fail when its canary was overwritten.
check "stack protector" "$(has ' __stack_chk_fail(@|$)' "$symbols")"
# Checked variants of the string and stdio functions, other than the stack protector's own.
check "_FORTIFY_SOURCE" "$(grep -E ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" |
  grep -qvE ' __stack_chk_fail(@|$)' && echo yes || echo no)"
check "RELRO" "$(has '^ *GNU_RELRO ' "$segments")"
check "immediate binding (full RELRO)" "$(has '\((BIND_NOW|FLAGS)\) .*(BIND_NOW|NOW)' "$dynamic")"
pie=no
if grep -qE 'Type: +DYN ' <<<"$header" && grep -qE '\(FLAGS_1\) .*PIE' <<<"$dynamic"; then
  pie=yes
fi
check "PIE" "$pie"

if [ "$missing" -ne 0 ]; then
  echo "$binary: $missing protection(s) missing" >&2
  exit 1
fi
echo "$binary: all protections present"
