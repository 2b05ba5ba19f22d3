#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and UBSan throughout) and runs
# each for a bounded time on a copy of its seed corpus. Fails on any crash, leak, timeout or
# sanitizer report. FUZZ_SECONDS sets the time per target (default 60); FUZZ_TARGETS picks targets.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build-fuzz}

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIVONEL_FUZZ=ON -DMIVONEL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

targets=${FUZZ_TARGETS:-$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' ')}
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=Europe/Berlin
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -f tests/lsan.supp ]; then export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
summary=""
for target in $targets; do
  name=${target#fuzz_}
  corpus="$work/corpus-$name"
  mkdir -p "$corpus"
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
  log="$work/$target.log"
  echo "== $target: ${seconds}s"
  set +e
  (cd "$work" && "$root/$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus") >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    status=1
    echo "FAIL: $target (status $rc)"
    grep -E -A40 'ERROR:|runtime error:|invariant violated|==[0-9]+==' "$log" | head -n 80
    for artifact in "$work/$target"-*; do
      [ -f "$artifact" ] || continue
      mkdir -p "$build/artifacts"
      cp "$artifact" "$build/artifacts/"
      echo "reproducer: $build/artifacts/$(basename "$artifact") (base64: $(head -c 300 "$artifact" | base64 -w0))"
    done
  fi
  echo "$target: ${runs:-0} inputs tried"
  summary+="$target ${runs:-0}"$'\n'
done
echo "== summary"
printf '%s' "$summary"
exit "$status"
