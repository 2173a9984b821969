#!/usr/bin/env bash
# The frame-cost benchmarks: laid fields of 100, 300, 500 and 1000 coins
# and a pink coin's shower, in Normal and HighSpec, drawn off screen by the
# real renderer, each beside Bullet stepping the same bodies alone and a
# plain draw of the same frame. Several runs of each; the table printed at
# the end gives the median over the runs of each run's figures. Then the
# cost of autosaving: the 1000-coin field for five seconds (before it has
# spread out much) with an autosave every second against none, runs taken
# in turn.
#
# usage: bench/benchmarks.sh [BUILD_DIR] [RUNS] [OUT_DIR]
#   BUILD_DIR  a build with the window backend (default: build)
#   RUNS       runs of every case (default: 3)
#   OUT_DIR    where each run's JSON line is kept (default: a new folder)
# Only the summary is meant to be read; keep the machine otherwise quiet.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
out=${3:-$(mktemp -d /tmp/brasshold-bench.XXXXXX)}
sim=$build/game/brasshold-sim
[ -x "$sim" ] || { echo "benchmarks: no simulator at $sim; build first" >&2; exit 1; }
mkdir -p "$out"
echo "benchmarks: runs kept in $out" >&2

for mode in normal highspec; do
  for scenario in field:100 field:300 field:500 field:1000 shower; do
    for run in $(seq 1 "$runs"); do
      file="$out/$mode-${scenario/:/-}-$run.json"
      [ -s "$file" ] && continue  # an interrupted series resumes where it stopped
      echo "benchmarks: $mode $scenario run $run" >&2
      "$sim" --dir "$build/game" --mode "$mode" --scenario "$scenario" --render offscreen \
        --baseline --baseline-draw > "$file.part"
      mv "$file.part" "$file"
    done
  done
done

mkdir -p "$out/autosave"
for run in $(seq 1 "$runs"); do
  for seconds in 0 1; do
    file="$out/autosave/every-$seconds-$run.json"
    [ -s "$file" ] && continue
    echo "benchmarks: field:1000 autosave every $seconds s (0: none) run $run" >&2
    "$sim" --dir "$build/game" --mode normal --scenario field:1000 --render offscreen --frames 150 \
      --autosave "$seconds" > "$file.part"
    mv "$file.part" "$file"
  done
done

/usr/bin/python3 - "$out" <<'EOF'
import glob, json, os, statistics, sys

out = sys.argv[1]
runs = {}
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    report = json.load(open(path))
    runs.setdefault((report["mode"], report["scenario"]), []).append(report)

def med(reports, key):
    return statistics.median(r[key] for r in reports)

print("| mode | scenario | coins | update ms (p99) | Bullet alone ms | update ratio | draw ms (p99) "
      "| plain draw ms | draw ratio | update+draw ms (p99) | start-up ms | peak RSS MB |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
order = {"field:100": 0, "field:300": 1, "field:500": 2, "field:1000": 3, "shower": 4}
for (mode, scenario), reports in sorted(runs.items(), key=lambda item: (item[0][0] != "normal", order[item[0][1]])):
    print(f"| {mode} | {scenario} | {med(reports, 'coins_timed_mean'):.0f} "
          f"| {med(reports, 'update_ms_median'):.2f} ({med(reports, 'update_ms_p99'):.2f}) "
          f"| {med(reports, 'baseline_step_ms_median'):.2f} | {med(reports, 'update_ratio'):.3f} "
          f"| {med(reports, 'draw_ms_median'):.1f} ({med(reports, 'draw_ms_p99'):.1f}) "
          f"| {med(reports, 'bare_draw_ms_median'):.1f} | {med(reports, 'draw_ratio'):.3f} "
          f"| {med(reports, 'frame_ms_median'):.1f} ({med(reports, 'frame_ms_p99'):.1f}) "
          f"| {med(reports, 'startup_ms'):.0f} | {max(r['peak_rss_mb'] for r in reports):.1f} |")

# The draw cost of one more coin: a least-squares line through the laid
# fields' median draw times against their coin counts.
print()
for mode in ("normal", "highspec"):
    points = [(med(reports, "coins_timed_mean"), med(reports, "draw_ms_median"))
              for (m, s), reports in runs.items() if m == mode and s.startswith("field:")]
    if len(points) < 2:
        continue
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    slope = sum((x - mean_x) * (y - mean_y) for x, y in points) / sum((x - mean_x) ** 2 for x, _ in points)
    print(f"{mode}: draw cost of one more coin {slope * 1000:.1f} us")

# Autosaving: frame times with and without, and what a save costs.
saves = {}
for path in sorted(glob.glob(os.path.join(out, "autosave", "*.json"))):
    seconds = os.path.basename(path).split("-")[1]
    saves.setdefault(seconds, []).append(json.load(open(path)))
if "0" in saves and "1" in saves:
    print()
    print("| autosave | coins | update ms (p99) | update+draw ms (p99) | snapshot ms (p99) | written in ms (p99) |")
    print("|---|---:|---:|---:|---:|---:|")
    for seconds, label in (("0", "none"), ("1", "every second")):
        reports = saves[seconds]
        snapshot = (f"{med(reports, 'snapshot_ms_median'):.3f} ({med(reports, 'snapshot_ms_p99'):.3f})"
                    if seconds == "1" else "")
        written = (f"{med(reports, 'autosave_write_ms_median'):.1f} ({med(reports, 'autosave_write_ms_p99'):.1f})"
                   if seconds == "1" else "")
        print(f"| {label} | {med(reports, 'coins_timed_mean'):.0f} "
              f"| {med(reports, 'update_ms_median'):.2f} ({med(reports, 'update_ms_p99'):.2f}) "
              f"| {med(reports, 'frame_ms_median'):.1f} ({med(reports, 'frame_ms_p99'):.1f}) | {snapshot} | {written} |")
    ratio = med(saves["1"], "frame_ms_p99") / med(saves["0"], "frame_ms_p99")
    print(f"\nframe time p99 with an autosave every second: {ratio:.3f} of none")
EOF
