#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the checks need; does nothing when they
# are all there already, so it is safe to run every time.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # build
  libgtest-dev libvterm-dev                   # tests: GoogleTest, terminal emulator for screen tests
  libbenchmark-dev time                       # bench/: Google Benchmark, peak RSS
  clang libclang-rt-14-dev                    # libFuzzer targets
  valgrind clang-format util-linux            # memcheck run, format check, setpriv
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
