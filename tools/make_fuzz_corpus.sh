#!/usr/bin/env bash
# Builds the fuzz seed corpus (tests/fuzz/corpus/<target>/) from the conformance and golden runs.
# Logs are cut to 16 KiB so that seeds stay small.
set -euo pipefail
cd "$(dirname "$0")/.."

corpus=tests/fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{settings,color_file,scanner,run,segments}

for input in tests/conformance/*/input tests/golden/*/input; do
  [ -d "$input" ] || continue
  name=$(basename "$(dirname "$input")")
  for cfg in "$input"/*.CFG "$input"/*.cfg; do
    [ -f "$cfg" ] && cp "$cfg" "$corpus/settings/$name-$(basename "$cfg")"
  done
  log="$input/CALLERS.LOG"
  if [ -f "$log" ]; then
    flag=$(sed -n 6p "$input/NUVIK.CFG" 2>/dev/null | head -c 1)
    case "$flag" in N|n) switch='\x01' ;; *) switch='\x00' ;; esac
    { printf "$switch"; head -c 16384 "$log"; } > "$corpus/scanner/$name"
    # The same log on three threads in segments of 72 bytes.
    { printf "$switch"; printf '\x02\x00\x40'; head -c 16384 "$log"; } > "$corpus/segments/$name"
    bbs=$(sed -n 1p "$input/NUVIK.CFG" | tr -d '\r\n')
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
echo "$(find "$corpus" -type f | wc -l) seeds in $corpus"
