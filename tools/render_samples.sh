#!/usr/bin/env bash
# Renders the bulletin samples shown in the README:
#   docs/ansi-sample.png   the ANSI bulletin as a terminal shows it (ansilove, 80 columns,
#                          9x16 cells with the ninth column of the box characters drawn)
#   docs/plain-sample.txt  the plain bulletin, code page 437 turned into UTF-8 so that it reads
#                          in any editor, CR LF turned into LF
# Until the shipped example exists the source is the default-colors golden case (the worked
# example chart: no color file, three bar rows); pass other files to render those instead.
#
#   tools/render_samples.sh [ANSI-FILE PLAIN-FILE]
#
# Needs Debian's ansilove (apt-get install -y ansilove) and iconv.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
ansi=${1:-$root/tests/golden/default-colors/expected/DOW.ANS}
plain=${2:-$root/tests/golden/default-colors/expected/DOW.ASC}

mkdir -p "$root/docs"
ansilove -q -b 9 -c 80 -o "$root/docs/ansi-sample.png" "$ansi"
iconv -f CP437 -t UTF-8 "$plain" | sed 's/\r$//' >"$root/docs/plain-sample.txt"
echo "wrote docs/ansi-sample.png and docs/plain-sample.txt"
