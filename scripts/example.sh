#!/usr/bin/env bash
# Builds fmat and runs it on the small example tree that ships with the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

build=build/example
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=OFF -DFMAT_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" --target fmat -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
cd examples
"../$build/console/fmat" -r "$@" .
