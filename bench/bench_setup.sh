# Sourced by the bench scripts: the Release build of nuvik in BUILD_DIR (default build-bench),
# the log to time ($1, or a generated one of SIZE bytes, default 1G), a scratch directory with
# settings that name it, and the log in the page cache. Sets root, build, log and work.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build-bench}")
size=${SIZE:-1G}
log=$(realpath -m "${1:-$build/callers-$size.log}")  # the program runs in a scratch directory

if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target nuvik make_callers_log >/dev/null
if [[ ! -f $log ]]; then
  echo "generating $log ($size)"
  "$build/make_callers_log" --bytes "$size" --seed 7 "$log"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Bench BBS\n%s\n%s\n%s\n%s\nY\n' "$log" "$work/DOW.ANS" "$work/DOW.ASC" "$work/DOW.RIP" \
  >"$work/NUVIK.CFG"
cat "$log" >/dev/null  # into the page cache
