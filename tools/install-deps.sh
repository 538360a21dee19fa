#!/usr/bin/env bash
# Installs the Debian packages of one set; does nothing when they are all there already, so it is
# safe to run every time.
#
#   tools/install-deps.sh [build|test]
#
#   build  what building the program alone needs (tools/demo.sh): compiler, CMake, Ninja
#   test   everything tools/test.sh and .ci/run need (the default): the build set, the test
#          libraries, the browser that the web page is checked in, the preview's libraries,
#          benchmarks, fuzzing, memcheck, formatting, the manual page lint and the Debian
#          package tools
#
# As root it runs apt-get itself, as another user through sudo; without sudo it prints the
# apt-get line to run as root and exits 1.
set -euo pipefail

set_name=${1:-test}

build_packages=(g++ cmake ninja-build)
test_packages=(
  "${build_packages[@]}"
  pkg-config libgtest-dev libvterm-dev          # tests: GoogleTest, terminal emulator for screens
  libxml2-dev chromium                          # nuvik-stats' web page: an HTML parser, a browser
  libpng-dev libansilove-dev                    # nuvik-preview (it draws the README samples)
  libbenchmark-dev time                         # bench/: Google Benchmark, peak RSS
  clang libclang-rt-14-dev                      # libFuzzer targets
  valgrind clang-format util-linux git          # memcheck, format check of tracked files, setsid
  mandoc man-db                                 # manual page lint, man -l
  debhelper dpkg-dev fakeroot lintian build-essential  # the Debian package
)

case $set_name in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "usage: tools/install-deps.sh [build|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

install_line=(apt-get install -y --no-install-recommends "${missing[@]}")
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root, then run this command again:" >&2
    echo "  apt-get update && ${install_line[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
# env: sudo would drop a variable set in front of it.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${install_line[@]}"
