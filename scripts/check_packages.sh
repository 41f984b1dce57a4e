#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh wrote into build/package/: lintian finds no
# error, the desktop entry and the AppStream metainfo are valid, fmat needs no Qt and fmatui
# needs fmat of its own version, the JSON Schema is where the manual page says, and fmat unpacked
# into an empty folder runs a search.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
fmat_deb=("$out"/fmat_*.deb)
fmatui_deb=("$out"/fmatui_*.deb)
if [ ! -f "${fmat_deb[0]}" ] || [ ! -f "${fmatui_deb[0]}" ]; then
  echo "check_packages.sh: no packages in $out (scripts/package.sh writes them)" >&2
  exit 1
fi

fail() {
  echo "check_packages.sh: $*" >&2
  exit 1
}

echo "lintian:"
lintian --fail-on error --tag-display-limit 0 "${fmat_deb[0]}" "${fmatui_deb[0]}" \
  || fail "lintian found errors"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fmat-packages-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Both packages unpacked into one tree, as apt installs them.
both=$scratch/both
dpkg-deb -x "${fmat_deb[0]}" "$both"
dpkg-deb -x "${fmatui_deb[0]}" "$both"
desktop-file-validate "$both/usr/share/applications/fmatui.desktop" \
  || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$both/usr/share/metainfo/"*.metainfo.xml \
  || fail "the AppStream metainfo is not valid"
# fmatui looks up its help pages and fmat beside its own executable, the link's target.
ui=$(readlink -f "$both/usr/bin/fmatui")
if [ ! -x "$ui" ] || [ ! -r "${ui%/*}/fmat-help/index.html" ] || [ ! -x "${ui%/*}/fmat" ]; then
  fail "the help pages or fmat are not beside $ui"
fi

version=$(dpkg-deb -f "${fmat_deb[0]}" Version)
depends=$(dpkg-deb -f "${fmat_deb[0]}" Depends)
[[ $depends != *qt* ]] || fail "fmat depends on Qt: $depends"
# libgit2 is loaded only for --gitignore, so no tool finds the need for it by itself.
[[ $depends == *libgit2* ]] || fail "fmat does not depend on libgit2: $depends"
depends=$(dpkg-deb -f "${fmatui_deb[0]}" Depends)
[[ $depends == *"fmat (= $version)"* && $depends == *libqt6widgets6* ]] \
  || fail "fmatui does not depend on fmat $version and Qt: $depends"

# fmat from its package alone, in a folder where nothing else was ever installed.
mkdir "$scratch/fmat" "$scratch/tree"
dpkg-deb -x "${fmat_deb[0]}" "$scratch/fmat"
fmat=$scratch/fmat/usr/bin/fmat
# The JSON Schema is installed where the manual page says it is.
schema=/usr/share/fmat/json_report.schema.json
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$scratch/fmat$schema" \
  || fail "the package has no valid JSON Schema at $schema"
zcat "$scratch/fmat/usr/share/man/man1/fmat.1.gz" | grep -qF "$schema" \
  || fail "the manual page does not name $schema"
header="Fragmatch ${version%.*}"
printed=$("$fmat" --version) || fail "fmat --version ended with status $?"
[ "$(printf '%s\n' "$printed" | tr -d '\r' | head -n 1)" = "$header" ] \
  || fail "fmat --version printed \"$printed\", not \"$header\""
for name in first second; do
  for i in 1 2 3 4 5 6 7 8 9; do echo "int ${name}_differs_$i;"; done > "$scratch/tree/$name.cpp"
  for i in 1 2 3 4 5 6 7 8; do echo "int shared_$i = $i;"; done >> "$scratch/tree/$name.cpp"
done
report=$(cd "$scratch" && "$fmat" -r tree | tr -d '\r')
[[ $report == *"Found 2 similar fragments up to 8 lines long"* ]] \
  || fail "the unpacked fmat did not find the shared lines: $report"
git -C "$scratch/tree" init -q
echo "second.cpp" > "$scratch/tree/.gitignore"
report=$(cd "$scratch" && "$fmat" -r --gitignore tree | tr -d '\r')
[[ $report == *"Examined 2 files in 1 folder."* ]] \
  || fail "the unpacked fmat did not follow .gitignore: $report"
echo "packages checked: ${fmat_deb[0]} ${fmatui_deb[0]}"
