#!/usr/bin/env bash
# Installs the Debian packages of one set; does nothing when they are all there already, so it is
# safe to run every time.
#
#   tools/install-deps.sh [build|test|windows|arm64|all]
#
#   build  what building the program alone needs (tools/demo.sh): compiler, CMake, Ninja
#   test   everything tools/test.sh and .ci/run need (the default): the build set, the test
#          libraries, the browser that the web page is checked in, the preview's libraries,
#          benchmarks, fuzzing, memcheck, formatting, the manual page lint and the Debian
#          package tools
#   windows  tools/cross.sh windows: MinGW-w64 (POSIX threads), wine, GoogleTest's sources,
#          mandoc and zip for the release
#   arm64  tools/cross.sh arm64: the arm64 cross compiler, qemu-user, and the target's libraries
#          through multiarch (the arm64 architecture is added to dpkg first), with what
#          dpkg-buildpackage needs to cross-build the package
#   all    every set above, with one apt-get update (.ci/run's first step)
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

windows_packages=(
  "${build_packages[@]}"
  g++-mingw-w64-x86-64-posix wine wine64       # the compiler, and wine to run what it builds
  libgtest-dev                                 # GoogleTest's sources, built for the target
  mandoc zip                                   # the release: manual pages as HTML, the zip
)
arm64_packages=(
  "${build_packages[@]}"
  g++-aarch64-linux-gnu qemu-user pkg-config   # the compiler, qemu-aarch64 to run what it builds
  libgtest-dev:arm64 libvterm-dev:arm64        # the tests, for the target
  libpng-dev:arm64 libansilove-dev:arm64       # nuvik-preview, for the target
  debhelper dpkg-dev fakeroot lintian pkgconf:arm64  # the package, cross-built
)

case $set_name in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  arm64) packages=("${arm64_packages[@]}") ;;
  # Everything .ci/run needs, with one apt-get update.
  all) packages=("${test_packages[@]}" "${windows_packages[@]}" "${arm64_packages[@]}") ;;
  *)
    echo "usage: tools/install-deps.sh [build|test|windows|arm64|all]" >&2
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
# The arm64 libraries come through multiarch: dpkg must know the architecture before apt looks.
if [[ $set_name == arm64 || $set_name == all ]] &&
  ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi
"${sudo[@]}" apt-get update
# env: sudo would drop a variable set in front of it.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${install_line[@]}"
