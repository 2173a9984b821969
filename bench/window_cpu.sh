#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The processor time the real game takes per second of the wall clock at the
# starting field, with its window shown, then minimised (it draws nothing),
# then shown again; under Xvfb with a window manager, Normal mode. Prints one
# line per state, the game's own thread apart from the rest (the drawing
# thread and llvmpipe's). Keep the machine otherwise quiet: a loaded one
# gives the drawing threads less than they would take.
#
# usage: bench/window_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/brasshold-bench.XXXXXX)
# shellcheck source=../tests/e2e/lib/desktop.sh
. "$here/../tests/e2e/lib/desktop.sh"
trap 'stop_desktop; rm -rf "$work"' EXIT

start_display "$work" || { echo "window_cpu: Xvfb could not start" >&2; exit 1; }
start_window_manager || { echo "window_cpu: openbox did not start" >&2; exit 1; }
start_game
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brasshold$' | head -n 1)
sleep 5  # past the start-up

# Clock ticks of user and system time: the whole process, and its first thread.
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat" "/proc/$game_pid/task/$game_pid/stat" | paste -sd' '; }
measure() {
  local before after hz
  hz=$(getconf CLK_TCK)
  read -r before_all before_main < <(ticks)
  sleep "$seconds"
  read -r after_all after_main < <(ticks)
  awk -v label="$1" -v all=$((after_all - before_all)) -v main=$((after_main - before_main)) -v hz="$hz" \
    -v s="$seconds" 'BEGIN { printf "%-16s %.2f s/s (game thread %.2f, drawing and llvmpipe %.2f)\n",
                             label, all / hz / s, main / hz / s, (all - main) / hz / s }'
}

measure "shown"
xdotool windowminimize --sync "$window"
sleep 1
measure "minimised"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap --sync "$window"
sleep 1
measure "shown again"
