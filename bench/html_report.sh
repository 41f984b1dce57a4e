#!/usr/bin/env bash
# How long the HTML report takes to open in a browser: the report of a large tree (the kernel's
# fs/ folder when bench/run.sh extracted it, else a synthetic tree of as many groups) loaded by
# headless chromium, which prints the page's own figure (data-ready-ms: milliseconds from the
# start of navigation until the summary, the map and the first batch of groups are drawn) and the
# whole run's wall-clock time.
#
#   bench/html_report.sh [FMAT] [FOLDER] [--runs N]
#
# FMAT defaults to build-bench/console/fmat (bench/run.sh builds it), FOLDER to the kernel's fs/.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
fmat=$repo/build-bench/console/fmat
folder=${XDG_CACHE_HOME:-$HOME/.cache}/fragmatch-bench/linux-source-6.1/fs
runs=3
positional=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) positional+=("$1") ;;
  esac
  shift
done
[[ ${#positional[@]} -ge 1 ]] && fmat=${positional[0]}
[[ ${#positional[@]} -ge 2 ]] && folder=${positional[1]}
command -v chromium > /dev/null || { echo "chromium is needed (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -d "$folder" ]]; then
  # 3,000 files of 400 lines, each sharing blocks with others: some 20,000 groups.
  echo "== $folder missing: a synthetic tree instead"
  folder=$work/tree
  python3 - "$folder" << 'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
blocks = [["int b%d_%d(int x) { return x * %d + %d; }" % (b, i, i, b) for i in range(8)]
          for b in range(6000)]
for f in range(3000):
    d = os.path.join(root, "d%02d" % (f % 40), "s%d" % (f % 7))
    os.makedirs(d, exist_ok=True)
    lines = []
    while len(lines) < 400:
        lines += random.choice(blocks) + ["int own_%d_%d;" % (f, len(lines))]
    with open(os.path.join(d, "f%d.c" % f), "w") as out:
        out.write("\n".join(lines) + "\n")
PY
fi

report=$work/report.html
start=$(date +%s.%N)
"$fmat" -r -d --format=html -o "$report" "$folder" 2> /dev/null
end=$(date +%s.%N)
groups=$(grep -o '"groups":[0-9]*' "$report" | head -n1 | cut -d: -f2)
echo "== $folder: $groups groups, page $(($(stat -c %s "$report") / 1048576)) MiB, written in" \
  "$(python3 -c "print('%.2f' % ($end - $start))") s"

for run in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  dom=$(timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile" --window-size=1280,1000 --dump-dom "file://$report" 2> /dev/null || true)
  end=$(date +%s.%N)
  ready=$(grep -o 'data-ready-ms="[0-9]*"' <<< "$dom" | grep -o '[0-9]*' || echo "not ready")
  echo "run $run: page ready after $ready ms; chromium start to exit $(python3 -c "print('%.2f' % ($end - $start))") s"
done
