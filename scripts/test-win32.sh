#!/usr/bin/env bash
# test-win32.sh -- the Windows build, tested under Wine:
#   build-win32/   i686 mingw-w64 (cmake/toolchains/i686-w64-mingw32.cmake):
#                  every DLL, korvo.exe and the tests into build-win32/bin,
#                  the whole suite through CTest under Wine, then korvo.exe demo.
# Wine runs in its own prefix (WINEPREFIX, default build-win32/wineprefix),
# made on first use; its server is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs="$(nproc)"
export WINEPREFIX="${WINEPREFIX:-$PWD/build-win32/wineprefix}"
trap 'wineserver -k 2>/dev/null || true' EXIT

stage() {  # stage NAME COMMAND...: runs COMMAND, then says how long it took.
  local name="$1" start=$SECONDS
  shift
  echo "== win32: $name"
  "$@"
  echo "== win32: $name took $((SECONDS - start)) s"
}

stage configure cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
stage build cmake --build build-win32 -j"$jobs"
stage tests ctest --test-dir build-win32 --output-on-failure -j"$jobs" --no-tests=error
stage demo scripts/wine-run.sh build-win32/bin/korvo.exe demo
echo "== win32: all passed"
