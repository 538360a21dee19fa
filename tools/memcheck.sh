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
"${guard[@]}" "${valgrind[@]}" build/tests/nuvik_tests --gtest_brief=1
"${guard[@]}" "${valgrind[@]}" build/tests/stats/nuvik_stats_tests --gtest_brief=1
"${guard[@]}" build/tests/nuvik_e2e_tests --gtest_brief=1
"${guard[@]}" "${valgrind[@]}" build/tests/preview/nuvik_preview_tests --gtest_brief=1
