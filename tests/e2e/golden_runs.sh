#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seeded runs of the simulator end exactly where the recorded ones did: the
# final report (its counts, not its timings) and the files of the save
# folder, the seven and the statistics, for three seeds in each frame mode
# and a run from a crafted save with a coin shower and a BlackSeven payout
# in progress. A change that is meant to change how the game plays
# re-records them:
#   tests/e2e/golden_runs.sh build --record
#
# The same runs from another build of the simulator (the WebAssembly one
# under node) end against the same record: BRASSHOLD_SIM names its command,
# BUILD_DIR the build whose game/ folder holds the assets.
#
# usage: [BRASSHOLD_SIM="COMMAND ..."] golden_runs.sh BUILD_DIR [--record]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/save_files.sh"
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)  # the assets' links must hold from anywhere
record=${2:-}
golden="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/data/golden_runs.txt"
read -ra sim <<< "${BRASSHOLD_SIM:-$build/game/brasshold-sim}"
if [ -n "${BRASSHOLD_SIM:-}" ] && [ "$record" = "--record" ]; then
  echo "golden runs: recorded by the build's own simulator only, not by $BRASSHOLD_SIM" >&2
  exit 2
fi
# The sanitizer build runs the same code several times slower: the normal
# build's runs stand for it.
if grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "golden runs: skipped in the sanitizer build"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_folder() {
  local dir="$work/$1"
  mkdir -p "$dir"
  for folder in model sound font image; do ln -s "$build/game/$folder" "$dir/$folder"; done
  echo "$dir"
}

# One line per run: its name, the report without the figures that depend on
# the machine's speed (the count of autosaves too: a save still being
# written when the next falls due makes that one wait), and a digest of
# each save file.
summarise() {
  local name=$1 dir=$2
  /usr/bin/python3 - "$name" "$dir" <<'PY'
import hashlib, json, os, re, sys
name, folder = sys.argv[1], sys.argv[2]
report = json.loads(open(os.path.join(folder, "report.json")).read().strip().splitlines()[-1])
timing = re.compile(r"_ms_(median|p99)$|^(frames_per_second|startup_ms|peak_rss_mb|rss_mb_by_minute|heap_mb_by_minute"
                    r"|update_ratio.*|draw_ratio|autosaves)$")
kept = {k: v for k, v in report.items() if not timing.search(k)}
print(name, json.dumps(kept, sort_keys=True, separators=(",", ":")))
# The seven files of the set; the backup, the lock and the like are not the game.
saves = os.path.join(folder, "savedata")
for file in sorted(f for f in os.listdir(saves) if f.endswith(".dat")):
    print(name, file, hashlib.sha256(open(os.path.join(saves, file), "rb").read()).hexdigest())
PY
}

run() { # name, then the simulator's options
  local name=$1; shift
  local dir
  dir=$(fresh_folder "$name")
  "${sim[@]}" --dir "$dir" "$@" > "$dir/report.json"
  summarise "$name" "$dir" > "$work/$name.txt"
}

crafted() {
  local dir
  dir=$(fresh_folder crafted)
  "${sim[@]}" --dir "$dir" --frames 1 --seed 7 > /dev/null
  le32 0 10000 0 > "$dir/savedata/shower.dat"   # cooldown, a pink coin's 10000, no special pool
  le32 0 2 0 0 0 0 > "$dir/savedata/slot.dat"   # no spins, Won, timer 0, three BlackSevens
  printf '%s\n' "0 move 300 200" "400 move 700 380" "900 press left" "1100 release left" \
    "2500 press d" "2501 release d" > "$dir/input"
  "${sim[@]}" --dir "$dir" --frames 3000 --auto-drop --seed 7 --input "$dir/input" > "$dir/report.json"
  summarise crafted "$dir" > "$work/crafted.txt"
}

jobs=()
for mode in normal lite highspec; do
  for seed in 1 2 3; do
    run "$mode-seed$seed" --frames 3000 --auto-drop --seed "$seed" --mode "$mode" &
    jobs+=($!)
    [ ${#jobs[@]} -ge "$(nproc)" ] && { wait "${jobs[0]}"; jobs=("${jobs[@]:1}"); }
  done
done
crafted &
jobs+=($!)
for job in "${jobs[@]}"; do wait "$job"; done

cat "$work"/normal-*.txt "$work"/lite-*.txt "$work"/highspec-*.txt "$work"/crafted.txt > "$work/now.txt"
if [ "$record" = "--record" ]; then
  cp "$work/now.txt" "$golden"
  echo "golden runs: recorded $(wc -l < "$golden") lines in $golden"
  exit 0
fi
if ! diff -u "$golden" "$work/now.txt"; then
  echo "golden runs: the runs no longer end as recorded (re-record with --record if that is intended)" >&2
  exit 1
fi
echo "golden runs: $(wc -l < "$golden") lines as recorded"
