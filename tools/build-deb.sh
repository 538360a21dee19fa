#!/usr/bin/env bash
# Builds the Debian packages (nuvik with nuvik-stats, and nuvik-preview) without their test suite
# from a copy of the tree (dpkg-buildpackage writes beside the source directory, so the copy sits
# in a scratch directory of its own), fails on any lintian error or when the nuvik package needs
# more than the C library, then unpacks them and tries what they install: each program's
# --version, its size and initialised data, and every manual page through man. The packages land
# in build-deb/.
#
#   tools/build-deb.sh [ARCH]
#
# With ARCH (arm64) the packages are cross-built for it (dpkg-buildpackage -a), and what they
# install runs under qemu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
build_arch=$(dpkg-architecture -q DEB_BUILD_ARCH)
arch=${1:-$(dpkg-architecture -q DEB_HOST_ARCH)}
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cross=()
run=()
size=size
if [[ $arch != "$build_arch" ]]; then
  cross=(-a "$arch")
  triplet=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
  size=$triplet-size
  # As the cross build's tests run its programs: the cross C library first (tools/cross/).
  run=("qemu-${triplet%%-*}" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=/usr/$triplet/lib")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir=$work/nuvik-$upstream
mkdir "$source_dir"
# The tree as it stands, edits included, without build directories or the repository itself.
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . |
  tar -C "$source_dir" -xf -

echo "== dpkg-buildpackage (nocheck) in $source_dir"
mkdir -p "$root/build-deb"
log=$root/build-deb/build.log
(cd "$source_dir" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
    dpkg-buildpackage "${cross[@]}" -us -uc -b >"$log" 2>&1) || {
  tail -40 "$log"
  echo "dpkg-buildpackage failed (whole log in build-deb/build.log)" >&2
  exit 1
}
debs=()
for package in nuvik nuvik-preview; do
  deb=$work/${package}_${version}_${arch}.deb
  [[ -f $deb ]] || { echo "no $(basename "$deb") was made" >&2; exit 1; }
  debs+=("$deb")
done

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"

# The nightly tool's package must not pull a graphics library into a root that only wants it:
# the C library is all it may need.
depends=$(dpkg-deb -f "${debs[0]}" Depends)
echo "nuvik depends on: $depends"
others=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -v -x -e libc6 -e '' || true)
if [[ -n $others ]]; then
  echo "nuvik must depend on the C library only, not on: $others" >&2
  exit 1
fi
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"): Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB," \
    "Depends: $(dpkg-deb -f "$deb" Depends)"
done

echo "== the unpacked packages"
unpacked=$work/unpacked
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
(cd "$unpacked" && find . -type f | LC_ALL=C sort)
for program in nuvik nuvik-stats nuvik-preview; do
  # The whole output first, then its first line: a `| head -1` can close the pipe before the
  # program has written its second line, and the program then dies of SIGPIPE (under qemu it did).
  version_text=$("${run[@]}" "$unpacked/usr/bin/$program" --version)
  echo "${version_text%%$'\n'*}"
  # Small programs, with no large initialised data.
  bytes=$(stat -c %s "$unpacked/usr/bin/$program")
  data=$("$size" -A "$unpacked/usr/bin/$program" | awk '$1 == ".data" { print $2 }')
  echo "$program: $bytes bytes, .data $data bytes"
  ((bytes < 1536 * 1024)) || { echo "$program is over 1.5 MB" >&2; exit 1; }
  ((data < 64 * 1024)) || { echo "$program has $data bytes of initialised data" >&2; exit 1; }
done
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  # man's own formatter, with its warnings on: any of them fails the build.
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || {
    echo "man -l $(basename "$page") failed: $warnings" >&2
    exit 1
  }
  if [[ -n $warnings ]]; then
    echo "man -l $(basename "$page") warns: $warnings" >&2
    exit 1
  fi
  echo "man -l $(basename "$page"): formatted without warnings"
done

cp "${debs[@]}" "$root/build-deb/"
for deb in "${debs[@]}"; do echo "== build-deb/$(basename "$deb")"; done
