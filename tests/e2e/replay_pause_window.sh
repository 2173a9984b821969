#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A replay paused for as long as a replay may be (a week of paused frames)
# watched in the real window: the pause is shown frame by frame under the
# PAUSE sign, and Escape, then in a second run SIGTERM, end the game within
# a second, leaving no scratch folder behind.
# The picture is copied to <build>/e2e-replay-paused.png for a human to look at.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"
open_game_display "${1:?usage: replay_pause_window.sh BUILD_DIR}"
trap 'stop_desktop; rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
python3 "$here/lib/replay_craft.py" frames-at-limit "$work/paused.bhreplay"

# A second; the sanitizers' build takes longer to save and end (and checks
# for leaks at exit), so there the test asks only that the game hears it.
tenths=10
grep -q '^BRASSHOLD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && tenths=150

# ends_within_a_second HOW: the game, asked by HOW, is gone within a second.
ends_within_a_second() {
  local waited=0
  while kill -0 "$game_pid" 2>/dev/null; do
    [ "$waited" -ge "$tenths" ] && fail "the paused replay still runs $((tenths / 10)) s after $1"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$game_pid" || true
  game_pid=""
  [ -z "$(ls -A "$work/tmp")" ] || fail "$1 left $(ls "$work/tmp") behind"
}

start_game --replay "$work/paused.bhreplay"
window=$(find_game_window) || fail "the replay's window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 3
shot=$(screenshot) || fail "F12 saved no screenshot of the paused replay"
cp "$shot" "$build/e2e-replay-paused.png"
xdotool keydown Escape
ends_within_a_second Escape
xdotool keyup Escape

start_game --replay "$work/paused.bhreplay"
find_game_window >/dev/null || fail "the replay's window did not appear"
sleep 3
kill -TERM "$game_pid"
ends_within_a_second SIGTERM
echo "a paused replay ends at once on Escape and on SIGTERM"
