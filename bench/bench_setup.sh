# Sourced by the bench scripts: the Release build of the programs they time (BENCH_TARGETS,
# default nuvik) in BUILD_DIR (default build-bench), the log to time ($1, or a generated one of
# SIZE bytes, default 1G), a scratch directory with settings that name it, and the log in the
# page cache. Sets root, build, log and work, and gives `seconds` and `median`.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build-bench}")
size=${SIZE:-1G}
log=$(realpath -m "${1:-$build/callers-$size.log}")  # the program runs in a scratch directory

if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVIK_BENCH=ON >/dev/null
fi
read -r -a bench_targets <<<"${BENCH_TARGETS:-nuvik}"
cmake --build "$build" --target "${bench_targets[@]}" make_callers_log >/dev/null
if [[ ! -f $log ]]; then
  echo "generating $log ($size)"
  "$build/make_callers_log" --bytes "$size" --seed 7 "$log"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Bench BBS\n%s\n%s\n%s\n%s\nY\n' "$log" "$work/DOW.ANS" "$work/DOW.ASC" "$work/DOW.RIP" \
  >"$work/NUVIK.CFG"
cat "$log" >/dev/null  # into the page cache

# Wall seconds of one command, from the shell's microsecond clock. Standard output goes to
# $output: a file for grep, which stops at the first match when it writes to /dev/null.
output=/dev/null
seconds() {
  local start=$EPOCHREALTIME
  "$@" >"$output" 2>&1 </dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.5f", b - a }'
}
# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
