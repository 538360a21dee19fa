#!/usr/bin/env bash
# Checks the layers of the house that the compiler does not: only src/platform/ talks to the
# system (no other source file includes a system header, and no platform header brings one in),
# and the analysis layer reads record headers only (nothing of src/run/). Prints each breach and
# exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The headers of the systems the platform layer stands for: POSIX, Linux and Windows.
system_headers='(unistd|fcntl|dirent|termios|poll|pthread|signal|sched|pwd|grp|dlfcn|windows|winbase|io|direct|conio|sys/[a-z_]+|linux/[a-z_]+)\.h|csignal'
status=0
breach() {
  echo "$1"
  shift
  printf '  %s\n' "$@"
  status=1
}

outside=$(git ls-files 'src/*.cpp' 'src/*.h' | grep -v '^src/platform/' |
  xargs grep -n -E "^#include <($system_headers)>" || true)
[[ -z $outside ]] || breach "system headers outside src/platform/:" "$outside"

platform_headers=$(git ls-files 'src/platform/*.h' |
  xargs grep -n -E "^#include <($system_headers)>" || true)
[[ -z $platform_headers ]] || breach "platform headers that bring a system header with them:" \
  "$platform_headers"

analysis=$(git ls-files 'src/analysis/*' | xargs grep -n -E '^#include "run/' || true)
[[ -z $analysis ]] || breach "the analysis layer including the run's headers:" "$analysis"

exit $status
