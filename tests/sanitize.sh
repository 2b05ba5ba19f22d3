#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan in build-asan and runs the whole test suite
# there, the end-to-end runs included. Any sanitizer report fails the run; leaks are reported
# except the few inside system libraries listed in tests/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SANITIZE_BUILD:-build-asan}
cmake -S . -B "$build" -G Ninja -DMIVONEL_SANITIZE=ON -DMIVONEL_TESTS=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
