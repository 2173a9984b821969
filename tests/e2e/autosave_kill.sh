#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kill -9 of a running game: brasshold-sim with automatic dropping, in Lite
# and autosaving as the game does (every 60 s of game time), is killed once
# its autosave two game minutes in is on disk (one in the sanitizer build).
# The next start, which the dead process's lock must not keep out, loads
# without a word about damage the field of an autosave no older than that
# one: a run of the same seed stopped at that autosave's frame ends with
# the same coins, stock and counters.
set -euo pipefail
build=$1
sim="$build/game/brasshold-sim"
source "$(dirname "${BASH_SOURCE[0]}")/lib/game_folder.sh"
killed=$(game_folder killed)
reference=$(game_folder reference)

fps=15                  # Lite
interval=$((60 * fps))  # frames between two autosaves
# The sanitizer build runs several times slower: its first autosave.
minutes=2
grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && minutes=1
run=(--mode lite --seed 5 --auto-drop)

# Automatic dropping in Lite drops a coin every second frame from the
# first: the coins dropped tell the frame a saved game was taken at.
saved_frame() {
  local inserted
  inserted=$(od -An -t d4 -N 4 "$1" 2>/dev/null | tr -d ' ' || true)
  echo $((2 * ${inserted:-0}))
}

"$sim" --dir "$killed" "${run[@]}" --frames 100000000 > /dev/null 2> "$work/killed.err" &
pid=$!
background+=("$pid")
seen=0
while [ "$seen" -lt $((minutes * interval)) ]; do
  kill -0 "$pid" 2>/dev/null || { echo "the game ended by itself:"; cat "$work/killed.err"; exit 1; }
  sleep 0.2
  seen=$(saved_frame "$killed/savedata/count.dat")
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
echo "autosave kill: killed after the autosave of frame $seen was seen on disk"

"$sim" --dir "$killed" --mode lite --frames 0 --autosave 0 > "$work/restarted.json" 2> "$work/restarted.err" \
  || { echo "the next start failed:"; cat "$work/restarted.err"; exit 1; }
if [ -s "$work/restarted.err" ]; then echo "the next start did not load cleanly:"; cat "$work/restarted.err"; exit 1; fi
restored=$(/usr/bin/python3 -c 'import json, sys; print(2 * json.load(open(sys.argv[1]))["inserted"])' \
  "$work/restarted.json")
if [ "$restored" -lt "$seen" ] || [ "$restored" -gt $((seen + interval)) ] || [ $((restored % interval)) -ne 0 ]; then
  echo "the field restored is that of frame $restored, not of an autosave from frame $seen on"; exit 1
fi

"$sim" --dir "$reference" "${run[@]}" --frames "$restored" --autosave 0 > "$work/reference.json"
/usr/bin/python3 - "$work/restarted.json" "$work/reference.json" "$restored" <<'EOF'
import json, sys
restarted, reference = (json.load(open(path)) for path in sys.argv[1:3])
keys = ("coins", "own_coin", "won_total", "side_total", "inserted", "spin_left", "spin_count")
different = [f"{k}: {restarted[k]} restored, {reference[k]} at frame {sys.argv[3]}" for k in keys
             if restarted[k] != reference[k]]
print("autosave kill: restored", {k: restarted[k] for k in keys})
for line in different:
    print("autosave kill:", line)
sys.exit(1 if different else 0)
EOF
