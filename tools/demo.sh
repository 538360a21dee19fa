#!/usr/bin/env bash
# Builds the program and runs it on the shipped example: the bulletins land in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target nuvik

rm -rf build/demo
mkdir -p build/demo
cp examples/NUVIK.CFG examples/NUVIK.COL examples/CALLERS.LOG build/demo/
status=0
(cd build/demo && ../nuvik) || status=$?
echo
echo "Exit code $status. Bulletins written to build/demo/:"
ls -l build/demo/DOW.ANS build/demo/DOW.ASC build/demo/DOW.RIP
