#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Endurance: the game headless with automatic dropping, a pink coin's
# shower and a BlackSeven payout started from a crafted save, and key D
# at the end of every game minute from the second on, autosaving every
# minute of play as the game does. No crash, no sanitizer report (the
# sanitizer build fails the run on one), every body's pose finite in every
# frame, the coins' books balanced (at start + dropped + poured = on the
# field + won + lost + cleared), an autosave each minute and, in the normal
# build, a heap that does not grow from one game minute to the next.
#
# usage: soak.sh BUILD_DIR [FRAMES]
# Without FRAMES: five minutes of game time (9000 frames) in the normal
# build and two (3600) in the sanitizer build, which runs the whole suite
# a second time and several times slower. The full hour is
#   tests/e2e/soak.sh build 108000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/save_files.sh"
build=$(cd "${1:?usage: soak.sh BUILD_DIR [FRAMES]}" && pwd)  # the assets' links must hold from anywhere
frames=${2:-}
sanitized=false
grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && sanitized=true
if [ -z "$frames" ]; then
  if $sanitized; then frames=3600; else frames=9000; fi
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for folder in model sound font image; do ln -s "$build/game/$folder" "$dir/$folder"; done

# A new game's save to start from, then the crafted parts of it.
"$build/game/brasshold-sim" --dir "$dir" --frames 1 --seed 7 > /dev/null
le32 0 10000 0 > "$dir/savedata/shower.dat"   # cooldown, a pink coin's 10000, no special pool
le32 0 2 0 0 0 0 > "$dir/savedata/slot.dat"   # no spins, Won, timer 0, three BlackSevens

# Each clear lays a new field on the last frame before a minute's memory
# sample, so every sample judged is taken of the same state; the first
# comes once a full field has grown Bullet's arrays to their working size.
minute=1800
for ((end = 2 * minute; end <= frames; end += minute)); do
  echo "$((end - 1)) press d"; echo "$end release d"
done > "$dir/input"
start=$(date +%s)
"$build/game/brasshold-sim" --dir "$dir" --frames "$frames" --auto-drop --seed 7 --input "$dir/input" \
  > "$dir/report.json"
echo "soak: $frames frames in $(($(date +%s) - start)) s"

/usr/bin/python3 - "$dir/report.json" "$frames" "$sanitized" <<'EOF'
import json, statistics, sys
report = json.load(open(sys.argv[1]))
frames, sanitized = int(sys.argv[2]), sys.argv[3] == "true"
print("soak:", {k: report[k] for k in ("frames", "coins", "coins_at_start", "dropped", "poured", "won_coins",
                                     "lost_coins", "cleared_coins", "nonfinite_poses", "autosaves", "peak_rss_mb",
                                     "rss_mb_by_minute", "heap_mb_by_minute")})
faults = []
if report["frames"] != frames:
    faults.append(f"ran {report['frames']} frames of {frames}")
if report["nonfinite_poses"]:
    faults.append(f"{report['nonfinite_poses']} poses were not finite")
if not report["coins_balance"]:
    faults.append("the coins' books do not balance")
# The launcher drops a coin every fourth frame; the shower pours one every
# fourth frame until the pink coin's 10000 and what the payouts add are out.
if report["dropped"] < frames // 4 - 10:
    faults.append(f"only {report['dropped']} coins dropped")
if report["poured"] < min(frames // 4 - 100, 10000):
    faults.append(f"only {report['poured']} coins poured: the shower stopped early")
if report["won_coins"] == 0 or report["lost_coins"] == 0 or report["cleared_coins"] == 0:
    faults.append("no coin was won, lost or cleared")
# The game saves each minute of play (Normal: 1800 frames) as it goes.
if report["autosaves"] < frames // 1800 - 1:
    faults.append(f"only {report['autosaves']} autosaves in {frames // 1800} minutes")
# The memory a leak leaves behind: the slope of the least-squares line
# through the heap in use sampled just after each clear (from the second
# game minute on: the first minute's fuller and fuller field grows Bullet's
# arrays to the size they keep). Every sample is of a new field with only
# the coins in flight besides, so a sound run's line stays flat (five
# minutes measured +0.001 MB a game minute), while a leak of 0.1 MB a game
# minute, the size of one found before, is twice over the limit: 56 bytes
# leaked a frame (64 with malloc's own) measured +0.111. The heap is judged
# rather than the resident pages because a leak fills chunks freed earlier
# (each clear frees hundreds of coins) long before the resident count
# moves. The sanitizer's allocator keeps freed memory in quarantine by
# design, so its figures say nothing about ours.
LEAK_LIMIT_MB_PER_MINUTE = 0.05
heap = report["heap_mb_by_minute"][1:]
if not sanitized and len(heap) >= 3:
    slope = statistics.linear_regression(range(len(heap)), heap).slope
    print(f"soak: heap after each clear {' '.join(f'{h:.3f}' for h in heap)} MB,"
          f" {slope:+.4f} MB a game minute")
    if slope > LEAK_LIMIT_MB_PER_MINUTE:
        faults.append(f"memory grows by {slope:.3f} MB a game minute (limit {LEAK_LIMIT_MB_PER_MINUTE})")
elif not sanitized:
    faults.append(f"too short a run to judge the memory: {len(heap)} minutes")
for fault in faults:
    print("soak:", fault)
sys.exit(1 if faults else 0)
EOF
