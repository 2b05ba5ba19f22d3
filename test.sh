#!/usr/bin/env bash
# Builds Mivonel with its tests and runs every test through ctest. In CI (CI=1) a warning fails the
# build; elsewhere a newer compiler's new warning does not stop anyone.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test
werror=OFF
[ "${CI:-}" = 1 ] && werror=ON
cmake -S . -B build-test -G Ninja -DMIVONEL_TESTS=ON -DMIVONEL_WERROR=$werror >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"
