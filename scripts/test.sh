#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the window's tests on the
# offscreen platform; then the same engine and console tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and again under ThreadSanitizer; then each fuzz target for a short
# while from its seed corpus.
# Any test failure, sanitizer finding, fuzzer crash or hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The SARIF reports are checked by the SARIF multitool (from npm, a self-contained program that
# needs libicu), kept in a cache folder outside the repository and fetched once per version.
multitool_dir=${XDG_CACHE_HOME:-$HOME/.cache}/fragmatch/sarif-multitool-5.7.0
# The program itself: the npm wrapper passes its arguments through a shell, which splits "A;B".
multitool=$multitool_dir/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [ ! -x "$multitool" ]; then
  npm install --prefix "$multitool_dir" --no-audit --no-fund @microsoft/sarif-multitool@5.7.0 \
    > /dev/null
  chmod u+x "$multitool"
fi
export FMAT_SARIF_MULTITOOL=$multitool
# The MCP server's test drives it with the official TypeScript SDK's client, fetched the same way.
mcp_sdk_dir=${XDG_CACHE_HOME:-$HOME/.cache}/fragmatch/mcp-sdk-1.32.2
if [ ! -d "$mcp_sdk_dir/node_modules/@modelcontextprotocol/sdk" ]; then
  npm install --prefix "$mcp_sdk_dir" --no-audit --no-fund @modelcontextprotocol/sdk@1.32.2 > /dev/null
fi
export FMAT_MCP_SDK=$mcp_sdk_dir/node_modules

started=$SECONDS
jobs=$(nproc 2>/dev/null || echo 2)
# Seconds each fuzz target runs; FMAT_FUZZ_SECONDS=0 skips the fuzzing.
fuzz_seconds=${FMAT_FUZZ_SECONDS:-20}

section() {
  echo
  echo "== $1 ($((SECONDS - started)) s)"
}

section "Release build with the windowed program"
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=ON > /dev/null
cmake --build "$build" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"

section "Debian packages from the Release build"
scripts/package.sh "$build"
scripts/check_packages.sh

section "Sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
sanitize=build/sanitize
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFMAT_BUILD_GUI=OFF \
  -DFMAT_SANITIZE=ON > /dev/null
cmake --build "$sanitize" -j "$jobs"
# The build stops at the first finding (-fno-sanitize-recover=all); these make the report useful
# and treat a leak as a finding too. fmat, started by the end-to-end tests, inherits them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$sanitize" --output-on-failure -j "$jobs"

section "Sanitizer build (ThreadSanitizer)"
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFMAT_BUILD_GUI=OFF \
  -DFMAT_TSAN=ON > /dev/null
cmake --build "$tsan" -j "$jobs"
# The engine's worker threads read, normalize and quote files beside the main thread; every
# search of the tests, in-process or through fmat, runs them. A data race fails the test it
# happens in.
TSAN_OPTIONS=halt_on_error=1:abort_on_error=0:second_deadlock_stack=1 \
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  section "Fuzz targets (clang, libFuzzer), ${fuzz_seconds} s each"
  fuzz=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFMAT_BUILD_GUI=OFF -DFMAT_BUILD_TESTS=OFF -DFMAT_BUILD_FUZZERS=ON > /dev/null
  cmake --build "$fuzz" -j "$jobs"

  # The fuzzers add what they find to the corpus folder they are given: they work on copies, so
  # the repository's seeds never change. Crashing inputs are kept in the build folder.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/fmat-fuzz-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  artifacts="$fuzz/artifacts"
  mkdir -p "$artifacts"
  for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    mkdir "$scratch/$target"
    cp "$corpus"* "$scratch/$target/"
    log="$fuzz/fuzz_$target.log"
    if ! TMPDIR="$scratch" "$fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$artifacts/$target-" \
      "$scratch/$target" > "$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz_$target FAILED; the input is in $artifacts, the log in $log"
      exit 1
    fi
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  done
fi

section "All tests passed"
