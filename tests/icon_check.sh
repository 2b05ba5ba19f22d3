#!/usr/bin/env bash
# The launcher icon a desktop gets from an installed build: the drawing in hicolor's scalable
# folder and a PNG of each usual size, each a picture of that size mostly covered by the drawing.
# usage: icon_check.sh <build dir>   (the build must have been built)
set -euo pipefail

build=${1:?usage: $0 <build dir>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
hicolor=$work/prefix/share/icons/hicolor

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

svg=$hicolor/scalable/apps/mivonel.svg
if [ -f "$svg" ] && grep -qE '<(path|circle|rect)' "$svg"; then
  pass "a drawing in scalable/apps"
else
  fail "no drawing in $svg"
fi
for size in 16 22 24 32 48 64 128 256; do
  png=$hicolor/${size}x${size}/apps/mivonel.png
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  read -r w h < <(identify -format '%w %h\n' "$png")
  [ "$w $h" = "$size $size" ] && pass "${size}x${size}: its size" || fail "${size}x${size} is ${w}x${h}"
  opaque=$(convert "$png" -alpha extract -format '%[fx:mean]' info:)
  awk -v c="$opaque" 'BEGIN { exit !(c > 0.3) }' && pass "${size}x${size}: drawn" ||
    fail "${size}x${size}: only ${opaque} of it is drawn"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
