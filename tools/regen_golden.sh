#!/usr/bin/env bash
# Rewrites tests/golden/<case>/expected/ from runs of the built program and prints what changed.
# Never run by CI: a changed golden file is trusted only after someone has read it against the
# bulletin layouts (od -c, cat -v), line by line.
#
#   tools/regen_golden.sh [path/to/nuvik] [case ...]
#
# Each case runs in a scratch copy of its input/ folder, with the arguments of input/argv.json
# when there is one. Every file the run creates or changes there, and its exit code, become the
# expected/ folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/nuvik}
shift || true
binary=$(realpath "$binary")
[[ -x $binary ]] || { echo "no program at $binary (build it first)" >&2; exit 2; }

cases=("$@")
if [[ ${#cases[@]} -eq 0 ]]; then
  for dir in "$root"/tests/golden/*/; do cases+=("$(basename "$dir")"); done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for name in "${cases[@]}"; do
  case_dir=$root/tests/golden/$name
  work=$scratch/$name/run
  mkdir -p "$work"
  cp -a "$case_dir/input/." "$work/"
  args=()
  if [[ -f $case_dir/input/argv.json ]]; then
    mapfile -t args < <(python3 -c 'import json,sys; print(*json.load(open(sys.argv[1])), sep="\n")' \
      "$case_dir/input/argv.json")
  fi
  status=0
  (cd "$work" && setsid "$binary" "${args[@]}" </dev/null >/dev/null 2>&1) || status=$?

  old=$scratch/$name/old
  mkdir -p "$old"
  [[ -d $case_dir/expected ]] && cp -a "$case_dir/expected/." "$old/"
  rm -rf "$case_dir/expected"
  mkdir -p "$case_dir/expected"
  (cd "$work" && find . -type f -print) | while read -r file; do
    file=${file#./}
    if [[ ! -f $case_dir/input/$file ]] || ! cmp -s "$work/$file" "$case_dir/input/$file"; then
      mkdir -p "$case_dir/expected/$(dirname "$file")"
      cp "$work/$file" "$case_dir/expected/$file"
    fi
  done
  echo "$status" >"$case_dir/expected/exit-code"

  if diff -rq "$old" "$case_dir/expected" >/dev/null; then
    echo "== $name: unchanged"
  else
    echo "== $name: changed"
    diff -r <(cd "$old" && find . -type f | sort) <(cd "$case_dir/expected" && find . -type f | sort) \
      || true
    (cd "$case_dir/expected" && find . -type f | sort) | while read -r file; do
      [[ -f $old/$file ]] || continue
      diff -u --label "old/$file" --label "new/$file" <(cat -v "$old/$file") \
        <(cat -v "$case_dir/expected/$file") || true
    done
  fi
done
