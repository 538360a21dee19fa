#!/usr/bin/env bash
# Makes the README's bulletin samples from a run of the built program on a scratch copy of
# examples/, the same run tools/demo.sh makes, so the demo shows what the README shows. The
# pictures are nuvik-preview's, the way a caller's terminal shows each bulletin:
#   docs/ansi-sample.png   the ANSI bulletin
#   docs/rip-sample.png    the RIP bulletin, as the RIPscrip 1.54 terminal draws it
#   docs/plain-sample.txt  the plain bulletin, code page 437 turned into UTF-8 and CR LF into LF,
#                          so that it reads in any editor
#
#   tools/render_samples.sh [BUILD-DIR]     (default build; build nuvik and nuvik-preview first)
#
# Needs iconv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
for program in nuvik nuvik-preview; do
  [[ -x $build/$program ]] || { echo "no $program in $build (build it first)" >&2; exit 2; }
done

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp "$root"/examples/* "$board/"
status=0
(cd "$board" && setsid -w "$build/nuvik" </dev/null) || status=$?
[[ $status -eq 0 ]] || { echo "the example run ended with exit code $status" >&2; exit 1; }

mkdir -p "$root/docs"
"$build/nuvik-preview" --png "$root/docs/ansi-sample.png" "$board/DOW.ANS"
"$build/nuvik-preview" --png "$root/docs/rip-sample.png" "$board/DOW.RIP"
iconv -f CP437 -t UTF-8 "$board/DOW.ASC" | sed 's/\r$//' >"$root/docs/plain-sample.txt"
echo "wrote docs/ansi-sample.png, docs/rip-sample.png and docs/plain-sample.txt from a run on examples/"
