#!/usr/bin/env bash
# Runs a test executable as an unprivileged user, so that the cases root's bypass of file
# permissions would skip (read-only files and folders) run in a root CI too. The executable is run
# from a copy in a private world-readable folder, so the build tree need not be reachable for
# nobody. Not started as root, the user is unprivileged already and the test runs as it is.
set -euo pipefail
test_binary=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin" "$work/home"
cp "$test_binary" "$work/bin/"
chmod 755 "$work/bin" "$work/bin/$(basename "$test_binary")"
cd "$work/home"
if [ "$(id -u)" -ne 0 ]; then
  TMPDIR="$work/home" HOME="$work/home" "$work/bin/$(basename "$test_binary")"
  exit
fi
command -v setpriv >/dev/null || { echo "FAIL: setpriv (util-linux) is missing" >&2; exit 1; }
chown nobody:nogroup "$work/home"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
"${as_nobody[@]}" env TMPDIR="$work/home" HOME="$work/home" "$work/bin/$(basename "$test_binary")"
