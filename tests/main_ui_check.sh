#!/usr/bin/env bash
# resources/main.ui is exactly what scripts/gen_main_ui.py writes: neither the stored layout was
# edited by hand nor its table changed without writing the layout again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
written=$(mktemp)
trap 'rm -f "$written"' EXIT
python3 "$root/scripts/gen_main_ui.py" "$written"
if diff -u "$root/resources/main.ui" "$written"; then
  echo "ok: resources/main.ui is what scripts/gen_main_ui.py writes"
else
  echo "FAIL: resources/main.ui differs from what scripts/gen_main_ui.py writes (above);" \
       "run the script and commit both" >&2
  exit 1
fi
