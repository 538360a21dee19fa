#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined sanitizers) and runs each for the
# given number of seconds (default 60) from the seed corpus. New inputs go to build-fuzz/corpus/,
# findings to build-fuzz/findings/; the tracked seeds are never changed.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)  # the run target works in a scratch directory: give it absolute paths

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(settings color_file scanner run segments text_screen rip chr icn stats)
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DNUVIK_FUZZ=ON -DNUVIK_SANITIZE=ON \
  -DNUVIK_TESTS=OFF -DNUVIK_WERROR=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/findings
status=0
for target in "${targets[@]}"; do
  work=$root/build-fuzz/corpus/$target
  mkdir -p "$work"
  seeds=$root/tests/fuzz/corpus/$target
  # The statistics take their input as the scanner does (a switch byte, then the log).
  [[ $target == stats ]] && seeds=$root/tests/fuzz/corpus/scanner
  echo "== fuzz_$target for ${seconds}s"
  # setsid: no controlling terminal, whatever the target does. -timeout: every target promises
  # bounded time on any input, so one input that takes seconds is a finding like a crash.
  if ! setsid build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/findings/$target-" -max_len=262144 -rss_limit_mb=2048 \
      -timeout=10 \
      "$work" "$seeds" 2>build-fuzz/fuzz_"$target".log; then
    status=1
    echo "fuzz_$target found a problem:"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)|property failed|ERROR|SUMMARY|ALARM' \
    build-fuzz/fuzz_"$target".log || true
  echo "   corpus: $(ls "$work" | wc -l) inputs"
done
exit "$status"
