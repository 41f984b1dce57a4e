#!/usr/bin/env bash
# Runs the CI recipe of the README, its command lines taken from the README as they stand, in a git
# repository made here: a clone of an "origin" whose main branch holds accepted duplicates, then
# changes that a gate must pass (an unrelated edit) or stop (a third copy, a copied block in a
# changed file). So the recipe a user copies is the one that is tested.
# Usage: ci_recipe_test.sh README FMAT_PROGRAM
set -u
readme=$1
fmat=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fmat-ci-recipe-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$fmat" "$scratch/bin/fmat"
PATH=$scratch/bin:$PATH
export GIT_AUTHOR_NAME=ci GIT_AUTHOR_EMAIL=ci@example.org GIT_COMMITTER_NAME=ci \
  GIT_COMMITTER_EMAIL=ci@example.org GIT_CONFIG_NOSYSTEM=1 HOME=$scratch

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The fmat command lines of the code block that begins with the comment line given.
recipe() {
  sed -n "/^$1\$/,/^\`\`\`\$/p" "$readme" | grep -o 'fmat -r .*'
}
# The gate is the line with a threshold; the others write the reports the job publishes.
github=$(recipe '# \.github\/workflows\/duplicates\.yml' | grep -e '--threshold')
gitlab=$(recipe '# \.gitlab-ci\.yml' | grep -e '--threshold')
published=$(
  recipe '# \.github\/workflows\/duplicates\.yml'
  recipe '# \.gitlab-ci\.yml'
)
published=$(grep -v -e '--threshold' <<< "$published")
# The commands that accept the duplicates: every line of their paragraph.
accept=$(sed -n '/^# once, and again whenever duplicates are accepted:$/,/^$/p' "$readme" | grep -v '^#')
committed=$(sed -n '/^# the CI step$/,/^```$/p' "$readme" | grep -o 'fmat -r .*')
hook=$(sed -n '/^# \.git\/hooks\/pre-commit$/,/^```$/p' "$readme" | grep -v '^```')
for name in github gitlab accept committed hook published; do
  [ -n "${!name}" ] || fail "no $name command line found in $readme"
done
[ "$failures" -eq 0 ] || exit 1

# Twelve lines of C that are like no other lines here.
block() {
  for i in $(seq 1 12); do echo "int $1_$i(int x) { return x * $i + $2; }"; done
}

git init -q --bare -b main "$scratch/origin.git"
git clone -q "$scratch/origin.git" "$scratch/work" 2> /dev/null
cd "$scratch/work" || exit 1
mkdir -p src/a src/b tools
block util 1 > src/a/util.c
cp src/a/util.c src/b/util.c  # an accepted copy under the same name
block other 2 > src/a/other.c
printf 'def helper(x):\n    return x\n' > tools/run.py
git add -A && git commit -q -m base && git push -q origin main 2> /dev/null
git checkout -q -b change

# Runs a command line in the work tree; checks its exit status and, when given, a text that its
# output must hold.
expect() {
  local what=$1 status=$2 command=$3 holds=${4:-}
  local out
  out=$(bash -c "$command" 2>&1)
  local got=$?
  [ "$got" -eq "$status" ] || fail "$what: status $got, expected $status: $command"$'\n'"$out"
  if [ -n "$holds" ] && [[ "$out" != *"$holds"* ]]; then
    fail "$what: output lacks \"$holds\": $command"$'\n'"$out"
  fi
}

# The committed baseline is made once, on the accepted tree.
expect "accept" 0 "$accept"
[ -s ci/fmat-baseline.json ] || fail "accept: no ci/fmat-baseline.json written"

for gate in "$github" "$gitlab" "$committed"; do
  expect "accepted tree" 0 "$gate"
done

# An unrelated edit adds no duplicate.
echo "int lonely(void) { return 7; }" >> src/a/other.c
for gate in "$github" "$gitlab" "$committed"; do
  expect "unrelated edit" 0 "$gate"
done

# A third copy of accepted code, in another folder under the same name, is new.
mkdir -p src/c && cp src/a/util.c src/c/util.c
for gate in "$github" "$gitlab" "$committed"; do
  expect "third copy" 1 "$gate" "src/c/util.c"
done
rm -r src/c

# A block of existing code copied into a changed file.
{ cat src/a/other.c; block other 2; } > src/a/more.c
for gate in "$github" "$gitlab" "$committed"; do
  expect "copied block" 1 "$gate" "src/a/more.c"
done
rm src/a/more.c

# The published reports are written whatever the gate says, each to the file the job uploads.
{ cat src/a/other.c; block other 2; } > src/a/more.c
while IFS= read -r line; do
  file=$(grep -o -e '-o [^ ]*' <<< "$line" | cut -c4-)
  rm -f "$file"
  expect "published report" 0 "$line"
  case $file in
    *.html) head -c 15 "$file" 2> /dev/null | grep -q '<!DOCTYPE html>' || fail "$line: no page" ;;
    *.json) grep -q '"path":"src/a/more.c"' "$file" 2> /dev/null || fail "$line: no issue" ;;
    *) fail "$line: writes no report file" ;;
  esac
  rm -f "$file"
done <<< "$published"
rm src/a/more.c

# The pre-commit hook lets an unrelated change through and stops a copied block.
printf '%s\n' "$hook" > .git/hooks/pre-commit
chmod +x .git/hooks/pre-commit
git add -A
git commit -q -m "unrelated edit" > /dev/null 2>&1 || fail "hook: refused an unrelated edit"
block other 2 > src/a/again.c
git add -A
if git commit -q -m "copied block" > /dev/null 2>&1; then
  fail "hook: let a copied block through"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "CI recipe: all passed"
