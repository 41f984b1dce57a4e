#!/usr/bin/env bash
# The speed benchmark: fmat on real code bases (a kernel's fs/ folder, the whole kernel, a Java
# class library, the Free Pascal sources), each with every core and with --jobs=1, against the
# physical reference of simply reading the same files; then the engine's micro-benchmarks (lexer,
# window hashing).
#
#   bench/run.sh [--compare] [--runs N] [--kernel-runs N] [--skip-kernel] [--skip-others]
#                [--languages-only] [--modes] [--build DIR] [--baseline DIR]
#
#   --compare         also time jscpd (installed with npm into the cache folder) on fs/
#   --runs N          timed runs per command on fs/ and the other corpora (default 5; medians)
#   --kernel-runs N   timed runs per command on the whole kernel (default 3)
#   --skip-kernel     not the whole kernel
#   --skip-others     not the Java and Pascal corpora
#   --languages-only  only fmat -r --languages=all on Go, Rust, Python and TypeScript sources
#   --modes           only the detection modes on the whole kernel: exact, renamed
#                     (--ignore-identifiers --ignore-literals) and renamed with --max-gap=3, in
#                     --kernel-runs interleaved rounds, with their ratios and peak memory
#   --build DIR       time the build in DIR (configured with -DFMAT_BUILD_BENCH=ON) instead of
#                     building one in build-bench
#   --baseline DIR    also time the build in DIR (an earlier version, built the same way): the
#                     "before" beside every "after", in the same rounds
#
# Commands are timed in interleaved rounds (each round runs every command once, in turn, after one
# round of warm-up), so that a slow spell of a shared machine falls on all of them alike; the
# figures are medians of the rounds.

# Needs: Debian packages (installed with apt-get when missing), about 2 GB in the cache folder
# ${XDG_CACHE_HOME:-~/.cache}/fragmatch-bench, where the sources are extracted once.
set -euo pipefail

compare=0
runs=5
kernelRuns=3
skipKernel=0
skipOthers=0
languagesOnly=0
modesOnly=0
buildDir=""
baseline=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --compare) compare=1 ;;
    --runs) runs="$2"; shift ;;
    --kernel-runs) kernelRuns="$2"; shift ;;
    --skip-kernel) skipKernel=1 ;;
    --skip-others) skipOthers=1 ;;
    --languages-only) languagesOnly=1 ;;
    --build) buildDir="$2"; shift ;;
    --baseline) baseline="$2"; shift ;;
    --modes) modesOnly=1 ;;
    -h|--help) sed -n '2,31p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/fragmatch-bench
build="${buildDir:-$repo/build-bench}"
mkdir -p "$cache"

# --- packages ---------------------------------------------------------------------------------
missing=()
packages=(hyperfine time cmake ninja-build g++ zlib1g-dev libbenchmark-dev python3 xz-utils unzip
          golang-1.19-src rust-src node-typescript libpython3.11-stdlib)
[[ $languagesOnly -eq 0 ]] && packages+=(linux-source-6.1 openjdk-17-source fpc-source)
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
# OpenJDK's class library comes as one zip of sources.
jdk="$cache/openjdk-17-src"
if [[ $languagesOnly -eq 0 && ! -f "$jdk/.extracted" ]]; then
  echo "== extracting the OpenJDK 17 class library into $cache (once)"
  rm -rf "$jdk"
  mkdir -p "$jdk"
  unzip -q /usr/lib/jvm/openjdk-17/lib/src.zip -d "$jdk"
  touch "$jdk/.extracted"
fi
# Free Pascal's sources are installed as a tree.
fpc=$(ls -d /usr/share/fpcsrc/*/ 2>/dev/null | head -n 1 || true)
fpc=${fpc%/}
# Debian has no binary package with Mono's C# sources (only its source package, which needs
# deb-src entries), so C# has no corpus here.

# --- build ------------------------------------------------------------------------------------
if [[ -z "$buildDir" ]]; then
  echo "== building fmat (Release) in $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFMAT_BUILD_GUI=OFF \
    -DFMAT_BUILD_TESTS=OFF -DFMAT_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 >/dev/null
fi
fmat="$build/console/fmat"
before="${baseline:+$baseline/console/fmat}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median of hyperfine's runs for command number $2 of the JSON file $1.
median() {
  python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

# Times named commands (name, command, name, command, ...) in $2 interleaved rounds after one of
# warm-up, and writes to $1 what hyperfine's JSON export holds for each: the median wall time and
# the mean user and system seconds.
interleaved() {
  local json="$1" n="$2"
  shift 2
  local -a args=("$@")
  local round i
  for ((round = 0; round <= n; ++round)); do
    for ((i = 0; i < ${#args[@]}; i += 2)); do
      hyperfine --style none --runs 1 --export-json "$json.$round.$((i / 2))" \
        -n "${args[i]}" "${args[i + 1]}" >/dev/null
    done
  done
  python3 - "$json" "$n" "$((${#args[@]} / 2))" <<'PY'
import json, statistics, sys
out, rounds, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
results = []
for c in range(count):
    runs = [json.load(open("%s.%d.%d" % (out, r, c)))["results"][0] for r in range(1, rounds + 1)]
    times = [r["times"][0] for r in runs]
    results.append({"command": runs[0]["command"], "times": times,
                    "median": statistics.median(times),
                    "user": statistics.mean(r["user"] for r in runs),
                    "system": statistics.mean(r["system"] for r in runs)})
    print("  %-22s median %7.3f s  (min %.3f, max %.3f)" % (results[-1]["command"], results[-1]["median"], min(times), max(times)))
json.dump({"results": results}, open(out, "w"))
PY
}

# Peak resident memory in KiB of the command.
peakKiB() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}

declare -a table=()

# Mean CPU seconds (user + system) of command number $2 of the JSON file $1.
cpuSeconds() {
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]; print("%.3f" % (r["user"] + r["system"]))' "$1" "$2"
}

cores=$(nproc)

# Times fmat with every core and with one, and the plain reading of the same files, on one
# corpus: name, folder, runs, fmat's language option, then find's -iname patterns of the
# language's extensions.
measure() {
  local name="$1" dir="$2" n="$3" lang="$4"
  shift 4
  local list="$work/$name.list" report="$work/$name.report" json="$work/$name.json"
  local -a names=()
  for ext in "$@"; do
    [[ ${#names[@]} -gt 0 ]] && names+=(-o)
    names+=(-iname "$ext")
  done
  find "$dir" -type f \( "${names[@]}" \) -print0 >"$list"
  local files bytes
  files=$(tr -cd '\0' <"$list" | wc -c)
  bytes=$(xargs -0 cat <"$list" | wc -c)
  echo "== $name: $files files, $((bytes / 1048576)) MiB, $n rounds (warm cache, load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local -a commands=(
    "cat" "xargs -0 cat <'$list' >/dev/null"
    "fmat" "'$fmat' -r $lang -o '$report' '$dir'"
    "fmat --jobs=1" "'$fmat' -r $lang --jobs=1 -o '$report' '$dir'")
  [[ -n "$before" ]] && commands+=(
    "before" "'$before' -r $lang -o '$report.before' '$dir'"
    "before --jobs=1" "'$before' -r $lang --jobs=1 -o '$report.before' '$dir'")
  interleaved "$json" "$n" "${commands[@]}"
  row "$name" "$files" "$bytes" "$json" 1 2 "$fmat" "$report" "$dir" "$lang"
  [[ -n "$before" ]] && row "$name (before)" "$files" "$bytes" "$json" 3 4 "$before" "$report.before" "$dir" "$lang"
  return 0
}

# One line of the summary: name, files, bytes, the JSON, the numbers of the every-core and the
# one-core command in it, the program, its report, the folder and the language option.
row() {
  local name="$1" files="$2" bytes="$3" json="$4" every="$5" one="$6" program="$7" report="$8"
  local dir="$9" lang="${10}"
  local tCat tFmat tOne cFmat cOne lines peak
  tCat=$(median "$json" 0)
  tFmat=$(median "$json" "$every")
  tOne=$(median "$json" "$one")
  cFmat=$(cpuSeconds "$json" "$every")
  cOne=$(cpuSeconds "$json" "$one")
  lines=$(grep -ao '[0-9]* lines processed' "$report" | grep -o '^[0-9]*')
  peak=$(peakKiB "$program" -r $lang -o "$report" "$dir")
  table+=("$(python3 -c '
import sys
name, files, mib, lines, tf, t1, tc, cf, c1, kib, cores = sys.argv[1:]
lines = int(lines); tf = float(tf); t1 = float(t1); tc = float(tc); kib = int(kib)
print("%-16s %6s %4s MiB %9d lines | fmat %6.2f s (cpu %6.2f) | --jobs=1 %6.2f s (cpu %6.2f) | cat %6.2f s | fmat/cat %5.2f | %s cores %4.2fx | %5.2f M lines/s | peak %5.0f MiB = %4.1f B/line" % (
    name, files, mib, lines, tf, float(cf), t1, float(c1), tc, tf / tc, cores, t1 / tf, lines / tf / 1e6, kib / 1024, kib * 1024 / lines))
' "$name" "$files" "$((bytes / 1048576))" "$lines" "$tFmat" "$tOne" "$tCat" "$cFmat" "$cOne" "$peak" "$cores")")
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

# --- detection modes ----------------------------------------------------------------------------
# The whole kernel read exactly, with names and literals as placeholders, and with those and gaps
# joined: the median time of each, its ratio to the exact run and its peak memory per line.
measureModes() {
  local n="$1" dir="$kernel" list="$work/modes.list" json="$work/modes.json"
  find "$dir" -type f \( -iname '*.c' -o -iname '*.h' -o -iname '*.cpp' -o -iname '*.cc' \
    -o -iname '*.cxx' -o -iname '*.hpp' \) -print0 >"$list"
  echo "== detection modes on the kernel: $(tr -cd '\0' <"$list" | wc -c) files, $n rounds (warm cache, load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local -a opts=("" "--ignore-identifiers --ignore-literals"
                 "--ignore-identifiers --ignore-literals --max-gap=3")
  local -a names=("exact" "renamed" "renamed --max-gap=3")
  local -a commands=()
  local i
  for i in 0 1 2; do
    commands+=("${names[i]}" "'$fmat' -r -ec++ ${opts[i]} -o '$work/mode$i.report' '$dir'")
  done
  interleaved "$json" "$n" "${commands[@]}"
  local lines peak tExact t
  lines=$(grep -ao '[0-9]* lines processed' "$work/mode0.report" | grep -o '^[0-9]*')
  tExact=$(median "$json" 0)
  for i in 0 1 2; do
    t=$(median "$json" "$i")
    # shellcheck disable=SC2086
    peak=$(peakKiB "$fmat" -r -ec++ ${opts[i]} -o "$work/mode$i.report" "$dir")
    table+=("$(python3 -c '
import sys
name, lines, t, te, kib = sys.argv[1:]
lines = int(lines); t = float(t); te = float(te); kib = int(kib)
print("%-20s %9d lines | %6.2f s | %4.2fx exact | %5.2f M lines/s | peak %5.0f MiB = %4.1f B/line" % (
    name, lines, t, t / te, lines / t / 1e6, kib / 1024, kib * 1024 / lines))
' "${names[i]}" "$lines" "$t" "$tExact" "$peak")")
  done
}

if [[ $modesOnly -eq 1 ]]; then
  measureModes "$kernelRuns"
  echo
  echo "== summary (medians of wall time over interleaved rounds)"
  printf '%s\n' "${table[@]}"
  exit 0
fi

if [[ $languagesOnly -eq 1 ]]; then
  measureLanguages go /usr/share/go-1.19/src "$runs"
  measureLanguages rust "$(ls -d /usr/src/rustc-* 2>/dev/null | head -n1)" "$runs"
  measureLanguages python /usr/lib/python3.11 "$runs"
  measureLanguages typescript /usr/share/nodejs/typescript "$runs"
  # BM_Lexer reads C: the kernel's fs/ when an earlier full run extracted it, as the full run
  # does, else the system headers.
  cCorpus=/usr/include
  [[ -f "$kernel/.extracted" ]] && cCorpus="$kernel/fs"
  echo "== lexer micro-benchmarks per language (own sources; AsCpp: the same bytes under C++ rules;"
  echo "   BM_Lexer: the C of $cCorpus)"
  FMAT_BENCH_CORPUS="$cCorpus" "$build/bench/fmat_bench" --benchmark_counters_tabular=false \
    --benchmark_filter='BM_Lexer' 2>&1 | grep -E '^(BM_|Benchmark|-)'
  echo
  echo "== summary (medians)"
  printf '%s\n' "${table[@]}"
  exit 0
fi

cpp=('*.c' '*.h' '*.cpp' '*.cc' '*.cxx' '*.hpp')
measure fs "$kernel/fs" "$runs" -ec++ "${cpp[@]}"
[[ $skipKernel -eq 0 ]] && measure kernel "$kernel" "$kernelRuns" -ec++ "${cpp[@]}"
[[ $skipKernel -eq 0 ]] && measureModes "$kernelRuns"
if [[ $skipOthers -eq 0 ]]; then
  measure openjdk "$jdk" "$runs" -ejava '*.java' '*.jad' '*.jsl'
  measure fpc "$fpc" "$runs" -edelphi '*.pas' '*.dpr' '*.dpk' '*.inc'
fi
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
if [[ -n "$baseline" ]]; then
  echo "== the lexer and window hashing, before and after, in interleaved rounds (MB/s; for"
  echo "   window hashing, runs of the whole corpus per second)"
  FMAT_BENCH_CORPUS="$kernel/fs" python3 "$repo/bench/interleave.py" --rounds "$runs" \
    --filter 'BM_Lexer$|BM_WindowHashing' before="$baseline/bench/fmat_bench" \
    after="$build/bench/fmat_bench"
fi

echo
echo "== summary (medians of wall time; cpu = mean user + system seconds; fmat/cat = the time"
echo "   ratio; N cores = how much faster every core is than --jobs=1)"
printf '%s\n' "${table[@]}"
