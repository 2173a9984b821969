#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A session recorded by the simulator plays again to the very game it
# saved: from a crafted save with a coin shower and a BlackSeven payout in
# progress, with the cursor moved, the button held, a pause and a clear,
# `--replay` ends with "replay_matches": true and the same seven files and
# statistics byte for byte, in a folder whose own save it replaces.
# Then what a player's replay may be:
#  - one whose end was cut off (the session never ended) still plays every
#    frame, but cannot be said to match: exit 1;
#  - one cut inside a block is refused with one line: exit 2;
#  - a session that crashes (SIGSEGV) leaves its replay renamed to end in
#    -bug, named on stderr, and that file plays up to its last flush.
#
# usage: replay_sim.sh BUILD_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/save_files.sh"
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
sim=$build/game/brasshold-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fresh_folder() {
  mkdir -p "$work/$1"
  for folder in model sound font image; do ln -s "$build/game/$folder" "$work/$1/$folder"; done
  echo "$work/$1"
}
field() { /usr/bin/python3 -c "import json,sys; r=json.loads(open(sys.argv[1]).read().splitlines()[-1]); print(eval(sys.argv[2], {}, r))" "$@"; }

# --- recorded from a crafted save, played again
played=$(fresh_folder played)
"$sim" --dir "$played" --frames 1 --seed 7 > /dev/null
le32 0 10000 0 > "$played/savedata/shower.dat"   # a pink coin's shower to pour
le32 0 2 0 0 0 0 > "$played/savedata/slot.dat"   # a BlackSeven payout due
printf '%s\n' "0 move 300 200" "300 move 700 380" "500 press left" "700 release left" \
  "900 press 25" "901 release 25" "1000 press 25" "1001 release 25" \
  "1500 press d" "1501 release d" > "$work/input"
"$sim" --dir "$played" --frames 2400 --auto-drop --seed 11 --input "$work/input" \
  --record "$work/session.bhreplay" > "$work/recorded.json"
[ "$(field "$work/recorded.json" "stats['showers'] > 0 and stats['spins'] > 0 and cleared_coins > 0")" = True ] \
  || fail "the recorded session had no shower, spin or clear: $(cat "$work/recorded.json")"

again=$(fresh_folder again)
"$sim" --dir "$again" --frames 30 --seed 99 > /dev/null  # a game of its own, which the replay replaces
"$sim" --dir "$again" --replay "$work/session.bhreplay" > "$work/replayed.json" \
  || fail "the replay did not match: $(cat "$work/replayed.json")"
[ "$(field "$work/replayed.json" "replay_matches and replay_ended and replay_finished")" = True ] \
  || fail "the replay's report: $(cat "$work/replayed.json")"
for file in "$played"/savedata/*.dat; do
  cmp -s "$file" "$again/savedata/$(basename "$file")" || fail "$(basename "$file") differs after the replay"
done
[ "$(ls "$played"/savedata/*.dat | wc -l)" = 8 ] || fail "the session saved $(ls "$played"/savedata) "

# --- no end: plays, cannot match
size=$(stat -c %s "$work/session.bhreplay")
head -c $((size - 22)) "$work/session.bhreplay" > "$work/unended.bhreplay"
status=0
"$sim" --replay "$work/unended.bhreplay" > "$work/unended.json" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "a replay without its end exited $status, not 1"
[ "$(field "$work/unended.json" "not replay_ended and replay_finished and not replay_matches")" = True ] \
  || fail "a replay without its end: $(cat "$work/unended.json")"

# --- cut inside a block: refused in one line
head -c $((size - 40)) "$work/session.bhreplay" > "$work/cut.bhreplay"
status=0
"$sim" --replay "$work/cut.bhreplay" > "$work/cut.json" 2> "$work/cut.err" || status=$?
[ "$status" = 2 ] || fail "a cut replay exited $status, not 2"
[ "$(wc -l < "$work/cut.err")" = 1 ] && grep -q "cannot play the replay .*cut short in a block" "$work/cut.err" \
  || fail "a cut replay was told as: $(cat "$work/cut.err")"
[ ! -s "$work/cut.json" ] || fail "a refused replay still printed a report"

# --- a crash marks the replay for a report (in the sanitizer build the
# crash would be the sanitizer's report, not the game's)
if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "replays play again to the game saved; cut and unended ones as they should (no crash in this build)"
  exit 0
fi
crashing=$(fresh_folder crashing)
"$sim" --dir "$crashing" --frames 100000000 --auto-drop --seed 5 --record "$work/crash.bhreplay" \
  > /dev/null 2> "$work/crash.err" &
pid=$!
# The header, then the first flush five seconds of play later.
for _ in $(seq 300); do
  [ "$(stat -c %s "$work/crash.bhreplay" 2>/dev/null || echo 0)" -gt 200 ] && break
  sleep 0.1
done
sleep 1
kill -SEGV "$pid"
{ wait "$pid"; } 2>/dev/null && fail "the crashed simulator exited 0"
[ -f "$work/crash-bug.bhreplay" ] && [ ! -e "$work/crash.bhreplay" ] \
  || fail "the crash left: $(ls "$work")"
grep -q "crashed; its replay, to attach to a report, is $work/crash-bug.bhreplay" "$work/crash.err" \
  || fail "the crash was told as: $(cat "$work/crash.err")"
status=0
"$sim" --replay "$work/crash-bug.bhreplay" > "$work/crash.json" 2>/dev/null || status=$?
[ "$status" = 1 ] && [ "$(field "$work/crash.json" "replay_finished and replay_frames >= 150")" = True ] \
  || fail "the crash's replay (exit $status): $(cat "$work/crash.json")"
echo "replays play again to the game saved; cut, unended and crashed ones as they should"
