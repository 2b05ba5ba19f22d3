#!/usr/bin/env bash
# The Debian package as a packager and a user meet it: builds the Release program and reads its
# hardening back, makes the .deb with cpack, runs lintian on it (no error may be reported), installs
# it with apt-get, runs the installed /usr/bin/mivonel (--version, the man page, and one command-line
# message under Xvfb), and removes it again. Installing needs root, as CI runs.
# usage: package_check.sh [build dir]   (build-release by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-release}")
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: installing the package with apt-get needs root" >&2
  exit 1
fi
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian readelf apt-get; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/install-deps.sh --package)" >&2; exit 1; }
done

echo "== build and hardening"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVONEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
bash "$root/scripts/check-hardening.sh" "$build/src/app/mivonel"

echo "== package"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/package/mivonel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb" >&2; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb")"
echo "Depends: $(dpkg-deb --field "$deb" Depends)"
echo "Recommends: $(dpkg-deb --field "$deb" Recommends)"

echo "== lintian $(dpkg-query -W -f='${Version}' lintian)"
# Not as root, which lintian advises against: from a copy that nobody can read.
lint_dir=$(mktemp -d)
cp "$deb" "$lint_dir/"
chmod 755 "$lint_dir"
chmod 644 "$lint_dir/$(basename "$deb")"
set +e
setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$lint_dir" \
  lintian --display-info --fail-on error "$lint_dir/$(basename "$deb")"
lint_status=$?
set -e
rm -rf "$lint_dir"
[ "$lint_status" -eq 0 ] || { echo "FAIL: lintian reports an error (status $lint_status)" >&2; exit 1; }
echo "lintian: no error"

source "$root/tests/e2e/lib.sh" /usr/bin/mivonel

# The About window's links open through xdg-open.
dpkg-deb --field "$deb" Recommends | tr ',' '\n' | grep -qx ' *xdg-utils' &&
  pass "Recommends xdg-utils" || fail "Recommends no xdg-utils"

remove_package() {
  if dpkg-query -W -f='${Status}' mivonel 2>/dev/null | grep -q 'install ok installed'; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge mivonel >/dev/null
  fi
}
trap 'remove_package; cleanup' EXIT

echo "== install"
install_package() {
  (cd "$(dirname "$deb")" &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
}
# Fresh package lists once, where the ones there cannot resolve what it depends on.
install_package || { apt-get update -qq && install_package; }
dpkg-query -W -f='${Status}' mivonel | grep -q 'install ok installed' && pass "installed" ||
  fail "not installed"
for f in /usr/bin/mivonel /usr/share/applications/mivonel.desktop \
         /usr/share/icons/hicolor/scalable/apps/mivonel.svg /usr/share/man/man1/mivonel.1.gz \
         /usr/share/doc/mivonel/copyright /usr/share/doc/mivonel/changelog.gz; do
  dpkg -S "$f" >/dev/null 2>&1 && [ -e "$f" ] && pass "package holds $f" || fail "no $f"
done
metainfo=$(dpkg -L mivonel | grep -E '^/usr/share/metainfo/[^/]+\.metainfo\.xml$' || true)
[ -n "$metainfo" ] && [ -f "$metainfo" ] && pass "package holds $metainfo" ||
  fail "no metainfo under /usr/share/metainfo"

version=$(env -u DISPLAY /usr/bin/mivonel --version 2>&1) || true
[ "$version" = "mivonel 1.03" ] && pass "/usr/bin/mivonel --version: $version" ||
  fail "--version: $version"
[ "$(man -w mivonel 2>/dev/null)" = /usr/share/man/man1/mivonel.1.gz ] && pass "man mivonel finds it" ||
  fail "man -w mivonel: $(man -w mivonel 2>&1)"

echo "== a command-line message from the installed program"
start_display
export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[Message1]\nText=Installed from the package\nType=2\nDelay=FALSE\nButtons=OK\n' \
  >"$WORK/installed.cfg"
start_app "/c$WORK/installed.cfg"
if id=$(wait_window Information 15); then
  pass "the message appears"
  shot package-message
  expect_exit 0 "ends when closed" message_key_to "$id" Return
  [ ! -s "$APP_ERR" ] || fail "stderr: $(cat "$APP_ERR")"
else
  fail "no message window; stderr: $(cat "$APP_ERR")"
fi

echo "== remove"
remove_package
! dpkg-query -W -f='${Status}' mivonel 2>/dev/null | grep -q 'install ok installed' &&
  [ ! -e /usr/bin/mivonel ] && pass "removed" || fail "still installed after removal"

finish
