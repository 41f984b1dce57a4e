#!/usr/bin/env bash
# Builds Fragmatch for release and writes its Debian packages into build/package/:
# fmat_VERSION_ARCH.deb (the console program) and fmatui_VERSION_ARCH.deb (the window program).
#
# Usage: scripts/package.sh [BUILD_FOLDER]
# Without an argument a Release build is configured and built in build/release. With one, that
# existing Release build (with the window program, without sanitizers) is brought up to date and
# packaged, so that the packages hold the very programs that were tested there.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
# A failed run must not leave an earlier run's packages behind as if they were its result.
rm -f "$out"/*.deb

scripts/setup.sh

missing=()
for tool in cmake cpack ninja gzip file dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "package.sh: missing ${missing[*]} (scripts/setup.sh installs them)" >&2
  exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)

if [ $# -eq 0 ]; then
  build=build/release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=ON \
    -DFMAT_BUILD_TESTS=OFF > /dev/null
else
  build=$1
  cache="$build/CMakeCache.txt"
  setting() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
  if [ ! -f "$cache" ]; then
    echo "package.sh: $build is not a configured build folder" >&2
    exit 1
  fi
  if [ "$(setting CMAKE_BUILD_TYPE)" != Release ] || [ "$(setting FMAT_BUILD_GUI)" != ON ] \
    || [ "$(setting FMAT_SANITIZE)" = ON ] || [ "$(setting FMAT_BUILD_FUZZERS)" = ON ]; then
    echo "package.sh: $build must be a Release build with FMAT_BUILD_GUI=ON and without" \
      "sanitizers or fuzzers" >&2
    exit 1
  fi
fi
cmake --build "$build" -j "$jobs"

# CPack works in a scratch folder beside the output; only complete packages are moved into place.
mkdir -p "$out"
scratch=$(mktemp -d build/package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$(pwd)/$scratch" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "package.sh: cpack failed" >&2
  exit 1
fi
for package in fmat fmatui; do
  deb=("$scratch/${package}_"*.deb)
  if [ ! -f "${deb[0]}" ] || ! dpkg-deb --info "${deb[0]}" > /dev/null; then
    echo "package.sh: no valid $package package was written" >&2
    exit 1
  fi
done
mv "$scratch"/*.deb "$out/"
ls -l "$out"/*.deb
