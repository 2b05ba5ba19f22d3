#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a desktop gets from it: the program and
# its --version, a valid desktop entry that starts it, the icon that entry names, valid AppStream
# metainfo that launches that entry, a man page that formats without a warning, the copyright and
# the changelog.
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
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1 || true)
docs=$prefix/share/doc/mivonel

[ -x "$bin" ] && pass "program installed" || fail "no executable $bin"
[ -f "$icon" ] && pass "icon installed" || fail "no icon $icon"
[ -f "$desktop" ] && pass "desktop entry installed" || fail "no desktop entry $desktop"
[ -f "$manpage" ] && pass "man page installed" || fail "no man page $manpage"
[ -n "$metainfo" ] && pass "metainfo installed" || fail "no metainfo in $prefix/share/metainfo"
[ -f "$docs/copyright" ] && pass "copyright installed" || fail "no $docs/copyright"
[ -f "$docs/changelog" ] && pass "changelog installed" || fail "no $docs/changelog"

if [ -x "$bin" ]; then
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --version 2>&1) || true
  [ "$version" = "mivonel 1.03" ] && pass "--version without a display" || fail "--version: $version"
fi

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

if [ -n "$metainfo" ]; then
  if command -v appstreamcli >/dev/null; then
    if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
      pass "metainfo is valid"
    else
      fail "appstreamcli validate: $out"
    fi
  else
    fail "no appstreamcli (Debian package appstream) to validate the metainfo"
  fi
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] && pass "metainfo file named by its id" ||
    fail "metainfo $(basename "$metainfo") holds id $id"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ "$launchable" = "$(basename "$desktop")" ] && pass "metainfo launches the desktop entry" ||
    fail "launchable $launchable"
  grep -q '<release version="1.03"' "$metainfo" && pass "metainfo names release 1.03" ||
    fail "no release 1.03 in the metainfo"
  grep -q '<screenshot type="default">' "$metainfo" && pass "metainfo has a screenshot" ||
    fail "no screenshot in the metainfo"
fi

if [ -f "$manpage" ]; then
  lint=$(groff -man -Tutf8 -ww -z "$manpage" 2>&1) || true
  # Both linters where present; CI installs them (mandoc, man-db), so they run there.
  if command -v mandoc >/dev/null; then
    lint+=$(mandoc -Tlint "$manpage" 2>&1) || true
  else
    echo "not checked: mandoc -Tlint (mandoc not installed)"
  fi
  if command -v man >/dev/null; then
    lint+=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) || true
  else
    echo "not checked: man --warnings (man-db not installed)"
  fi
  [ -z "$lint" ] && pass "man page formats without warnings" || fail "man page: $lint"
  # A date man page tools can read: a full year-month-day.
  grep -qE '^\.TH [A-Z]+ 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$manpage" && pass "man page dated" ||
    fail "man page date: $(grep '^\.TH' "$manpage")"
  text=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null)
  for section in SYNOPSIS OPTIONS "CONFIG FILE" "EXIT STATUS" FILES ENVIRONMENT; do
    grep -q "^$section" <<<"$text" || fail "man page has no $section section"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
