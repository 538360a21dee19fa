#!/usr/bin/env bash
# Cross builds, tested under an emulator:
#
#   tools/cross.sh windows   Windows x86-64 with MinGW-w64 into build-windows/, tested under wine;
#                            then the release build-windows/nuvik-2.00-win64.zip
#   tools/cross.sh arm64     Linux arm64 (a Raspberry Pi) into build-arm64/, tested under
#                            qemu-aarch64; then the arm64 Debian packages, in build-deb/
#
# It installs its packages (tools/install-deps.sh windows|arm64), builds with warnings as errors
# and runs the build's tests: each unit test program once under the emulator (without the tests
# that start a program themselves or need a pseudo-terminal, which run natively in tools/test.sh),
# the eighteen conformance runs byte for byte (tools/run-conformance.sh) and, for Windows, the
# two-process share test. wine keeps its prefix in build-windows/wine and one wineserver for the
# whole script, so that each program starts in a tenth of a second. Each step's time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

target=${1:-}
case $target in
  windows | arm64) ;;
  *)
    echo "usage: tools/cross.sh windows|arm64" >&2
    exit 2
    ;;
esac

jobs=$(($(nproc) < 8 ? $(nproc) : 8))
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}

timings=()
step() { # NAME COMMAND...
  local name=$1 start=$SECONDS
  shift
  echo "==== $target: $name"
  "$@"
  timings+=("$(printf '%-22s %4d s' "$target $name" $((SECONDS - start)))")
}

version=$(sed -n 's/^inline constexpr std::string_view kVersion = "\(.*\)";$/\1/p' src/run/run.h)
build=build-$target

configure_and_build() {
  # -O2 as the native build has it, but without its debug information, which nobody debugs a
  # cross build with here and which took two thirds of the build's time on two processors.
  local options=(-DCMAKE_TOOLCHAIN_FILE=tools/cross/$target.cmake -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DNUVIK_WERROR=ON -DNUVIK_TESTS=ON)
  if [[ $target == windows ]]; then
    # libansilove and libpng have no Windows build in Debian: the previewer is left out.
    options+=(-DNUVIK_PREVIEW=OFF -DNUVIK_GTEST_SOURCE_DIR=/usr/src/googletest)
  else
    options+=(-DNUVIK_PREVIEW=ON)
  fi
  cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$build"
}

start_wine() {
  export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all WINEARCH=win64
  # No installer dialogs for .NET or a browser engine: the programs need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wineboot --init >/dev/null 2>&1
  fi
  # One server for every program the tests start, kept until the script ends, and its services
  # started now, away from the tests' output: a service that inherited ctest's pipe would keep
  # ctest waiting for its end.
  # (A server that is running already, the one wineboot started, serves as well: the services
  # keep it up until the end.)
  wineserver --persistent 2>/dev/null || true
  trap 'wineserver --kill 2>/dev/null || true' EXIT
  wine "$build/nuvik.exe" --version </dev/null >/dev/null 2>&1
}

run_tests() {
  ctest --test-dir "$build" --output-on-failure
}

# The release zip: the programs (stripped), the README and the licence as text with CR LF, the
# manual pages as HTML, and the example board, in one folder; the files in name order with the
# last commit's time, so the same tree gives the same bytes.
make_zip() {
  local name=nuvik-$version-win64
  local stage=$build/zip/$name
  rm -rf "$build/zip" "$build/$name.zip"
  mkdir -p "$stage/examples"
  # The time of the last commit, for the files and for the programs' own header stamp, which
  # strip would otherwise set to the clock's.
  local epoch
  epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  for program in nuvik nuvik-stats; do
    SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
    mandoc -T html "man/$program.1" >"$stage/$program.html"
  done
  sed 's/\r$//; s/$/\r/' README.md >"$stage/README.txt"
  sed 's/\r$//; s/$/\r/' LICENSE >"$stage/LICENSE.txt"
  cp examples/* "$stage/examples/"
  find "$build/zip" -exec touch -d "@$epoch" {} +
  (cd "$build/zip" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -q "../$name.zip" -@)
  rm -rf "$build/zip"
  unzip -l "$build/$name.zip"
}

make_debs() {
  tools/build-deb.sh arm64
}

step "packages" tools/install-deps.sh "$target"
step "build" configure_and_build
if [[ $target == windows ]]; then
  step "wine start" start_wine
fi
step "tests" run_tests
if [[ $target == windows ]]; then
  step "release zip" make_zip
else
  step "debian packages" make_debs
fi

echo "==== $target: step times"
printf '%s\n' "${timings[@]}"
