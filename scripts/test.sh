#!/usr/bin/env bash
# test.sh -- set up, build and run every test:
#   build/        normal build, the whole suite through CTest
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#   build-tsan/   ThreadSanitizer, the tests labelled "threaded"
#   build-fuzz/   clang + libFuzzer, each fuzz target for a short run
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs="$(nproc)"
fuzz_seconds="${KORVO_FUZZ_SECONDS:-20}"

echo "== normal build"
# Tests and benchmarks on, whatever an earlier demo build chose for build/.
cmake -S . -B build -DKORVO_TESTS=ON -DKORVO_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --no-tests=error

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -DKORVO_SANITIZE=ON -DKORVO_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --no-tests=error

echo "== thread sanitizer (threaded tests)"
cmake -S . -B build-tsan -DKORVO_TSAN=ON -DKORVO_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target threaded_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threaded --no-tests=error

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORVO_FUZZ=ON -DKORVO_TESTS=OFF -DKORVO_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target fuzzers
if [ -d build-fuzz/bin ]; then
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $(basename "$f")"
    corpus="build-fuzz/corpus/$(basename "$f")"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/$(basename "$f")"
    [ -d "$seeds" ] || seeds=""
    log="build-fuzz/$(basename "$f").log"
    if ! "$f" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$corpus" $seeds > "$log" 2>&1; then
      # The report, and the input that failed (written where it ran).
      tail -n 60 "$log"
      exit 1
    fi
    tail -n 3 "$log"
  done
fi

echo "== all tests passed"
