#!/usr/bin/env bash
# Makes the README's bulletin samples from a run of the built program on a scratch copy of
# examples/, the same run tools/demo.sh makes, so the demo shows what the README shows:
#   docs/ansi-sample.png   the ANSI bulletin as a caller's terminal shows it
#   docs/plain-sample.txt  the plain bulletin, code page 437 turned into UTF-8 and CR LF into LF,
#                          so that it reads in any editor
#
#   tools/render_samples.sh [path/to/nuvik]     (default build/nuvik; build it first)
#
# Needs ansilove and iconv (tools/install-deps.sh test installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath -m "${1:-$root/build/nuvik}")
[[ -x $binary ]] || { echo "no program at $binary (build it first)" >&2; exit 2; }

# The one place that turns an ANSI bulletin into a picture: 80 columns, 9x16 cells with the
# ninth column of the box characters drawn.
render_ansi() { # ANSI-FILE PNG-FILE
  ansilove -q -b 9 -c 80 -o "$2" "$1"
}

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp "$root"/examples/* "$board/"
status=0
(cd "$board" && setsid -w "$binary" </dev/null) || status=$?
[[ $status -eq 0 ]] || { echo "the example run ended with exit code $status" >&2; exit 1; }

mkdir -p "$root/docs"
render_ansi "$board/DOW.ANS" "$root/docs/ansi-sample.png"
iconv -f CP437 -t UTF-8 "$board/DOW.ASC" | sed 's/\r$//' >"$root/docs/plain-sample.txt"
echo "wrote docs/ansi-sample.png and docs/plain-sample.txt from a run on examples/"
