#!/usr/bin/env bash
# The whole program against `wc -l` on the same big callers log, both with the log in the page
# cache: best wall time of each over a few runs, their ratio, and the program's peak RSS.
#
#   bench/run_vs_wc.sh [LOG]
#
# LOG defaults to a 1 GiB generated log in the bench build directory, made on the first run.
# BUILD_DIR (default build-bench, configured Release with -DNUVIK_BENCH=ON; any build directory
# of the project works), RUNS (default 5) and SIZE (default 1G, for a generated log) can be set
# in the environment.
set -euo pipefail
runs=${RUNS:-5}
"$(dirname "$0")/../tools/install-deps.sh"  # /usr/bin/time among them
source "$(dirname "$0")/bench_setup.sh"

# Wall time of one command in seconds, from the shell's microsecond clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
run_wc() { wc -l "$log" >/dev/null; }
# Detached from the terminal, so the console is never painted, as from a nightly event.
run_program() { (cd "$work" && setsid -w "$build/nuvik" NUVIK.CFG </dev/null >/dev/null 2>&1); }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

best_wc=""
best_program=""
for ((i = 0; i < runs; ++i)); do
  best_wc=$(min "$(seconds run_wc)" "$best_wc")
  best_program=$(min "$(seconds run_program)" "$best_program")
done

(cd "$work" && setsid -w /usr/bin/time -v -o "$work/time.txt" "$build/nuvik" NUVIK.CFG \
  </dev/null >/dev/null 2>&1)
rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
total=$(grep -a -o '[0-9]* Total Callers' "$work/DOW.ASC" || true)

bytes=$(stat -c %s "$log")
echo "log:            $log ($bytes bytes; $total)"
echo "wc -l:          ${best_wc} s (best of $runs)"
echo "nuvik:          ${best_program} s (best of $runs)"
awk -v p="$best_program" -v w="$best_wc" 'BEGIN { printf "ratio:          %.2f x wc -l\n", p / w }'
echo "peak RSS:       ${rss_kb} KB"
