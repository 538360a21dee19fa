#!/usr/bin/env bash
# Builds the fuzz seed corpus (tests/fuzz/corpus/<target>/) from the conformance and golden runs.
# Logs are cut to 16 KiB so that seeds stay small. The seeds are written over, never cleared:
# the other seeds there (findings kept as seeds, the hand-made pictures and screens of the rip
# and text_screen targets) stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

corpus=tests/fuzz/corpus
targets=(settings color_file scanner run segments)
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
done

for input in tests/conformance/*/input tests/golden/*/input; do
  [ -d "$input" ] || continue
  name=$(basename "$(dirname "$input")")
  for cfg in "$input"/*.CFG "$input"/*.cfg; do
    [ -f "$cfg" ] && cp "$cfg" "$corpus/settings/$name-$(basename "$cfg")"
  done
  log="$input/CALLERS.LOG"
  if [ -f "$log" ]; then
    # The case's settings file: NUVIK.CFG, or the one it has under another name.
    settings=$input/NUVIK.CFG
    [ -f "$settings" ] || settings=$(find "$input" -maxdepth 1 -iname '*.cfg' | sort | head -1)
    flag=$(sed -n 6p "$settings" | head -c 1)
    case "$flag" in N|n) switch='\x01' ;; *) switch='\x00' ;; esac
    { printf "$switch"; head -c 16384 "$log"; } > "$corpus/scanner/$name"
    # The same log on four threads in segments of 72 bytes, and with 16 KiB of a piece of it, its
    # line ends taken out, in its middle.
    { printf "$switch"; printf '\x03\x00\x40'; head -c 16384 "$log"; } > "$corpus/segments/$name"
    { printf "$switch"; printf '\x47\x00\x40'; head -c 16384 "$log"; } > "$corpus/segments/$name-long"
    bbs=$(sed -n 1p "$settings" | tr -d '\r\n')
    if [ -f "$input/NUVIK.COL" ]; then
      [ "$switch" = '\x01' ] && switch='\x03' || switch='\x02'
    fi
    { printf "$switch"; printf '%s\x1e' "$bbs"; [ -f "$input/NUVIK.COL" ] && cat "$input/NUVIK.COL";
      printf '\x1e'; head -c 16384 "$log"; } > "$corpus/run/$name"
  fi
  if [ -f "$input/NUVIK.COL" ]; then
    { printf '\x13'; cat "$input/NUVIK.COL"; } > "$corpus/color_file/$name"
  fi
done
for target in "${targets[@]}"; do
  echo "$(find "$corpus/$target" -type f | wc -l) seeds in $corpus/$target"
done
