#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Replays as a stranger could craft them (valid checksums, valid zlib;
# lib/replay_craft.py), just under and just over each limit of
# save/replay_file.h: each one past a limit is refused with one line naming
# it (exit 2), each one under plays to its end; every one within seconds
# and a bounded memory, measured. Then:
#  - a file larger than any replay, and one without end (/dev/zero), are
#    refused before they are read whole;
#  - a replay of a week of stepped frames ends on SIGTERM at once;
#  - a coin file of 30 000 coins in a player's save folder takes the
#    damaged save's path: copied aside whole, the backup loaded, untouched.
#
# usage: replay_limits.sh BUILD_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/save_files.sh"
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
sim=$build/game/brasshold-sim
craft=$(dirname "${BASH_SOURCE[0]}")/lib/replay_craft.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Far above what any of these takes (tens of MB), far below what the
# crafted sizes cost before they were bounded (gigabytes).
MEMORY_KB=$((400 * 1024))
sanitized=false
grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && sanitized=true

# run NAME FILE: the simulator plays FILE; its status in status, its
# stderr in $work/NAME.err, its peak memory in kb.
run() {
  local name=$1 file=$2
  status=0
  /usr/bin/time -f %M -o "$work/$name.mem" timeout 60 "$sim" --replay "$file" \
    >"$work/$name.json" 2>"$work/$name.err" || status=$?
  kb=$(tail -n 1 "$work/$name.mem")
  [ "$status" != 124 ] || fail "$name: still playing after 60 s"
  # The sanitizers' shadow memory is no measure of the game's.
  $sanitized || [ "$kb" -lt "$MEMORY_KB" ] || fail "$name: $kb KB at its peak"
}

# case, exit status, what its one line says ("" for one that plays)
while read -r name expected says; do
  python3 "$craft" "$name" "$work/$name.bhreplay"
  run "$name" "$work/$name.bhreplay"
  [ "$status" = "$expected" ] || fail "$name exited $status, not $expected: $(cat "$work/$name.err")"
  if [ "$expected" = 2 ]; then
    [ "$(wc -l <"$work/$name.err")" = 1 ] || fail "$name: not one line: $(cat "$work/$name.err")"
    grep -qF -- "$says" "$work/$name.err" || fail "$name: '$(cat "$work/$name.err")' does not say '$says'"
  else
    grep -q '"replay_finished":true' "$work/$name.json" || fail "$name did not play to its end: $(cat "$work/$name.json")"
  fi
done <<'CASES'
coins-30000 2 more than the 898148 of the largest save set
coins-count-over 2 counts 2001 coins, more than the 2000 a field can hold
coins-file-over 2 more than the 112005
coins-stacked 1
pause-wraps 2 a pause of 18446744073709551615 frames, more than the 3600 a block holds
pause-2^32 2 a pause of 4294967295 frames
pause-over 2 a pause of 3601 frames
pause-at-limit 1
block-frames-over 2 claims 3601 frames, more than the 3600 a block holds
block-bytes-over 2 more than their records can take
frames-at-limit 1
frames-over 2 more than the 36288000 frames of a week's session
records-over 2 records unpack to more than 32 MiB
stick-int32-min 1
CASES

# --- larger than any replay: refused before it is read, or read no further
truncate -s $((40 * 1024 * 1024 * 1024)) "$work/huge.bhreplay"  # sparse: 40 GB claimed, nothing written
for file in "$work/huge.bhreplay" /dev/zero; do
  run big "$file"
  [ "$status" = 2 ] && grep -q "larger than the 34 MiB any replay takes" "$work/big.err" \
    || fail "$file: exit $status, $(cat "$work/big.err")"
done

# --- a week of stepped frames, ended by SIGTERM
python3 -c "
import sys; sys.path.insert(0, '$(dirname "$craft")')
import replay_craft as c
block = c.block(3600, b'\x01\x02' + c.unchanged(127) * 28 + c.unchanged(43))
open('$work/week.bhreplay', 'wb').write(c.header() + block * (c.FRAMES_MAX // 3600))
"
"$sim" --replay "$work/week.bhreplay" >"$work/week.json" 2>"$work/week.err" &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the week's replay ended by itself: $(cat "$work/week.err")"
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "the simulator playing a replay did not end on SIGTERM"; }
status=0
wait "$pid" || status=$?
[ "$status" = 1 ] || fail "a replay ended by SIGTERM exited $status, not 1 (played, not finished)"
grep -q '"replay_finished":false' "$work/week.json" || fail "the week's report: $(cat "$work/week.json")"

# --- 30 000 coins in a player's save folder
game=$work/game
mkdir -p "$game"
for folder in model sound font image; do ln -s "$build/game/$folder" "$game/$folder"; done
"$sim" --dir "$game" --frames 30 --seed 5 >/dev/null 2>&1
"$sim" --dir "$game" --frames 30 --seed 6 >/dev/null 2>&1  # the first set is now the backup
backup_sum=$(cd "$game/savedata/backup" && sha256sum ./*.dat)
backup_coins=$(od -An -td4 -N4 "$game/savedata/backup/coin_position.dat" | tr -d ' ')
python3 "$craft" coins 30000 "$game/savedata/coin_position.dat"
cp "$game/savedata/coin_position.dat" "$work/crafted.dat"
/usr/bin/time -f %M -o "$work/disk.mem" "$sim" --dir "$game" --frames 1 --autosave 0 >"$work/disk.json" 2>"$work/disk.err" \
  || fail "the game did not play over a damaged save: $(cat "$work/disk.err")"
kb=$(tail -n 1 "$work/disk.mem")
$sanitized || [ "$kb" -lt "$MEMORY_KB" ] || fail "30 000 saved coins: $kb KB at its peak"
grep -q "counts 30000 coins, more than the 2000 a field holds" "$work/disk.err" \
  && grep -q "was loaded instead" "$work/disk.err" || fail "the damaged save's report: $(cat "$work/disk.err")"
damaged=$(ls -d "$game"/savedata/damaged-*)
cmp -s "$work/crafted.dat" "$damaged/coin_position.dat" || fail "the coin file was not kept aside whole"
[ "$(cd "$game/savedata/backup" && sha256sum ./*.dat)" = "$backup_sum" ] || fail "the backup was changed"
# The frame played starts from the backup's field.
grep -q "\"coins_at_start\":$backup_coins," "$work/disk.json" || fail "not the backup's $backup_coins coins: $(cat "$work/disk.json")"
echo "replay limits: every crafted file refused or played, in bounded time and memory"
