#!/usr/bin/env bash
# Makes the README's bulletin samples from a run of the built program on a scratch copy of
# examples/, the same run tools/demo.sh makes, so the demo shows what the README shows. The
# pictures are nuvik-preview's, the way a caller's terminal shows each bulletin:
#   docs/ansi-sample.png   the ANSI bulletin
#   docs/rip-sample.png    the RIP bulletin, as the RIPscrip 1.54 terminal draws it
#   docs/plain-sample.txt  the plain bulletin, code page 437 turned into UTF-8 and CR LF into LF,
#                          so that it reads in any editor
#   docs/stats-sample.png  the top of nuvik-stats' web page of the example board, as headless
#                          Chromium draws it (left as it is, with a note, when chromium is not
#                          installed)
#
#   tools/render_samples.sh [BUILD-DIR]     (default build; build nuvik, nuvik-preview and
#                                            nuvik-stats first)
#
# Needs iconv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
for program in nuvik nuvik-preview nuvik-stats; do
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

# The web page as the README's cron line makes it: the board's name from the settings file.
title=$(head -n 1 "$board/NUVIK.CFG" | tr -d '\r')
"$build/nuvik-stats" --format html --title "$title" --top 5 --output "$board/stats.html" \
  "$board/CALLERS.LOG"
if ! command -v chromium >/dev/null; then
  echo "no chromium: docs/stats-sample.png left as it is (tools/install-deps.sh test installs it)" >&2
  exit 0
fi
# A fresh profile, nothing that calls home; Chromium's sandbox refuses to run as root.
profile=$(mktemp -d -p "$board")
browser=(chromium --headless --disable-gpu --disable-quic --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --user-data-dir="$profile")
if [ "$(id -u)" = 0 ]; then
  browser+=(--no-sandbox)
fi
"${browser[@]}" --hide-scrollbars --window-size=1000,2050 \
  --screenshot="$root/docs/stats-sample.png" "file://$board/stats.html" >/dev/null 2>&1
echo "wrote docs/stats-sample.png from nuvik-stats' page of examples/"
