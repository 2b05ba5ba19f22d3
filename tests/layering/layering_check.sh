#!/usr/bin/env bash
# The Core-only layer cannot reach Qt Widgets: a file of it that includes a widget header fails to
# build, while one that uses the dialog's values builds. Both are built against the same target.
set -uo pipefail
build_dir=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build_dir" --target layering_core_only >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: a Core-only file does not build"
  exit 1
fi
if cmake --build "$build_dir" --target layering_reaches_widgets >"$log" 2>&1; then
  echo "FAIL: a Core-only file that includes a widget header built"
  exit 1
fi
if ! grep -q 'QDialog: No such file' "$log"; then
  cat "$log"
  echo "FAIL: the build failed, but not for want of the Widgets headers"
  exit 1
fi
echo "ok: the Core-only layer builds without Qt Widgets and cannot include them"
