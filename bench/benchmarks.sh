#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every table of BENCHMARKS.md but the endurance run's (tests/e2e/soak.sh)
# and the processor time out of sight (bench/window_cpu.sh):
#   1. off screen: laid fields of 100, 300, 500 and 1000 coins and a pink
#      coin's shower, in Normal and HighSpec, drawn by the real renderer,
#      each beside Bullet stepping the same bodies alone and a plain draw of
#      the same frame;
#   2. memory: the 1000-coin field's peak resident memory off screen
#      without the two baselines, and headless;
#   3. in a window: the same fields (but 500) and the shower drawn in a
#      window under a virtual X server, paced by the real clock;
#   4. autosave: the 1000-coin field for five seconds with an autosave every
#      second against none, runs taken in turn.
# Several runs of each; the tables printed at the end give the median over
# the runs of each run's figures.
#
# usage: bench/benchmarks.sh [BUILD_DIR] [RUNS] [OUT_DIR]
#   BUILD_DIR  a build with the window backend (default: build)
#   RUNS       runs of every case (default: 3)
#   OUT_DIR    where each run's JSON line is kept (default: a new folder); a
#              series interrupted resumes there, and the tables can be
#              printed again from it
# Only the summary is meant to be read; keep the machine otherwise quiet.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
out=${3:-$(mktemp -d /tmp/brasshold-bench.XXXXXX)}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sim=$build/game/brasshold-sim
[ -x "$sim" ] || { echo "benchmarks: no simulator at $sim; build first" >&2; exit 1; }
mkdir -p "$out"/offscreen "$out"/memory "$out"/window "$out"/autosave
echo "benchmarks: runs kept in $out" >&2

# One run of the simulator into FILE, unless an earlier series left it.
run() { # FILE ARGS...
  local file=$1
  shift
  [ -s "$file" ] && return 0
  echo "benchmarks: $(basename "$(dirname "$file")")/$(basename "$file" .json)" >&2
  "$sim" --dir "$build/game" "$@" > "$file.part"
  mv "$file.part" "$file"
}

for mode in normal highspec; do
  for scenario in field:100 field:300 field:500 field:1000 shower; do
    for n in $(seq 1 "$runs"); do
      run "$out/offscreen/$mode-${scenario/:/-}-$n.json" --mode "$mode" --scenario "$scenario" \
        --render offscreen --baseline --baseline-draw
    done
  done
done

for n in $(seq 1 "$runs"); do
  for render in offscreen headless; do
    run "$out/memory/$render-$n.json" --mode normal --scenario field:1000 --render "$render"
  done
done

# The window's pictures go to a virtual X server of our own.
work=$(mktemp -d /tmp/brasshold-bench.XXXXXX)
# shellcheck source=../tests/e2e/lib/display.sh
. "$here/../tests/e2e/lib/display.sh"
trap 'stop_display; rm -rf "$work"' EXIT
start_display "$work" || { echo "benchmarks: Xvfb could not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
for mode in normal highspec; do
  for scenario in field:100 field:300 field:1000 shower; do
    for n in $(seq 1 "$runs"); do
      run "$out/window/$mode-${scenario/:/-}-$n.json" --mode "$mode" --scenario "$scenario" --render window
    done
  done
done
stop_display

for n in $(seq 1 "$runs"); do
  for seconds in 0 1; do
    run "$out/autosave/every-$seconds-$n.json" --mode normal --scenario field:1000 --render offscreen \
      --frames 150 --autosave "$seconds"
  done
done

/usr/bin/python3 "$here/benchmark_tables.py" "$out"
