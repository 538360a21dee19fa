#!/usr/bin/env bash
# Runs the whole test suite under valgrind memcheck: the unit, statistics and preview tests
# themselves, and the runs of the real programs that the end-to-end tests make (but for the
# signal tests, which must signal the program's own process). Any memory error or definite leak
# fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The plain build of the test command: valgrind wants no sanitizer in the way.
# The tests on, whatever an earlier demo run left configured there.
cmake -S . -B build -G Ninja -DNUVIK_WERROR=ON -DNUVIK_TESTS=ON -DNUVIK_PREVIEW=ON >/dev/null
cmake --build build
valgrind=(/usr/bin/valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite)
export NUVIK_E2E_WRAPPER="${valgrind[*]}"
# ctest's per-test timeout does not reach these direct runs: a hung run fails the step after 25
# minutes instead of holding CI to its end.
guard=(timeout --kill-after=30 1500)
# Valgrind runs one thread at a time: the test binaries, and the end-to-end tests in as many
# shards as there are processors, go side by side. Each run's output goes to a log of its own,
# shown when it fails.
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
runs=()
start() { # NAME COMMAND...
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 &
  runs+=("$!:$name")
}
start unit "${guard[@]}" "${valgrind[@]}" build/tests/nuvik_tests --gtest_brief=1
start stats "${guard[@]}" "${valgrind[@]}" build/tests/stats/nuvik_stats_tests --gtest_brief=1
start preview "${guard[@]}" "${valgrind[@]}" build/tests/preview/nuvik_preview_tests \
  --gtest_brief=1
for ((shard = 0; shard < jobs; ++shard)); do
  start "e2e-$shard" env GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" \
    "${guard[@]}" build/tests/nuvik_e2e_tests --gtest_brief=1
done
status=0
for run in "${runs[@]}"; do
  if wait "${run%%:*}"; then
    tail -n 1 "$logs/${run#*:}.log"
  else
    status=1
    echo "== memcheck ${run#*:} failed:"
    cat "$logs/${run#*:}.log"
  fi
done
exit $status
