#!/usr/bin/env bash
# Runs a test executable again as an unprivileged user, so the cases that root's bypass of file
# permissions would skip (read-only files and folders) run in a root CI too. Exit 77: not applicable.
set -euo pipefail
test_binary=$(readlink -f "$1")
[ "$(id -u)" -eq 0 ] || { echo "not root: the test ran unprivileged already"; exit 77; }
command -v setpriv >/dev/null || { echo "setpriv missing"; exit 77; }
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
if ! "${as_nobody[@]}" test -x "$test_binary"; then
  echo "the build folder is not reachable for nobody"
  exit 77
fi
work=$(mktemp -d)
chmod 777 "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
TMPDIR="$work" HOME="$work" "${as_nobody[@]}" env TMPDIR="$work" HOME="$work" "$test_binary"
