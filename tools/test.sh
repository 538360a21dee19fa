#!/usr/bin/env bash
# Installs the test packages, checks the formatting, builds everything with warnings as errors
# and runs every test (unit, end to end, conformance runs, the installed tree).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test
tools/check-format.sh
tools/check-layers.sh
# The options by name: tools/demo.sh configures the same build directory without them.
cmake -S . -B build -G Ninja -DNUVIK_WERROR=ON -DNUVIK_TESTS=ON -DNUVIK_PREVIEW=ON >/dev/null
# At most 8 jobs: the machine may be shared with other builds.
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
