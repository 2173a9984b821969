#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The machine's long-run payback: in each frame mode, RUNS seeded runs of
# MINUTES of game time from a new game with automatic dropping (the
# simulator's --runs, spread over the cores), pooled into the payback with
# its 95% confidence interval, the coins won, spins and showers per hour.
# Writes PAYBACK.md (the command, the table, what it says) and the chart of
# every run's payback beside it (PAYBACK.png, drawn by gnuplot).
#
# usage: bench/payback.sh [BUILD_DIR] [RUNS] [MINUTES] [OUT_DIR] [REPORT]
#   BUILD_DIR  a build (default: build)
#   RUNS       runs in each frame mode (default: 32)
#   MINUTES    game minutes of each run (default: 60)
#   OUT_DIR    where each mode's JSON line is kept (default: a new folder);
#              a mode whose line is there already is not run again
#   REPORT     the report to write (default: PAYBACK.md); the chart goes
#              beside it, named after it
# The full measure is long: 32 hours of game time in each mode. MODES
# (default "normal lite highspec") takes fewer modes.
set -euo pipefail
build=${1:-build}
runs=${2:-32}
minutes=${3:-60}
out=${4:-$(mktemp -d /tmp/brasshold-payback.XXXXXX)}
report=${5:-PAYBACK.md}
modes=${MODES:-normal lite highspec}
sim=$build/game/brasshold-sim
[ -x "$sim" ] || { echo "payback: no simulator at $sim; build first" >&2; exit 1; }
command -v gnuplot > /dev/null || { echo "payback: gnuplot is missing (Debian package gnuplot-nox)" >&2; exit 1; }
mkdir -p "$out"
echo "payback: runs kept in $out" >&2

declare -A per_second=([normal]=30 [lite]=15 [highspec]=60)
for mode in $modes; do
  file="$out/$mode.json"
  [ -s "$file" ] && continue
  frames=$((minutes * 60 * ${per_second[$mode]}))
  echo "payback: $mode, $runs runs of $frames frames ($(date -u +%H:%M:%SZ))" >&2
  start=$(date +%s)
  "$sim" --dir "$build/game" --runs "$runs" --frames "$frames" --auto-drop --mode "$mode" --seed 1 > "$file.part"
  echo "$(( $(date +%s) - start ))" > "$out/$mode.seconds"
  mv "$file.part" "$file"
done


chart=${report%.md}.png
/usr/bin/python3 - "$out" "$report" "$chart" "$runs" "$minutes" "$modes" <<'EOF'
import json, os, sys

out, report, chart, runs, minutes, modes = sys.argv[1:7]
runs, minutes, modes = int(runs), int(minutes), modes.split()
per_second = {"normal": 30, "lite": 15, "highspec": 60}
names = {"normal": "Normal (30 fps)", "lite": "Lite (15 fps)", "highspec": "HighSpec (60 fps)"}
results = {m: json.load(open(os.path.join(out, m + ".json"))) for m in modes}

def seconds(mode):
    path = os.path.join(out, mode + ".seconds")
    return int(open(path).read()) if os.path.exists(path) else None

def paybacks(mode):
    return [r["payback_percent"] for r in results[mode]["per_run"] if r["payback_percent"] is not None]

def runs_of(mode):
    return results[mode]["pooled"]["runs"]

# What each run played: the runs end early, with what they played so far,
# when they are stopped (SIGTERM).
def minutes_played(mode):
    played = [r["game_seconds"] / 60 for r in results[mode]["per_run"]]
    return min(played), max(played)

cut_short = [m for m in modes if minutes_played(m)[0] < minutes - 0.01]

# The chart: every run's payback by its seed, the modes side by side, each
# mode's mean as a dashed line, and the break-even at 100%.
with open(os.path.join(out, "paybacks.dat"), "w") as data:
    for column, mode in enumerate(modes):
        for run in results[mode]["per_run"]:
            if run["payback_percent"] is not None:
                x = run["seed"] + 0.2 * (column - (len(modes) - 1) / 2)
                data.write(f"{x:.2f} {run['payback_percent']:.4f}\n")
        data.write("\n\n")
colours = {"normal": "#1f6fb4", "lite": "#2ca02c", "highspec": "#d62728"}
plots = []
for column, mode in enumerate(modes):
    mean = results[mode]["pooled"]["payback_percent"]
    plots.append(f'"{out}/paybacks.dat" index {column} using 1:2 with points pointtype 7 pointsize 1.2 '
                 f'lc rgb "{colours[mode]}" title "{names[mode]}: mean {mean:.1f}%"')
    plots.append(f'{mean} with lines dashtype 2 lc rgb "{colours[mode]}" notitle')
plots.append('100 with lines lc rgb "#808080" title "break-even (100%)"')
most_runs = max(runs_of(m) for m in modes)
length = "some runs stopped early" if cut_short else f"{minutes} game minutes a run"
with open(os.path.join(out, "paybacks.gnuplot"), "w") as script:
    script.write(f"""set terminal pngcairo size 960,540 font "DejaVu Sans,11"
set output "{chart}"
set title "Payback of each run: value won over the front / coins dropped ({length})"
set xlabel "run (seed)"
set ylabel "payback (%)"
set grid ytics
set key outside right top vertical
set yrange [*<90:110<*]
set xrange [0.4:{most_runs + 0.6}]
set xtics 1
plot {", ".join(plots)}
""")

full = all(runs_of(m) >= 32 and minutes_played(m)[0] >= 60 for m in modes)
lines = ["# The machine's long-run payback", ""]
lines.append("How much of what a player drops does the machine give back? Measured with the real game "
             "played headless by the simulator:")
lines.append("")
lines.append("```sh")
command = f"bench/payback.sh build {runs} {minutes}"
lines.append(command if modes == ["normal", "lite", "highspec"] else f'MODES="{" ".join(modes)}" {command}')
for mode in modes:
    lines.append(f"#   {mode}: brasshold-sim --runs {runs_of(mode)} --frames {minutes * 60 * per_second[mode]} "
                 f"--auto-drop --mode {mode} --seed 1")
lines.append("```")
lines.append("")
lines.append(f"Each run is a new game (10000 coins in stock, thirty on the field) in a folder of its own, "
             f"with automatic dropping aimed at the middle of the board for {minutes} minutes of game time, "
             f"seeds from 1 up in every frame mode. Payback is the value of the coins won over the front "
             f"edge, a special coin counted at 100 as the HUD's won total counts it, divided by the coins "
             f"dropped; the interval is 95% by Student's t across the runs.")
if not full:
    lines.append("")
    lines.append(f"**This is a shorter measure than the full one** (32 runs of 60 minutes in each mode, "
                 f"`bench/payback.sh` without arguments): {minutes}-minute runs, as many as the table "
                 f"shows. A run starts with thirty coins on the field and ends with a full field of a few "
                 f"hundred, coins dropped but not yet won, which weighs more on a short run than on a long "
                 f"one; fewer runs give a wider interval.")
if cut_short:
    lines.append("")
    lines.append("**Runs stopped before their time** (" + ", ".join(names[m] for m in cut_short) +
                 "): the table gives the minutes they played, and every figure is of those minutes.")
lines.append("")
lines.append("| Frame mode | Runs | Minutes a run | Payback | 95% interval | Lowest run | Highest run "
             "| Coins won / hour | Spins / hour | Showers / hour | Machine time |")
lines.append("|---|---|---|---|---|---|---|---|---|---|---|")
for mode in modes:
    p = results[mode]["pooled"]
    ci = p["payback_ci95"]
    took = seconds(mode)
    shortest, longest = minutes_played(mode)
    played = f"{shortest:.1f}" if longest - shortest < 0.05 else f"{shortest:.1f}–{longest:.1f}"
    lines.append(f"| {names[mode]} | {p['runs']} | {played} | {p['payback_percent']:.1f}% "
                 f"| {'±' + format(ci, '.1f') + ' points' if ci is not None else 'n/a'} "
                 f"| {min(paybacks(mode)):.1f}% | {max(paybacks(mode)):.1f}% | {p['won_value_per_hour']:.0f} "
                 f"| {p['spins_per_hour']:.0f} | {p['showers_per_hour']:.1f} "
                 f"| {str(round(took / 60)) + ' min' if took else 'n/a'} |")
lines.append("")
lines.append("Coins won per hour are counted at their value (a special coin at 100). Machine time is the "
             "wall time a mode's runs took, two at a time, on the machine that measured them.")
lines.append("")
lines.append(f"![The payback of every run]({os.path.basename(chart)})")
lines.append("")
lines.append("## What it says")
lines.append("")
first = modes[0]
p = results[first]["pooled"]
mean, ci = p["payback_percent"], p["payback_ci95"] or 0.0
side = ("more than it takes" if mean - ci > 100 else "less than it takes" if mean + ci < 100
        else "about what it takes")
said = (f"On automatic dropping the machine returns {mean:.0f}% ± {ci:.0f}% of the coins put in, "
        f"{side}: drop 100 coins and coins worth about {mean:.0f} come back over the front edge. Each "
        f"coin dropped costs one from the stock, while what falls over the front counts at its value: "
        f"the bigger coins the field and the shower hold are worth up to 600, a special coin 100.")
others = [m for m in modes if m != first]
if others:
    def interval(mode):
        p = results[mode]["pooled"]
        return p["payback_percent"] - (p["payback_ci95"] or 0), p["payback_percent"] + (p["payback_ci95"] or 0)
    low, high = interval(first)
    apart = [m for m in others if interval(m)[0] > high or interval(m)[1] < low]
    said += " The other frame modes play the same game at another frame rate: " + "; ".join(
        f"{names[m]} {results[m]['pooled']['payback_percent']:.0f}% ± "
        f"{results[m]['pooled']['payback_ci95'] or 0:.0f}%" for m in others) + "; "
    said += ("their intervals and " + names[first] + "'s overlap, so these runs cannot tell the modes apart."
             if not apart else "the intervals of " + ", ".join(names[m] for m in apart) + " and " +
             names[first] + " do not overlap: the frame rate changes how the machine pays.")
said += (f" One evening is far less certain than the average: over {minutes_played(first)[0]:.0f} minutes the runs here ended "
         f"anywhere from {min(paybacks(first)):.0f}% to {max(paybacks(first)):.0f}%.")
lines.append(said)
lines.append("")
open(report, "w").write("\n".join(lines))
EOF

gnuplot "$out/paybacks.gnuplot"
echo "payback: wrote $report and $chart" >&2
