#!/usr/bin/env bash
# kill -9 of a running game: brasshold-sim with automatic dropping, in Lite
# and autosaving as the game does (every 60 s of game time), is killed once
# its autosave two game minutes in is on disk (one in the sanitizer build). The next start, which the
# dead process's lock must not keep out, loads without a word about damage
# the field of an autosave no older than that one: a run of the same seed
# stopped at that autosave's frame ends with the same coins, stock and
# counters.
set -euo pipefail
build=$1
sim="$build/game/brasshold-sim"
dir=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/killed" "$dir/reference"
for folder in model sound font image; do
  ln -s "$build/game/$folder" "$dir/killed/$folder"
  ln -s "$build/game/$folder" "$dir/reference/$folder"
done

fps=15               # Lite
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

"$sim" --dir "$dir/killed" "${run[@]}" --frames 100000000 > /dev/null 2> "$dir/killed.err" &
pid=$!
seen=0
while [ "$seen" -lt $((minutes * interval)) ]; do
  kill -0 "$pid" 2>/dev/null || { echo "the game ended by itself:"; cat "$dir/killed.err"; exit 1; }
  sleep 0.2
  seen=$(saved_frame "$dir/killed/savedata/count.dat")
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "autosave kill: killed after the autosave of frame $seen was seen on disk"

"$sim" --dir "$dir/killed" --mode lite --frames 0 --autosave 0 > "$dir/restarted.json" 2> "$dir/restarted.err" \
  || { echo "the next start failed:"; cat "$dir/restarted.err"; exit 1; }
if [ -s "$dir/restarted.err" ]; then echo "the next start did not load cleanly:"; cat "$dir/restarted.err"; exit 1; fi
restored=$(/usr/bin/python3 -c 'import json, sys; print(2 * json.load(open(sys.argv[1]))["inserted"])' \
  "$dir/restarted.json")
if [ "$restored" -lt "$seen" ] || [ "$restored" -gt $((seen + interval)) ] || [ $((restored % interval)) -ne 0 ]; then
  echo "the field restored is that of frame $restored, not of an autosave from frame $seen on"; exit 1
fi

"$sim" --dir "$dir/reference" "${run[@]}" --frames "$restored" --autosave 0 > "$dir/reference.json"
/usr/bin/python3 - "$dir/restarted.json" "$dir/reference.json" "$restored" <<'EOF'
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
