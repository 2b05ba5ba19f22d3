#!/usr/bin/env bash
# The Debian package as Debian takes it, from a copy of the sources: built twice by
# dpkg-buildpackage under reprotest, the second time in another folder, as another user, with
# another umask, clock (faketime), time zone, locale, environment, CPU count and kernel
# personality, to the same bytes (not in another file order: disorderfs needs a FUSE device that
# a container may not open); the packaged program's hardening read back; lintian --pedantic on the
# source and the binary package; and debian/tests run by autopkgtest against the package installed
# in a fresh Debian chroot that debootstrap makes from this machine's Debian mirror. Needs root
# (the chroot, the build as another user), as CI runs.
# usage: package_check.sh [work dir]   (a scratch folder by default; kept, with the packages in
#                                       it, where one is given)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  work=$(realpath -m "$1")
  mkdir -p "$work"
  keep_work=1
else
  work=$(mktemp -d)
  keep_work=0
fi
chroot_dir=$work/chroot
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
elapsed() { echo "($(($(date +%s) - $1)) s)"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: the chroot and the build as another user need root" >&2
  exit 1
fi
for tool in dpkg-buildpackage dh reprotest diffoscope faketime sudo lintian \
            debootstrap autopkgtest readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool (scripts/install-deps.sh --package)" >&2; exit 1; }
done

unmount_chroot() {
  local m
  for m in "$chroot_dir/dev/pts" "$chroot_dir/proc"; do
    if mountpoint -q "$m" 2>/dev/null; then umount "$m"; fi
  done
}
cleanup() {
  unmount_chroot
  # Never into a mount point that failed to come off.
  [ "$keep_work" = 1 ] || rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The sources as committed or edited, without build folders, in the folder name dpkg-source expects.
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -SVersion)
source_dir=$work/source/mivonel-$version
rm -rf "$work/source" "$work/reprotest" "$work/unpacked"
mkdir -p "$source_dir"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
  tar -C "$source_dir" -xf -

echo "== Build-Depends and scripts/install-deps.sh"
# Whatever apt-get build-dep installs for the package, the project's own build set installs too.
build_depends=$(perl -MDpkg::Control::Info -e \
  'print Dpkg::Control::Info->new($ARGV[0])->get_source->{"Build-Depends"}' \
  "$source_dir/debian/control" |
  tr ',' '\n' | sed -E 's/\(.*\)//; s/^ *//; s/ *$//' | grep -v -e '^$' -e '^debhelper-compat$' | sort)
project_set=$(bash "$root/scripts/install-deps.sh" --list | tr ' ' '\n' | sort)
missing=$(comm -23 <(echo "$build_depends") <(echo "$project_set"))
[ -z "$missing" ] && pass "every Build-Depends is in the build set of scripts/install-deps.sh" ||
  fail "Build-Depends not in scripts/install-deps.sh: $missing"

echo "== two builds, compared (reprotest)"
start=$(date +%s)
# nobody builds the second time: reprotest hands it the build folder, through sudo, which it
# calls with "-h localhost" as well; Debian 12's sudo refuses a host where it runs a command, so
# the call goes through a sudo that leaves the host out.
mkdir -p "$work/bin"
cat >"$work/bin/sudo" <<'SUDO'
#!/bin/sh
if [ "$1" = -h ] && [ "$2" = localhost ]; then shift 2; fi
exec /usr/bin/sudo "$@"
SUDO
chmod 755 "$work/bin/sudo"
# The folder above the sources is the one reprotest copies and hands over, as dpkg-buildpackage
# writes the packages beside the sources.
if PATH=$work/bin:$PATH reprotest --store-dir="$work/reprotest" \
     --variations='+all,-fileordering,user_group.available+=nobody:nogroup,domain_host.use_sudo=1' \
     -c "cd mivonel-$version && dpkg-buildpackage --no-sign -b" "$work/source" '*.deb' -- null \
     >"$work/reprotest.log" 2>&1; then
  pass "the two builds give the same bytes $(elapsed "$start")"
else
  fail "the two builds differ or failed $(elapsed "$start"); the end of $work/reprotest.log:"
  tail -n 15 "$work/reprotest.log" >&2
  [ -f "$work/reprotest/experiment-1.diffoscope.out" ] &&
    head -n 80 "$work/reprotest/experiment-1.diffoscope.out" >&2
fi
# Where the builds agree, reprotest keeps the first one's packages only.
for build in control experiment-1; do
  package=$work/reprotest/$build/source-root/mivonel_${version}_amd64.deb
  if [ -f "$package" ]; then
    mkdir -p "$work/unpacked/$build"
    dpkg-deb -x "$package" "$work/unpacked/$build"
    echo "$build: $(sha256sum <"$package" | cut -d' ' -f1) $(basename "$package")," \
         "$(sha256sum <"$work/unpacked/$build/usr/bin/mivonel" | cut -d' ' -f1) usr/bin/mivonel"
  else
    echo "$build: the same bytes"
  fi
done
deb=$work/reprotest/control/source-root/mivonel_${version}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; exit 1; }
echo "Depends: $(dpkg-deb --field "$deb" Depends)"
echo "Recommends: $(dpkg-deb --field "$deb" Recommends)"
# The About window's links open through xdg-open.
dpkg-deb --field "$deb" Recommends | tr ',' '\n' | grep -qx ' *xdg-utils' &&
  pass "Recommends xdg-utils" || fail "Recommends no xdg-utils"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\.||')
for f in /usr/bin/mivonel /usr/share/applications/mivonel.desktop \
         /usr/share/icons/hicolor/scalable/apps/mivonel.svg /usr/share/man/man1/mivonel.1.gz \
         /usr/share/doc/mivonel/copyright /usr/share/doc/mivonel/changelog.gz; do
  grep -qx "$f" <<<"$contents" && pass "package holds $f" || fail "no $f in the package"
done
grep -qE '^/usr/share/metainfo/[^/]+\.metainfo\.xml$' <<<"$contents" &&
  pass "package holds its metainfo" || fail "no metainfo under /usr/share/metainfo"

echo "== hardening of the packaged program"
bash "$root/scripts/check-hardening.sh" "$work/unpacked/control/usr/bin/mivonel" &&
  pass "hardened" || fail "the packaged program lacks a protection"

echo "== source package"
(cd "$work/source" && dpkg-source --build "mivonel-$version" >/dev/null)
dsc=$work/source/mivonel_$version.dsc
[ -f "$dsc" ] && pass "$(basename "$dsc")" || fail "dpkg-source made no $dsc"

echo "== lintian $(dpkg-query -W -f='${Version}' lintian) --pedantic"
# Not as root, which lintian advises against: from copies that nobody can read.
lint_dir=$(mktemp -d)
cp "$dsc" "$work/source/mivonel_$version.tar.xz" "$deb" "$lint_dir/"
chmod -R a+rX "$lint_dir"
set +e
lint=$(cd "$lint_dir" && setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$lint_dir" \
  lintian --pedantic --display-info --fail-on error,warning,pedantic \
  "mivonel_$version.dsc" "mivonel_${version}_amd64.deb" 2>&1)
lint_status=$?
set -e
rm -rf "$lint_dir"
[ -z "$lint" ] || echo "$lint"
[ "$lint_status" -eq 0 ] && pass "lintian: $( [ -z "$lint" ] && echo "no tag" || echo "no tag that fails")" ||
  fail "lintian (status $lint_status)"

echo "== debian/tests against the installed package (autopkgtest, debootstrap chroot)"
start=$(date +%s)
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# This machine's Debian archives, the security and updates ones too, so that the chroot gets the
# versions the package was built against.
mapfile -t archives < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Identifier: Packages' 'Origin: Debian' | sort -u)
mirror=$(printf '%s\n' "${archives[@]}" | awk -v c="$codename" '$2 == c { print $1; exit }')
[ -n "$mirror" ] || { echo "FAIL: no Debian $codename archive in this machine's apt sources" >&2; exit 1; }
unmount_chroot
rm -rf --one-file-system "$chroot_dir"
if ! debootstrap --variant=minbase "$codename" "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -n 20 "$work/debootstrap.log" >&2
  echo "FAIL: debootstrap $codename from $mirror" >&2
  exit 1
fi
printf 'deb %s\n' "${archives[@]}" >"$chroot_dir/etc/apt/sources.list"
mount --bind /proc "$chroot_dir/proc"
mkdir -p "$chroot_dir/dev/pts"
mount --bind /dev/pts "$chroot_dir/dev/pts"
echo "chroot: $codename from $mirror $(elapsed "$start")"
start=$(date +%s)
rm -rf "$work/autopkgtest"
set +e
autopkgtest --output-dir="$work/autopkgtest" -B "$deb" "$source_dir" -- chroot "$chroot_dir" \
  >"$work/autopkgtest.log" 2>&1
test_status=$?
set -e
cat "$work/autopkgtest/summary" 2>/dev/null || true
grep -E '^(ok|FAIL): ' "$work/autopkgtest.log" || true
[ "$test_status" -eq 0 ] && pass "debian/tests pass $(elapsed "$start")" ||
  { fail "autopkgtest status $test_status"; tail -n 40 "$work/autopkgtest.log" >&2; }

# The testbed keeps the package autopkgtest installed: it purges without a file left behind.
if chroot "$chroot_dir" dpkg-query -W -f='${Status}' mivonel 2>/dev/null | grep -q 'install ok installed'; then
  chroot "$chroot_dir" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mivonel >/dev/null
  left=$(chroot "$chroot_dir" sh -c 'ls -d /usr/bin/mivonel /usr/share/doc/mivonel /usr/share/man/man1/mivonel.1.gz 2>/dev/null' || true)
  ! chroot "$chroot_dir" dpkg-query -W -f='${Status}' mivonel 2>/dev/null | grep -q installed &&
    [ -z "$left" ] && pass "purged, nothing left" || fail "after the purge: ${left:-still installed}"
else
  fail "the package is not installed in the chroot after autopkgtest"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
