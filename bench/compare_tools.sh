#!/usr/bin/env bash
# nuvik beside the plain tools on one callers log: `wc -l`, `cat > /dev/null` and `grep -c`,
# each on all the processors this shell may use and pinned to one, with the log in the page
# cache. Runs go in pairs (the tool, then nuvik, turn about), so a machine whose speed drifts
# moves both; each ratio is the median of the pairs' ratios. Also nuvik's peak memory.
#
#   bench/compare_tools.sh [LOG]
#
# LOG defaults to a 1 GiB generated log in the bench build directory, made on the first run.
# BUILD_DIR (default build-bench, configured Release), RUNS (pairs per figure, default 11), CPU
# (the processor to pin to, default the last usable one) and SIZE (for a generated log, default
# 1G) can be set in the environment. Needs taskset and /usr/bin/time (util-linux, time).
set -euo pipefail
# Detached from the terminal once, here, so that nuvik never paints the console (as from a
# nightly event) and every command runs alike, without a wrapper of its own to time.
if [[ -z ${NUVIK_BENCH_DETACHED:-} ]]; then
  NUVIK_BENCH_DETACHED=1 exec setsid -w "$0" "$@"
fi
runs=${RUNS:-11}
cpus=$(taskset -pc $$ | sed 's/.*: //')
cpu=${CPU:-$(echo "$cpus" | tr ',' '\n' | tail -1 | sed 's/.*-//')}
source "$(dirname "$0")/bench_setup.sh"


cd "$work"
nuvik=("$build/nuvik" NUVIK.CFG)

# One line of the table: medians of both and of the pairs' ratios, on all processors or one.
row() {
  local label=$1 pin=$2
  shift 2
  local prefix=()
  [[ $pin == one ]] && prefix=(taskset -c "$cpu")
  local tool_times=() nuvik_times=() ratios=()
  for ((i = 0; i < runs; ++i)); do
    local t n
    t=$(seconds "${prefix[@]}" "$@")
    n=$(seconds "${prefix[@]}" "${nuvik[@]}")
    tool_times+=("$t")
    nuvik_times+=("$n")
    ratios+=("$(awk -v n="$n" -v t="$t" 'BEGIN { printf "%.4f", n / t }')")
  done
  printf '%-14s %-12s %9.3f s %9.3f s %8.2f x\n' "$label" "$pin" \
    "$(printf '%s\n' "${tool_times[@]}" | median)" "$(printf '%s\n' "${nuvik_times[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
}

bytes=$(stat -c %s "$log")
echo "log: $log ($bytes bytes); $runs pairs a figure; processors $cpus, pinned runs on $cpu"
printf '%-14s %-12s %11s %11s %10s\n' "beside" "processors" "tool" "nuvik" "nuvik/tool"
for pin in all one; do
  row "wc -l" "$pin" wc -l "$log"
  row "cat" "$pin" cat "$log"
  output=$work/grep.out
  row "grep -c" "$pin" grep -c called "$log"
  output=/dev/null
done
/usr/bin/time -v -o "$work/time.txt" "${nuvik[@]}" </dev/null >/dev/null 2>&1
echo "nuvik peak RSS: $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt") KB"
grep -a -o '[0-9]* Total Callers' "$work/DOW.ASC" || true
