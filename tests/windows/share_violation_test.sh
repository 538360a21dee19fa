#!/usr/bin/env bash
# Two real processes: while hold_file holds the plain bulletin with share mode 0, as a DOS program
# that opened it "deny read/write" does, a run must fail on that bulletin as held by another
# program, exit 1 and leave every file as it was (the other bulletins included); --check must say
# the same. Once the holder has let go, the run writes all three.
#
#   share_violation_test.sh INPUT-DIR [LAUNCHER...] HOLD-FILE NUVIK
set -euo pipefail

input=$1
shift
launcher=("${@:1:$#-2}")
holder=${*: -2:1}
program=${!#}

work=$(mktemp -d)
holder_pid=
cleanup() {
  touch "$work/release"
  [[ -n $holder_pid ]] && wait "$holder_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "share violation: $*" >&2
  exit 1
}

cp -R "$input/." "$work/"
cd "$work"
# A first run makes the bulletins that the second one finds.
"${launcher[@]}" "$program" </dev/null >/dev/null 2>&1 || fail "the first run failed"
[[ -s bull/dow.asc ]] || fail "the first run wrote no bull/dow.asc"
sums_before=$(find . -type f ! -name ready ! -name release -print0 | sort -z | xargs -0 sha256sum)

"${launcher[@]}" "$holder" bull/dow.asc ready release </dev/null &
holder_pid=$!
for _ in $(seq 1 500); do
  [[ -e ready ]] && break
  kill -0 "$holder_pid" 2>/dev/null || fail "the holder ended before holding the file"
  sleep 0.02
done
[[ -e ready ]] || fail "the holder never held the file"

set +e
"${launcher[@]}" "$program" </dev/null >out.txt 2>err.txt
code=$?
"${launcher[@]}" "$program" --check </dev/null >check.txt 2>&1
check_code=$?
set -e
[[ $code == 1 ]] || fail "the run gave exit code $code, not 1"
expected="nuvik: Error Opening bull/dow.asc file for Output ...... Aborting!: held by another program"
grep -qxF "$expected" err.txt || fail "standard error is not '$expected' but: $(cat err.txt)"
[[ ! -s out.txt ]] || fail "the run wrote on standard output: $(cat out.txt)"
[[ $check_code == 1 ]] || fail "--check gave exit code $check_code, not 1"
grep -qF "problem: plain bulletin bull/dow.asc: held by another program" check.txt ||
  fail "--check does not say the bulletin is held: $(cat check.txt)"
rm out.txt err.txt check.txt
sums_after=$(find . -type f ! -name ready ! -name release -print0 | sort -z | xargs -0 sha256sum)
[[ $sums_before == "$sums_after" ]] || fail "files changed while the bulletin was held"

touch release
wait "$holder_pid" || fail "the holder failed"
holder_pid=
"${launcher[@]}" "$program" </dev/null >/dev/null 2>&1 || fail "the run after the holder let go failed"
echo "share violation: held bulletin refused, every file kept; written once let go"
