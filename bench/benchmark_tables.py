# SPDX-License-Identifier: GPL-3.0-or-later
"""The tables of BENCHMARKS.md from the runs bench/benchmarks.sh kept.

usage: benchmark_tables.py OUT_DIR

Every figure is the median over the runs of one case of that run's own
figure (its median, or its 99th percentile, over the timed frames). A ratio
is the median of each run's own ratio, the two taken side by side in one
process, so it is not the quotient of the two columns beside it, which are
medians taken separately. The simulator's medians come from buckets 1%
wide, so ratios are shown to two decimals.
"""
import glob
import json
import os
import statistics
import sys

out = sys.argv[1]
ORDER = {"field:100": 0, "field:300": 1, "field:500": 2, "field:1000": 3, "shower": 4}


def load(part):
    cases = {}
    for path in sorted(glob.glob(os.path.join(out, part, "*.json"))):
        report = json.load(open(path))
        cases.setdefault((report["mode"], report["scenario"]), []).append(report)
    return sorted(cases.items(), key=lambda item: (item[0][0] != "normal", ORDER.get(item[0][1], 9)))


def med(reports, key):
    return statistics.median(r[key] for r in reports)


# A table's title and head; its first columns are words, the rest figures.
def heading(title, columns, words):
    print(f"\n## {title}\n")
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * words + "---:|" * (len(columns) - words))


def each(reports, key):
    return ", ".join(f"{r[key]:.1f}" for r in reports)


def span(values, form):
    return form.format(min(values)) + ("" if min(values) == max(values) else "–" + form.format(max(values)))


offscreen = load("offscreen")
if offscreen:
    heading("Off screen", ["mode", "scenario", "coins", "update ms (p99)", "Bullet alone ms", "update ratio",
                           "draw ms (p99)", "plain draw ms (p99)", "draw ratio", "update+draw ms (p99)",
                           "start-up ms", "peak RSS MB", "runs"], 2)
    for (mode, scenario), reports in offscreen:
        print(f"| {mode} | {scenario} | {med(reports, 'coins_timed_mean'):.0f} "
              f"| {med(reports, 'update_ms_median'):.2f} ({med(reports, 'update_ms_p99'):.2f}) "
              f"| {med(reports, 'baseline_step_ms_median'):.2f} | {med(reports, 'update_ratio'):.2f} "
              f"| {med(reports, 'draw_ms_median'):.1f} ({med(reports, 'draw_ms_p99'):.1f}) "
              f"| {med(reports, 'bare_draw_ms_median'):.1f} ({med(reports, 'bare_draw_ms_p99'):.1f}) "
              f"| {med(reports, 'draw_ratio'):.2f} "
              f"| {med(reports, 'frame_ms_median'):.1f} ({med(reports, 'frame_ms_p99'):.1f}) "
              f"| {med(reports, 'startup_ms'):.0f} | {med(reports, 'peak_rss_mb'):.1f} | {len(reports)} |")
    print()
    for mode in ("normal", "highspec"):
        fields = [reports for (m, s), reports in offscreen if m == mode and s.startswith("field:")]
        if len(fields) < 2:
            continue
        coins = [med(r, "coins_timed_mean") for r in fields]
        slopes = [statistics.linear_regression(coins, [med(r, key) for r in fields]).slope * 1000
                  for key in ("draw_ms_median", "bare_draw_ms_median")]
        print(f"{mode}: one more coin costs {slopes[0]:.1f} µs of the game's draw, {slopes[1]:.1f} µs of the plain draw")
    every = [reports for _, reports in offscreen]
    print(f"\nupdate ratio {span([med(r, 'update_ratio') for r in every], '{:.2f}')}, "
          f"draw ratio {span([med(r, 'draw_ratio') for r in every], '{:.2f}')}, "
          f"start-up {span([med(r, 'startup_ms') for r in every], '{:.0f}')} ms (every case above)")

memory = {}
for path in sorted(glob.glob(os.path.join(out, "memory", "*.json"))):
    report = json.load(open(path))
    memory.setdefault(report["render"], []).append(report)
if memory:
    heading("Memory: the 1000-coin field in Normal, nothing beside the game",
            ["render", "coins", "peak RSS MB median (runs)"], 1)
    for render in ("offscreen", "headless"):
        if render in memory:
            reports = memory[render]
            print(f"| {render} | {med(reports, 'coins_timed_mean'):.0f} | {med(reports, 'peak_rss_mb'):.1f} "
                  f"({each(reports, 'peak_rss_mb')}) |")

window = load("window")
if window:
    heading("In a window", ["mode (target fps)", "scenario", "coins", "frames timed", "frames per second",
                            "period ms median (p99)", "update ms", "runs"], 2)
    for (mode, scenario), reports in window:
        target = {"normal": 30, "highspec": 60, "lite": 15}[mode]
        print(f"| {mode} ({target}) | {scenario} | {med(reports, 'coins_timed_mean'):.0f} "
              f"| {med(reports, 'timed_frames'):.0f} | {med(reports, 'frames_per_second'):.1f} "
              f"| {med(reports, 'period_ms_median'):.1f} ({med(reports, 'period_ms_p99'):.1f}) "
              f"| {med(reports, 'update_ms_median'):.1f} | {len(reports)} |")

saves = {}
for path in sorted(glob.glob(os.path.join(out, "autosave", "*.json"))):
    seconds = os.path.basename(path).split("-")[1]
    saves.setdefault(seconds, []).append(json.load(open(path)))
if "0" in saves and "1" in saves:
    heading("Autosave: the 1000-coin field, 150 frames in Normal, off screen",
            ["autosave", "coins", "frame ms median (runs)", "frame ms p99, median of runs",
             "snapshot ms median (p99)", "written in ms median (p99)"], 1)
    for seconds, label in (("0", "none"), ("1", "every second")):
        reports = saves[seconds]
        snapshot = (f"{med(reports, 'snapshot_ms_median'):.3f} ({med(reports, 'snapshot_ms_p99'):.3f})"
                    if seconds == "1" else "—")
        written = (f"{med(reports, 'autosave_write_ms_median'):.1f} ({med(reports, 'autosave_write_ms_p99'):.1f})"
                   if seconds == "1" else "—")
        print(f"| {label} | {med(reports, 'coins_timed_mean'):.0f} "
              f"| {each(reports, 'frame_ms_median')} "
              f"| {med(reports, 'frame_ms_p99'):.1f} | {snapshot} | {written} |")
    ratio = med(saves["1"], "frame_ms_p99") / med(saves["0"], "frame_ms_p99")
    print(f"\nframe time p99 with an autosave every second: {ratio:.2f} of none")
