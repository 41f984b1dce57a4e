#!/usr/bin/env bash
# Loads fmat's bash completion as bash-completion does and checks what Tab offers for a few
# command lines, against the `fmat --help` of the program given.
# Usage: completion_test.sh COMPLETION_FILE FMAT_PROGRAM
set -u
completion=$1
fmat=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "missing $library (Debian package bash-completion; scripts/setup.sh installs it)"
  exit 1
fi
# bash-completion expects an interactive shell's settings.
shopt -s extglob progcomp
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$completion"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fmat-completion-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/tree" "$scratch/tree/src"
ln -s "$fmat" "$scratch/bin/fmat"
# A file named like an option: the offer -? must not turn into it.
touch "$scratch/tree/report.txt" "$scratch/tree/src/a.cpp" "$scratch/tree/-x"
cd "$scratch/tree" || exit 1
PATH=$scratch/bin:$PATH

failures=0

# compopt works only inside a real completion; here it records what was asked.
compopt() {
  [[ " $* " == *" -o nospace "* ]] && nospace=1
  return 0
}

# Completes LINE (the text before the cursor) and leaves the offers in COMPREPLY. The line is
# split into words as readline splits it: at blanks, and around "=".
complete_line() {
  local line=$1 spaced
  spaced=${line//=/ = }
  read -ra COMP_WORDS <<< "$spaced"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  nospace=''
  _fmat fmat "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

offers() {
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

# expect exact LINE OFFERS: Tab offers exactly OFFERS (sorted, blank-separated).
# expect some LINE WORDS: Tab offers at least each of WORDS.
expect() {
  local how=$1 line=$2 wanted=$3 got word
  complete_line "$line"
  got=$(offers)
  if [ "$how" = exact ]; then
    [ "$got" = "$wanted" ] && return
  else
    local missing='' words
    read -ra words <<< "$wanted"
    for word in "${words[@]}"; do
      [[ " $got " == *" $word "* ]] || missing+=" $word"
    done
    [ -z "$missing" ] && return
  fi
  echo "FAILED: \"$line\" offers [$got], expected $how [$wanted]"
  failures=$((failures + 1))
}

# Long options and their values, as the program's --help lists them.
expect exact 'fmat --form' '--format='
if [ -z "$nospace" ]; then
  echo "FAILED: \"fmat --form\" puts a blank after --format="
  failures=$((failures + 1))
fi
expect exact 'fmat --format=' 'codeclimate gcc html json markdown sarif text'
expect exact 'fmat --format=s' 'sarif'
expect some 'fmat -' '-r -e -o -? --help --version --format= --jobs='
expect exact 'fmat --baseline=rep' 'report.txt'
# Short options: languages after -e and -l, also written straight after the letter.
expect some 'fmat -e ' 'c++ java c# vb delphi text'
expect exact 'fmat -rl de' 'delphi'
expect some 'fmat -rec' '-rec++ -rec#'
expect exact 'fmat -k ' ''
# Paths: after -o, and as search paths, also after options that take no value.
expect exact 'fmat -o rep' 'report.txt'
expect exact 'fmat -r s' 'src'
expect exact 'fmat -r src/' 'src/a.cpp'

# The options added with the Linux command line, and "--", after which every word is a path.
expect exact 'fmat --con' '--config='
expect exact 'fmat --config=rep' 'report.txt'
expect exact 'fmat --list' '--list-languages'
expect exact 'fmat -r -- -' '-x'
expect exact 'fmat -o -- -r' '-r'
# What was read from --help is kept for the session: fmat is not run again.
rm "$scratch/bin/fmat"
expect exact 'fmat --format=j' 'json'

# Languages from a final "Languages:" section, also in a comma-separated --languages list.
cat > "$scratch/bin/fmat-languages" << 'EOF'
#!/bin/sh
printf 'Usage: fmat.exe [-options...]\r\n  -h or -?    Display this message\r\n\r\n'
printf 'Long options:\r\n  --languages=design|all|LIST  Languages to search\r\n\r\n'
printf 'Languages:\r\n  c++     .c .cpp\r\n  python  .py\r\n  go      .go\r\n'
EOF
chmod +x "$scratch/bin/fmat-languages"
expect exact 'fmat-languages -e ' 'c++ go python'
expect exact 'fmat-languages --languages=' 'all c++ design go python'
expect exact 'fmat-languages --languages=c++,p' 'c++,python'

# A program whose --help lists nothing still gets the fixed languages.
expect exact '/nonexistent/fmat -e de' 'delphi'
expect exact '/nonexistent/fmat --' ''

if [ "$failures" -ne 0 ]; then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion checks passed"
