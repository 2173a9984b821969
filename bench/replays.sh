#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What recording a replay costs: its share of the update's time on a field
# that grows past 300 coins (automatic dropping for 90 s of play, three
# seeds), and the size of an hour's replay of a busy player (the cursor
# moved every few frames, the button held every ten seconds, the field
# cleared every hundred), which then plays again to a match.
#
# usage: bench/replays.sh BUILD_DIR [--no-hour]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [--no-hour]}" && pwd)
sim=$build/game/brasshold-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder() {
  mkdir -p "$work/$1"
  for f in model sound font image; do ln -s "$build/game/$f" "$work/$1/$f"; done
  echo "$work/$1"
}
figure() { /usr/bin/python3 -c "import json,sys; r=json.loads(open(sys.argv[1]).read()); print(eval(sys.argv[2], {}, r))" "$@"; }

echo "| seed | coins (mean while timed) | update median | recording mean | share of the update (means) |"
echo "|---:|---:|---:|---:|---:|"
for seed in 1 2 3; do
  dir=$(folder "cost-$seed")
  "$sim" --dir "$dir" --seed "$seed" --auto-drop --frames 2700 --record "$dir/run.bhreplay" > "$dir/report.json"
  echo "| $seed | $(figure "$dir/report.json" "'%.0f | %.2f ms | %.4f ms | %.3f%%' % (coins_timed_mean, update_ms_median, record_ms_mean, record_share_percent)")|"
done
[ "${2:-}" = --no-hour ] && exit 0

/usr/bin/python3 - "$work/input" <<'PY'
import random, sys
random.seed(5)
x, y, lines = 512, 200, []
for f in range(0, 108000, 7):
    x = max(150, min(870, x + random.randint(-25, 25)))
    y = max(60, min(300, y + random.randint(-10, 10)))
    lines.append(f"{f} move {x} {y}")
    if f % 300 == 0: lines.append(f"{f} press left")
    if f % 300 == 90: lines.append(f"{f} release left")
    if f % 3000 == 1500: lines += [f"{f} press d", f"{f + 1} release d"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
dir=$(folder hour)
"$sim" --dir "$dir" --seed 21 --frames 108000 --input "$work/input" --record "$dir/hour.bhreplay" > "$dir/report.json"
again=$(folder again)
"$sim" --dir "$again" --replay "$dir/hour.bhreplay" > "$again/report.json" || true
echo
echo "An hour (108000 frames, $(grep -c move "$work/input") cursor moves): $(stat -c %s "$dir/hour.bhreplay") bytes," \
  "plays again: $(figure "$again/report.json" "replay_matches")"
