#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks the tree file by file against the source:
#   bin/PROGRAM...                      the programs named on the command line
#   share/man/man1/PROGRAM.1            each program's page of man/, byte for byte
#   share/doc/nuvik/README.md           the README and the licence, byte for byte
#   share/doc/nuvik/LICENSE
#   share/doc/nuvik/docs/stats-json.md  the reference pages the README links to
#   share/doc/nuvik/examples/*          every file of examples/, byte for byte
# and nothing else; then runs the installed nuvik on a copy of the installed example, detached
# from any terminal as a nightly job would be, and wants its three bulletins.
#
#   tests/install/check_install.sh BUILD-DIR SOURCE-DIR PROGRAM...
set -euo pipefail

build=$1
source=$2
shift 2
programs=("$@")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix/usr" >/dev/null

# What the tree must hold, as "installed-path<TAB>source-file" ("-" for a built program).
expected=()
for program in "${programs[@]}"; do
  expected+=("usr/bin/$program	-")
  expected+=("usr/share/man/man1/$program.1	$source/man/$program.1")
done
expected+=("usr/share/doc/nuvik/README.md	$source/README.md")
expected+=("usr/share/doc/nuvik/LICENSE	$source/LICENSE")
expected+=("usr/share/doc/nuvik/docs/stats-json.md	$source/docs/stats-json.md")
for example in "$source"/examples/*; do
  expected+=("usr/share/doc/nuvik/examples/$(basename "$example")	$example")
done

got=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | cut -f1 | LC_ALL=C sort)
if [[ $got != "$want" ]]; then
  diff -u --label expected --label installed <(echo "$want") <(echo "$got") >&2 || true
  fail "the installed tree differs from the expected one"
fi
for entry in "${expected[@]}"; do
  path=${entry%%	*}
  from=${entry#*	}
  if [[ $from == - ]]; then
    [[ -x $prefix/$path ]] || fail "$path is not executable"
  else
    cmp -s "$from" "$prefix/$path" || fail "$path differs from $from"
  fi
done

version=$("$prefix/usr/bin/nuvik" --version) || fail "nuvik --version failed"
[[ $version == "nuvik "* ]] || fail "nuvik --version printed '$version'"

# The example board, run as the README tells a sysop to: from its own directory.
board=$prefix/board
mkdir "$board"
cp "$prefix"/usr/share/doc/nuvik/examples/* "$board/"
status=0
(cd "$board" && setsid -w "$prefix/usr/bin/nuvik" </dev/null >"$prefix/out" 2>"$prefix/err") ||
  status=$?
[[ $status -eq 0 ]] || fail "the example run ended with $status: $(cat "$prefix/err")"
[[ ! -s $prefix/out && ! -s $prefix/err ]] || fail "the example run printed something"
for bulletin in DOW.ANS DOW.ASC DOW.RIP; do
  [[ -s $board/$bulletin ]] || fail "the example run wrote no $bulletin"
done
echo "installed tree: ${#expected[@]} files as expected; the example run wrote its bulletins"
