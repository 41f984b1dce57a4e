#!/usr/bin/env bash
# The speed benchmark: fmat on two real code bases (a kernel's fs/ folder and the whole kernel),
# each against the physical reference of simply reading the same files, then the engine's
# micro-benchmarks (lexer, window hashing).
#
#   bench/run.sh [--compare] [--runs N] [--kernel-runs N] [--skip-kernel] [--languages-only]
#
#   --compare         also time jscpd (installed with npm into the cache folder) on fs/
#   --runs N          timed runs per command on fs/ (default 5; medians are reported)
#   --kernel-runs N   timed runs per command on the whole kernel (default 3)
#   --skip-kernel     fs/ only
#   --languages-only  only fmat -r --languages=all on Go, Rust, Python and TypeScript sources
#
# Needs: Debian packages (installed with apt-get when missing), about 1.5 GB in the cache folder
# ${XDG_CACHE_HOME:-~/.cache}/fragmatch-bench, where the kernel source is extracted once.
set -euo pipefail

compare=0
runs=5
kernelRuns=3
skipKernel=0
languagesOnly=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --compare) compare=1 ;;
    --runs) runs="$2"; shift ;;
    --kernel-runs) kernelRuns="$2"; shift ;;
    --skip-kernel) skipKernel=1 ;;
    --languages-only) languagesOnly=1 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/fragmatch-bench
build="$repo/build-bench"
mkdir -p "$cache"

# --- packages ---------------------------------------------------------------------------------
missing=()
packages=(hyperfine time cmake ninja-build g++ zlib1g-dev libbenchmark-dev python3 xz-utils
          golang-1.19-src rust-src node-typescript libpython3.11-stdlib)
[[ $languagesOnly -eq 0 ]] && packages+=(linux-source-6.1)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "== installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# --- corpora ----------------------------------------------------------------------------------
kernel="$cache/linux-source-6.1"
if [[ $languagesOnly -eq 0 && ! -f "$kernel/.extracted" ]]; then
  echo "== extracting the kernel source into $cache (once)"
  rm -rf "$cache/extract.tmp" "$kernel"
  mkdir -p "$cache/extract.tmp"
  tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$cache/extract.tmp"
  mv "$cache/extract.tmp/linux-source-6.1" "$kernel"
  rmdir "$cache/extract.tmp"
  touch "$kernel/.extracted"
fi

# --- build ------------------------------------------------------------------------------------
echo "== building fmat (Release) in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=OFF \
  -DFMAT_BUILD_TESTS=OFF -DFMAT_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
fmat="$build/console/fmat"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median of hyperfine's runs for command number $2 of the JSON file $1.
median() {
  python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

# Peak resident memory in KiB of the command.
peakKiB() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}

declare -a table=()

# Times fmat and the plain reading of the same files on one corpus.
measure() {
  local name="$1" dir="$2" n="$3"
  local list="$work/$name.list" report="$work/$name.report" json="$work/$name.json"
  # The files fmat -ec++ takes: the C++ extensions, in any case.
  find "$dir" -type f \( -iname '*.c' -o -iname '*.h' -o -iname '*.cpp' -o -iname '*.cc' \
    -o -iname '*.cxx' -o -iname '*.hpp' \) -print0 >"$list"
  local files bytes
  files=$(tr -cd '\0' <"$list" | wc -c)
  bytes=$(xargs -0 cat <"$list" | wc -c)
  echo "== $name: $files files, $((bytes / 1048576)) MiB, $n runs each (warm cache)"
  hyperfine --style basic --warmup 1 --runs "$n" --export-json "$json" \
    -n "cat" "xargs -0 cat <'$list' >/dev/null" \
    -n "fmat" "'$fmat' -r -ec++ -o '$report' '$dir'"
  local tCat tFmat lines peak
  tCat=$(median "$json" 0)
  tFmat=$(median "$json" 1)
  lines=$(grep -ao '[0-9]* lines processed' "$report" | grep -o '^[0-9]*')
  peak=$(peakKiB "$fmat" -r -ec++ -o "$report" "$dir")
  table+=("$(python3 -c '
import sys
name, files, mib, lines, tf, tc, kib = sys.argv[1:]
lines = int(lines); tf = float(tf); tc = float(tc); kib = int(kib)
print("%-8s %7s %6s MiB %10d lines | fmat %7.2f s | cat %6.2f s | ratio %5.2f | %5.2f M lines/s | peak %6.0f MiB = %5.1f B/line" % (
    name, files, mib, lines, tf, tc, tf / tc, lines / tf / 1e6, kib / 1024, kib * 1024 / lines))
' "$name" "$files" "$((bytes / 1048576))" "$lines" "$tFmat" "$tCat" "$peak")")
}

# --- languages beyond the six ------------------------------------------------------------------
# fmat -r --languages=all on the source trees of Debian packages: lines per second and peak
# memory, with the plain reading of the same files for reference.
measureLanguages() {
  local name="$1" dir="$2" n="$3"
  local list="$work/$name.list" report="$work/$name.report" json="$work/$name.json"
  [[ -d "$dir" ]] || { echo "== $name: $dir missing, skipped"; return; }
  find "$dir" -type f -print0 >"$list"
  local files bytes
  files=$(tr -cd '\0' <"$list" | wc -c)
  bytes=$(xargs -0 cat <"$list" | wc -c)
  echo "== $name (--languages=all): $files files, $((bytes / 1048576)) MiB, $n runs each (warm cache)"
  hyperfine --style basic --warmup 1 --runs "$n" --export-json "$json" \
    -n "cat" "xargs -0 cat <'$list' >/dev/null" \
    -n "fmat" "'$fmat' -r --languages=all -o '$report' '$dir'"
  local tCat tFmat lines peak
  tCat=$(median "$json" 0)
  tFmat=$(median "$json" 1)
  lines=$(grep -ao '[0-9]* lines processed' "$report" | grep -o '^[0-9]*')
  peak=$(peakKiB "$fmat" -r --languages=all -o "$report" "$dir")
  table+=("$(python3 -c '
import sys
name, files, mib, lines, tf, tc, kib = sys.argv[1:]
lines = int(lines); tf = float(tf); tc = float(tc); kib = int(kib)
print("%-10s %6s %5s MiB %9d lines | fmat %6.2f s | cat %5.2f s | %5.2f M lines/s | peak %5.0f MiB" % (
    name, files, mib, lines, tf, tc, lines / tf / 1e6, kib / 1024))
' "$name" "$files" "$((bytes / 1048576))" "$lines" "$tFmat" "$tCat" "$peak")")
}

if [[ $languagesOnly -eq 1 ]]; then
  measureLanguages go /usr/share/go-1.19/src "$runs"
  measureLanguages rust "$(ls -d /usr/src/rustc-* 2>/dev/null | head -n1)" "$runs"
  measureLanguages python /usr/lib/python3.11 "$runs"
  measureLanguages typescript /usr/share/nodejs/typescript "$runs"
  echo "== lexer micro-benchmarks per language (own sources; AsCpp: the same bytes under C++ rules)"
  FMAT_BENCH_CORPUS=/usr/include "$build/bench/fmat_bench" --benchmark_counters_tabular=false \
    --benchmark_filter='BM_Lexer' 2>&1 | grep -E '^(BM_|Benchmark|-)'
  echo
  echo "== summary (medians)"
  printf '%s\n' "${table[@]}"
  exit 0
fi

measure fs "$kernel/fs" "$runs"
[[ $skipKernel -eq 0 ]] && measure kernel "$kernel" "$kernelRuns"
measureLanguages go /usr/share/go-1.19/src "$runs"
measureLanguages rust "$(ls -d /usr/src/rustc-* 2>/dev/null | head -n1)" "$runs"
measureLanguages python /usr/lib/python3.11 "$runs"
measureLanguages typescript /usr/share/nodejs/typescript "$runs"

if [[ $compare -eq 1 ]]; then
  jscpdDir="$cache/jscpd"
  if [[ ! -x "$jscpdDir/node_modules/.bin/jscpd" ]]; then
    echo "== installing jscpd 5 into $jscpdDir"
    command -v npm >/dev/null || { sudo=""; [[ $(id -u) -ne 0 ]] && sudo=sudo; $sudo apt-get install -y -qq npm >/dev/null; }
    npm install --silent --prefix "$jscpdDir" jscpd@5 >/dev/null
  fi
  echo "== jscpd on fs/ (one run)"
  start=$(date +%s.%N)
  jkib=$(peakKiB node --max-old-space-size=16384 "$jscpdDir/node_modules/.bin/jscpd" --silent \
    --min-lines 8 --format c --reporters json --output "$work/jscpd" "$kernel/fs" || true)
  end=$(date +%s.%N)
  table+=("$(python3 -c 'import sys; print("jscpd on fs/: %.2f s, peak %.0f MiB" % (float(sys.argv[2]) - float(sys.argv[1]), int(sys.argv[3] or 0) / 1024))' "$start" "$end" "$jkib")")
fi

echo "== micro-benchmarks (corpus: C files of fs/)"
FMAT_BENCH_CORPUS="$kernel/fs" "$build/bench/fmat_bench" --benchmark_counters_tabular=false 2>&1 |
  grep -E '^(BM_|Benchmark|-)'

echo
echo "== summary (medians; ratio = fmat time / cat time)"
printf '%s\n' "${table[@]}"
