#!/usr/bin/env bash
# Writes the log that a long line or a power cut makes of a callers log: 64 MiB of real records,
# then one line of 128 MiB without a line end, then 64 MiB of NUL bytes. Prints its path.
#   bench/make_long_line_log.sh [OUT]      (default: build-bench/long-line.log)
# Time it against wc -l with bench/compare_tools.sh "$(bench/make_long_line_log.sh)"; the scan must
# stay linear (within a few times wc -l) and count exactly the records of the first part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build-bench}")
out=$(realpath -m "${1:-$build/long-line.log}")
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVIK_BENCH=ON >/dev/null
fi
cmake --build "$build" --target make_callers_log >/dev/null
if [[ ! -f $out ]]; then
  records=$(mktemp)
  "$build/make_callers_log" --bytes 64M --seed 7 "$records"
  { cat "$records"; head -c 128M /dev/zero | tr '\0' 'x'; head -c 64M /dev/zero; } >"$out"
  rm -f "$records"
fi
echo "$out"
