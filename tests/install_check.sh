#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a desktop gets from it: the program, a
# valid desktop entry that starts it, the icon that entry names, and a man page that formats
# without a warning.
# usage: install_check.sh [build dir]   (without one, the sources are built in a scratch folder)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -ge 1 ]; then
  build=$1
else
  build=$work/build
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$source_dir" -B "$build" "${generator[@]}" -DMIVONEL_TESTS=OFF >/dev/null
  cmake --build "$build" --target mivonel >/dev/null
fi

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

bin=$prefix/bin/mivonel
desktop=$prefix/share/applications/mivonel.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/mivonel.svg
manpage=$prefix/share/man/man1/mivonel.1

[ -x "$bin" ] && pass "program installed" || fail "no executable $bin"
[ -f "$icon" ] && pass "icon installed" || fail "no icon $icon"
[ -f "$desktop" ] && pass "desktop entry installed" || fail "no desktop entry $desktop"
[ -f "$manpage" ] && pass "man page installed" || fail "no man page $manpage"

if [ -f "$desktop" ]; then
  if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    pass "desktop entry is valid"
  else
    fail "desktop-file-validate: $out"
  fi
  # The entry starts the installed program with no argument, and names the installed icon.
  value() { sed -n "s/^$1=//p" "$desktop"; }
  exec_line=$(value Exec)
  [ "$exec_line" = mivonel ] && pass "Exec starts the editor" || fail "Exec=$exec_line"
  [ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec names no installed program: $exec_line"
  icon_name=$(value Icon)
  [ "$icon_name.svg" = "$(basename "$icon")" ] && pass "Icon names the installed icon" ||
    fail "Icon=$icon_name, installed $(basename "$icon")"
fi

if [ -f "$manpage" ]; then
  lint=$(groff -man -Tutf8 -ww -z "$manpage" 2>&1) || true
  if command -v mandoc >/dev/null; then
    lint+=$(mandoc -Tlint -W warning "$manpage" 2>&1) || true
  fi
  if command -v man >/dev/null; then
    lint+=$(MANWIDTH=80 man -l "$manpage" 2>&1 >/dev/null) || true
  fi
  [ -z "$lint" ] && pass "man page formats without warnings" || fail "man page: $lint"
  text=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null)
  for section in SYNOPSIS "CONFIG FILE" "EXIT STATUS" FILES; do
    grep -q "^$section" <<<"$text" || fail "man page has no $section section"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
