#!/usr/bin/env bash
# nuvik beside the plain tools on one callers log: `wc -l`, `cat > /dev/null` and `grep -c`,
# each on all the processors this shell may use, pinned to the first of them and pinned to the
# last, with the log in the page cache. Runs go in pairs (the tool, then nuvik, turn about), so a
# machine whose speed drifts moves both; each ratio is the median of the pairs' ratios. It names
# the processor, ends with the `wc -l` times and nuvik's ratios to them, and nuvik's peak memory.
#
#   bench/compare_tools.sh [LOG]
#
# LOG defaults to a 1 GiB generated log in the bench build directory, made on the first run.
# BUILD_DIR (default build-bench, configured Release), RUNS (pairs per figure, default 11) and
# SIZE (for a generated log, default 1G) can be set in the environment. Needs taskset, lscpu and
# /usr/bin/time (util-linux, time).
set -euo pipefail
# Detached from the terminal once, here, so that nuvik never paints the console (as from a
# nightly event) and every command runs alike, without a wrapper of its own to time.
if [[ -z ${NUVIK_BENCH_DETACHED:-} ]]; then
  NUVIK_BENCH_DETACHED=1 exec setsid -w "$0" "$@"
fi
runs=${RUNS:-11}
cpus=$(taskset -pc $$ | sed 's/.*: //')
first=$(echo "$cpus" | tr ',' '\n' | head -1 | sed 's/-.*//')
last=$(echo "$cpus" | tr ',' '\n' | tail -1 | sed 's/.*-//')
# The name, and what tells processors of one name apart: family and model, and the caches.
model="$(lscpu | sed -n 's/^Model name: *//p' | head -1) (family $(lscpu | sed -n 's/^CPU family: *//p' | head -1), model $(lscpu | sed -n 's/^Model: *//p' | head -1); L2 $(lscpu | sed -n 's/^L2 cache: *//p' | head -1), L3 $(lscpu | sed -n 's/^L3 cache: *//p' | head -1))"
source "$(dirname "$0")/bench_setup.sh"


cd "$work"
nuvik=("$build/nuvik" NUVIK.CFG)

# One line of the table: medians of both and of the pairs' ratios, on all processors or pinned
# to one. Sets tool_median and ratio_median.
row() {
  local label=$1 pin=$2
  shift 2
  local prefix=()
  [[ $pin != all ]] && prefix=(taskset -c "$pin")
  local tool_times=() nuvik_times=() ratios=()
  for ((i = 0; i < runs; ++i)); do
    local t n
    t=$(seconds "${prefix[@]}" "$@")
    n=$(seconds "${prefix[@]}" "${nuvik[@]}")
    tool_times+=("$t")
    nuvik_times+=("$n")
    ratios+=("$(awk -v n="$n" -v t="$t" 'BEGIN { printf "%.4f", n / t }')")
  done
  tool_median=$(printf '%s\n' "${tool_times[@]}" | median)
  ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
  printf '%-14s %-12s %9.3f s %9.3f s %8.2f x\n' "$label" "$pin" "$tool_median" \
    "$(printf '%s\n' "${nuvik_times[@]}" | median)" "$ratio_median"
}

bytes=$(stat -c %s "$log")
echo "processor: $model; processors $cpus, pinned runs on $first and on $last"
echo "log: $log ($bytes bytes); $runs pairs a figure"
printf '%-14s %-12s %11s %11s %10s\n' "beside" "processors" "tool" "nuvik" "nuvik/tool"
wc_summary=()
for pin in all "$first" "$last"; do
  row "wc -l" "$pin" wc -l "$log"
  wc_summary+=("$(printf '%s %.3f s, nuvik %.2f x' "$pin" "$tool_median" "$ratio_median")")
  row "cat" "$pin" cat "$log"
  output=$work/grep.out
  row "grep -c" "$pin" grep -c called "$log"
  output=/dev/null
done
echo "wc -l on processors: $(IFS=';'; echo "${wc_summary[*]}" | sed 's/;/; /g')"
/usr/bin/time -v -o "$work/time.txt" "${nuvik[@]}" </dev/null >/dev/null 2>&1
echo "nuvik peak RSS: $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt") KB"
grep -a -o '[0-9]* Total Callers' "$work/DOW.ASC" || true
