#!/usr/bin/env bash
# nuvik-stats against `wc -l` on the same big callers log, both with the log in the page cache:
# paired runs (wc -l, then nuvik-stats, each pair one after the other so that both meet the
# same machine load), the median of the pairs' ratios, and the program's peak RSS.
#
#   bench/stats_vs_wc.sh [LOG]
#
# LOG defaults to a 1 GiB generated log in the bench build directory, made on the first run.
# BUILD_DIR (default build-bench, configured Release with -DNUVIK_BENCH=ON; any build directory
# of the project works), RUNS (default 9), SIZE (default 1G, for a generated log) and ARGS
# (nuvik-stats options, default "--format json") can be set in the environment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build-bench}")
runs=${RUNS:-9}
size=${SIZE:-1G}
read -r -a args <<<"${ARGS:---format json}"
log=$(realpath -m "${1:-$build/callers-$size.log}")

"$root/tools/install-deps.sh"  # /usr/bin/time among them
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target nuvik-stats make_callers_log >/dev/null
if [[ ! -f $log ]]; then
  echo "generating $log ($size)"
  "$build/make_callers_log" --bytes "$size" --seed 7 "$log"
fi

cat "$log" >/dev/null # into the page cache

# Wall time of one command in seconds, from the shell's microsecond clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
run_wc() { wc -l "$log" >/dev/null; }
# Standard error is no terminal here, so no progress bar is painted.
run_stats() { "$build/nuvik-stats" "${args[@]}" "$log" </dev/null >/dev/null 2>&1; }

ratios=()
wc_times=()
stats_times=()
for ((i = 0; i < runs; ++i)); do
  w=$(seconds run_wc)
  s=$(seconds run_stats)
  wc_times+=("$w")
  stats_times+=("$s")
  ratios+=("$(awk -v s="$s" -v w="$w" 'BEGIN { printf "%.3f", s / w }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

/usr/bin/time -v -o "$build/stats-time.txt" "$build/nuvik-stats" "${args[@]}" "$log" \
  </dev/null >"$build/stats-out.txt" 2>/dev/null
rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$build/stats-time.txt")
total=$(grep -a -o -m1 '"total": [0-9]*' "$build/stats-out.txt" || true)

echo "machine:        $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
echo "log:            $log ($(stat -c %s "$log") bytes; $total)"
echo "nuvik-stats:    ${args[*]}"
echo "wc -l:          median $(median "${wc_times[@]}") s of $runs"
echo "nuvik-stats:    median $(median "${stats_times[@]}") s of $runs"
echo "ratio:          median $(median "${ratios[@]}") x wc -l (pairs: ${ratios[*]})"
echo "peak RSS:       ${rss_kb} KB"
