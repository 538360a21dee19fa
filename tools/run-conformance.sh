#!/usr/bin/env bash
# Runs the conformance runs with a program that runs only under an emulator, where the end-to-end
# tests' harness (which forks and execs the program itself) cannot start it:
#
#   tools/run-conformance.sh CASES-DIR [LAUNCHER...] PROGRAM
#   tools/run-conformance.sh tests/conformance wine build-windows/nuvik.exe
#   tools/run-conformance.sh tests/conformance qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/nuvik
#
# Each case's input/ is copied to a scratch folder, the program runs there with the arguments of
# input/argv.json (no standard input, its output kept apart), and every file under expected/ must
# be there byte for byte, the exit code that of expected/exit-code, and no file may be left over
# that is neither an input nor an expected one (a new file beside a bulletin, for one). Prints a
# line a case and "N passed, N failed"; exits 1 when any case failed.
set -euo pipefail

if (($# < 2)); then
  echo "usage: tools/run-conformance.sh CASES-DIR [LAUNCHER...] PROGRAM" >&2
  exit 2
fi
cases=$(cd "$1" && pwd)
shift
launcher=("${@:1:$#-1}")
program=$(cd "$(dirname "${!#}")" && pwd)/$(basename "${!#}")

# argv.json is a list of plain strings: ["my.cfg", "NUVIK.CFG"]. Only \" and \\ are escaped in it.
read_arguments() { # FILE -> the array `arguments`
  local json rest item
  json=$(tr -d '\r\n' <"$1")
  arguments=()
  rest=${json#*[}
  rest=${rest%]*}
  while [[ $rest =~ ^[[:space:]]*\"(([^\"\\]|\\.)*)\"[[:space:]]*,?(.*)$ ]]; do
    item=${BASH_REMATCH[1]}
    rest=${BASH_REMATCH[3]}
    item=${item//\\\"/\"}
    item=${item//\\\\/\\}
    arguments+=("$item")
  done
  if [[ -n ${rest//[[:space:]]/} ]]; then
    echo "$1: not a list of strings" >&2
    return 1
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
for case_dir in "$cases"/*/; do
  name=$(basename "$case_dir")
  [[ -d $case_dir/input && -d $case_dir/expected ]] || continue
  work=$scratch/$name
  mkdir -p "$work"
  cp -R "$case_dir/input/." "$work/"
  arguments=()
  [[ -f $case_dir/input/argv.json ]] && read_arguments "$case_dir/input/argv.json"
  set +e
  (cd "$work" && "${launcher[@]}" "$program" "${arguments[@]}" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err")
  code=$?
  set -e
  problems=()
  expected_code=$(tr -d '[:space:]' <"$case_dir/expected/exit-code")
  [[ $code == "$expected_code" ]] || problems+=("exit code $code, not $expected_code")
  while IFS= read -r -d '' file; do
    relative=${file#"$case_dir/expected/"}
    [[ $relative == exit-code ]] && continue
    if [[ ! -f $work/$relative ]]; then
      problems+=("no $relative")
    elif ! cmp -s "$file" "$work/$relative"; then
      problems+=("$relative differs: $(cmp "$file" "$work/$relative" 2>&1 | head -1)")
    fi
  done < <(find "$case_dir/expected" -type f -print0)
  while IFS= read -r -d '' file; do
    relative=${file#"$work/"}
    if [[ ! -e $case_dir/input/$relative && ! -e $case_dir/expected/$relative ]]; then
      problems+=("left behind: $relative")
    fi
  done < <(find "$work" -type f -print0)
  if ((${#problems[@]} == 0)); then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    sed 's/^/     stderr: /' "$scratch/$name.err" | head -5
    failed=$((failed + 1))
  fi
done
echo "conformance: $passed passed, $failed failed"
((failed == 0 && passed > 0))
