#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a clip (F9) costs the player: the real game under Xvfb in Normal
# mode, coins dropped with the left button held for SECONDS (the field
# grows from its 57 coins to well past 100), then F9 with F12 (the
# screenshot shows the HUD's coins and frame rate at that moment). Prints
# the game's own line (the memory the last 30 seconds are kept in, the
# time the clip took, the frame rate the game kept meanwhile), the clip's
# size and the maker's processor time. Keep the machine otherwise quiet:
# the maker takes only what the game leaves, so any other load slows it.
#
# DROPPING, when given, lets the button go after that many seconds, so
# that a whole 30 seconds are kept of a field that grows no more (12 of
# 45 leave about 100 coins).
#
# usage: bench/clip_making.sh [BUILD_DIR] [SECONDS] [DROPPING]   (default: build 60 60)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
dropping=${3:-$seconds}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib/display.sh
. "$here/../tests/e2e/lib/display.sh"
work=$(mktemp -d /tmp/brasshold-bench.XXXXXX)
trap 'clean_up "$work"' EXIT
start_display "$work" || { echo "clip_making: Xvfb could not start" >&2; exit 1; }

BRASSHOLD_HOME="$work" "$build/game/brasshold" -lang en >"$work/game.log" 2>&1 &
game_pid=$!
window=$(find_game_window) || { echo "clip_making: no window" >&2; exit 1; }
sleep 3  # a button pressed before the game's first frame reads is lost
xdotool mousemove --window "$window" --sync 512 300 mousedown 1
end=$((SECONDS + seconds))
release=$((SECONDS + dropping))
x=300
while [ "$SECONDS" -lt "$end" ]; do
  [ "$SECONDS" -ge "$release" ] && xdotool mouseup 1
  xdotool mousemove --window "$window" "$x" 300
  x=$((x >= 720 ? 300 : x + 60))
  sleep 0.5
done
xdotool mouseup 1
xdotool keydown --delay 0 F9+F12
sleep 0.3
xdotool keyup --delay 0 F9+F12
maker_ticks=0
for _ in $(seq 2400); do
  grep -q "clip saved\|not saved\|cannot make" "$work/game.log" && break
  # The maker's user and system time, last seen before it ends.
  maker=$(pgrep -P "$game_pid" || true)
  [ -n "$maker" ] && maker_ticks=$(awk '{print $14 + $15}' "/proc/$maker/stat" 2>/dev/null || echo "$maker_ticks")
  sleep 0.5
done
grep "brasshold: clip\|the clip" "$work/game.log"
clip=$(find "$work/clips" -name '*.mp4' | head -n 1)
[ -n "$clip" ] || exit 1
echo "clip: $(stat -c %s "$clip") bytes; the maker's processor time: at least $(awk -v t="$maker_ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }') s"
cp "$(find "$work/screenshots" -name '*.png' | head -n 1)" "$build/bench-clip-screenshot.png"
echo "the screenshot at F9 (coins on the field, the frame rate before): $build/bench-clip-screenshot.png"
kill "$game_pid"
wait "$game_pid" || true
game_pid=""
