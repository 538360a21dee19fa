#!/usr/bin/env bash
# Builds with warnings as errors and runs every test (unit, end to end, conformance runs).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/check-format.sh
cmake -S . -B build -G Ninja -DNUVIK_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
