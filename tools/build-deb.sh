#!/usr/bin/env bash
# Builds the Debian package without its test suite from a copy of the tree (dpkg-buildpackage
# writes beside the source directory, so the copy sits in a scratch directory of its own), fails
# on any lintian error, then unpacks the package and tries what it installs: the program's
# --version and every manual page through man. The package lands in build-deb/.
#
#   tools/build-deb.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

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
    dpkg-buildpackage -us -uc -b >"$log" 2>&1) || {
  tail -40 "$log"
  echo "dpkg-buildpackage failed (whole log in build-deb/build.log)" >&2
  exit 1
}
deb=$work/nuvik_${version}_${arch}.deb
[[ -f $deb ]] || { echo "no $(basename "$deb") was made" >&2; exit 1; }

echo "== lintian $(basename "$deb")"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== the unpacked package"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
(cd "$unpacked" && find . -type f | LC_ALL=C sort)
"$unpacked/usr/bin/nuvik" --version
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

cp "$deb" "$root/build-deb/"
echo "== build-deb/$(basename "$deb")"
