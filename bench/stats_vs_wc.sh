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
# (nuvik-stats options, default "--format json") can be set in the environment. Needs
# /usr/bin/time (Debian package time).
set -euo pipefail
runs=${RUNS:-9}
read -r -a args <<<"${ARGS:---format json}"
BENCH_TARGETS=nuvik-stats
source "$(dirname "$0")/bench_setup.sh"

run_wc() { wc -l "$log"; }
# Standard error is no terminal here, so no progress bar is painted.
run_stats() { "$build/nuvik-stats" "${args[@]}" "$log"; }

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

/usr/bin/time -v -o "$work/stats-time.txt" "$build/nuvik-stats" "${args[@]}" "$log" \
  </dev/null >"$work/stats-out.txt" 2>/dev/null
rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/stats-time.txt")
total=$(grep -a -o -m1 '"total": [0-9]*' "$work/stats-out.txt" || true)

echo "machine:        $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
echo "log:            $log ($(stat -c %s "$log") bytes; $total)"
echo "nuvik-stats:    ${args[*]}"
echo "wc -l:          median $(printf '%s\n' "${wc_times[@]}" | median) s of $runs"
echo "nuvik-stats:    median $(printf '%s\n' "${stats_times[@]}" | median) s of $runs"
echo "ratio:          median $(printf '%s\n' "${ratios[@]}" | median) x wc -l (pairs: ${ratios[*]})"
echo "peak RSS:       ${rss_kb} KB"
