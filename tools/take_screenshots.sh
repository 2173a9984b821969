#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots shipped with the game (packaging/screenshots/) from
# the real game in a virtual X server, with F12 as a player would:
#   field.png   a new game with automatic dropping, coins in the nail board;
#   shower.png  a saved game whose slot has just hit three black sevens,
#               the shower pouring;
#   guards.png  the same a few seconds on, the help wall of a green coin up.
# They show a moment of play, so a second run gives other pictures.
#
# usage: tools/take_screenshots.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/tests/e2e/lib/display.sh"
source "$ROOT/tests/e2e/lib/save_files.sh"
build=$(cd "${1:?usage: take_screenshots.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$ROOT/packaging/screenshots}
game=$build/game/brasshold

work=$(mktemp -d)
trap 'clean_up "$work"' EXIT
start_display "$work" || { cat "$work/xvfb.log" >&2; exit 1; }
mkdir -p "$out"


# play HOME SECONDS NAME...: starts the game on HOME's save, turns automatic
# dropping on and takes a screenshot after each SECONDS, named NAME.
play() {
  local home=$1; shift
  BRASSHOLD_HOME="$home" "$game" >"$work/game.log" 2>&1 &
  game_pid=$!
  local window
  window=$(find_game_window)
  xdotool mousemove --window "$window" --sync 512 384
  press_key a
  while [ $# -gt 0 ]; do
    sleep "$1"
    press_key F12
    local shot=""
    for _ in $(seq 100); do
      shot=$(find "$home/screenshots" -name '*.png' -newer "$work/display" 2>/dev/null | head -n 1)
      [ -n "$shot" ] && break
      sleep 0.1
    done
    [ -n "$shot" ] || { echo "no screenshot for $2" >&2; cat "$work/game.log" >&2; exit 1; }
    mv "$shot" "$out/$2"
    echo "$out/$2"
    shift 2
  done
  press_key Escape
  wait "$game_pid" || true
  game_pid=""
}

play "$work/new" 8 field.png

# A saved game: a new game's field, a pink coin's shower of 10000 owed, the
# slot showing three black sevens, and a green coin's guards about to rise.
BRASSHOLD_HOME="$work/bonus" "$build/game/brasshold-sim" --frames 1 --seed 3 >/dev/null
le32 0 10000 0 >"$work/bonus/savedata/shower.dat"  # cooldown, pool, special pool
le32 0 2 0 0 0 0 >"$work/bonus/savedata/slot.dat"  # no spins, Won, timer 0, three BlackSevens
le32 3600 -10 >"$work/bonus/savedata/wall.dat"     # sixty seconds of guards, still down
play "$work/bonus" 4 shower.png 8 guards.png
