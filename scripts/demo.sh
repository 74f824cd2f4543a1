#!/usr/bin/env bash
# demo.sh -- set up, build and run the main job: `korvo demo`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DKORVO_TESTS=OFF -DKORVO_BENCH=OFF
cmake --build build -j"$(nproc)" --target korvo VelDWC VelFact
build/bin/korvo demo
