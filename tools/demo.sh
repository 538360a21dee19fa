#!/usr/bin/env bash
# Installs only what building the programs needs, builds nuvik and nuvik-stats (no tests, no
# preview) and runs nuvik on a copy of the shipped example board: the bulletins land in
# build/demo/. `cmake --install build` then installs what was built.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build
cmake -S . -B build -G Ninja -DNUVIK_TESTS=OFF -DNUVIK_PREVIEW=OFF >/dev/null
cmake --build build --target nuvik nuvik-stats

rm -rf build/demo
mkdir -p build/demo
cp examples/NUVIK.CFG examples/NUVIK.COL examples/CALLERS.LOG build/demo/
status=0
# From the board's own directory, as every run must be: the settings' paths are relative to it.
(cd build/demo && ../nuvik) || status=$?
echo
echo "Exit code $status. Bulletins written to build/demo/:"
ls -l build/demo/DOW.ANS build/demo/DOW.ASC build/demo/DOW.RIP
if [[ -f build/demo/DOW.ASC ]]; then
  echo
  echo "The plain bulletin (code page 437 shown as UTF-8), as docs/plain-sample.txt has it:"
  iconv -f CP437 -t UTF-8 build/demo/DOW.ASC | sed 's/\r$//'
fi
exit "$status"
