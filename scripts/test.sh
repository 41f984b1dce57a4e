#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the window's tests on the
# offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=ON > /dev/null
cmake --build "$build" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
