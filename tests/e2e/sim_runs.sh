#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# brasshold-sim --runs: four runs spread over the cores give each run the
# figures a single run with its seed gives, in a folder of its own; the
# pooled figures are those runs' figures pooled. Runs from a folder without
# the game's data are refused before any starts.
#
# usage: sim_runs.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: sim_runs.sh BUILD_DIR}" && pwd)  # the assets' links must hold from anywhere
sim="$build/game/brasshold-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sim" --runs 4 --frames 600 --auto-drop --seed 11 > "$work/runs.json"
for seed in 11 12 13 14; do
  dir="$work/single-$seed"
  mkdir -p "$dir"
  for folder in model sound font image; do ln -s "$build/game/$folder" "$dir/$folder"; done
  "$sim" --dir "$dir" --frames 600 --auto-drop --seed "$seed" > "$work/single-$seed.json" 2> /dev/null
done

/usr/bin/python3 - "$work" <<'EOF'
import json, math, os, statistics, sys
work = sys.argv[1]
runs = json.load(open(os.path.join(work, "runs.json")))
faults = []
if [r["seed"] for r in runs["per_run"]] != [11, 12, 13, 14]:
    faults.append(f"seeds {[r['seed'] for r in runs['per_run']]}")
for run in runs["per_run"]:
    single = json.loads(open(os.path.join(work, f"single-{run['seed']}.json")).read().splitlines()[-1])["stats"]
    figures = {k: v for k, v in run.items() if k != "seed"}
    if figures != single:
        faults.append(f"seed {run['seed']}: {figures} against a single run's {single}")
    if run["dropped"] == 0 or run["spins"] == 0:
        faults.append(f"seed {run['seed']} played nothing: {run}")
pooled = runs["pooled"]
paybacks = [r["payback_percent"] for r in runs["per_run"]]
mean = statistics.mean(paybacks)
half = 3.182 * statistics.stdev(paybacks) / 2  # t(3) at 97.5%, sqrt(4)
hours = sum(r["game_seconds"] for r in runs["per_run"]) / 3600
spins_per_hour = sum(r["spins"] for r in runs["per_run"]) / hours
for key, want in (("payback_percent", mean), ("payback_ci95", half), ("spins_per_hour", spins_per_hour)):
    if not math.isclose(pooled[key], want, rel_tol=1e-3):
        faults.append(f"pooled {key} {pooled[key]}, the runs give {want}")
if pooled["runs"] != 4 or not math.isclose(pooled["game_hours"], 4 * 20 / 3600, rel_tol=1e-3):
    faults.append(f"pooled {pooled}")
print("\n".join(faults) if faults else "ok")
sys.exit(1 if faults else 0)
EOF
mkdir "$work/no-data"
status=0
"$sim" --dir "$work/no-data" --runs 2 --frames 30 > "$work/no-data.json" 2> "$work/no-data.err" || status=$?
[ "$status" -eq 2 ] && [ ! -s "$work/no-data.json" ] && grep -q "does not hold the game's data" "$work/no-data.err" \
  || { echo "--runs on a folder without data exited $status: $(cat "$work/no-data.err")"; exit 1; }
echo "sim runs: four runs as four single runs, pooled; none without the data"
