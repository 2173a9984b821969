#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real game records its session, and the session plays again exactly:
#  - a minute of play under a virtual X server, driven by xdotool (the
#    cursor aimed about, the button held and clicked, A, D, P for a pause),
#    then Escape; the replay it left in replays/ is played by
#    brasshold-sim --replay to "replay_matches" and to the seven files and
#    the statistics the window saved, byte for byte;
#  - brasshold --replay shows it in the window (REPLAY x1, then x4 after
#    key 4), plays it to its end, says it played exactly, and leaves the
#    player's save and settings as they were and no folder of its own.
# The pictures are copied to <build>/e2e-replay-*.png for a human to look at.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"
open_game_display "${1:?usage: replay_window.sh BUILD_DIR}"
trap 'stop_desktop; rm -rf "$work"' EXIT
start_window_manager || { echo "SKIP: openbox did not start"; exit 77; }
keep() { cp "$1" "$build/e2e-replay-$2.png"; }
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp

# --- a minute of play, recorded
start_game
window=$(find_game_window) || fail "the window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 2
aim() { xdotool mousemove --window "$window" "$1" "$2"; }
start=$SECONDS
for round in 1 2 3; do
  aim $((300 + round * 60)) 120; sleep 0.5
  xdotool mousedown 1; sleep 3; xdotool mouseup 1
  aim $((650 - round * 40)) 90; sleep 0.3
  for _ in 1 2 3; do xdotool click 1; sleep 0.4; done
  xdotool click 3; sleep 0.5
  press_key a; sleep 4; press_key a
  press_key p; sleep 2; press_key p
  [ "$round" = 2 ] && press_key d
  sleep 2
done
while [ $((SECONDS - start)) -lt 60 ]; do aim $((200 + RANDOM % 500)) 100; sleep 1; done
quit_game
replays=("$work"/replays/*.bhreplay)
[ ${#replays[@]} = 1 ] && [ -f "${replays[0]}" ] || fail "the session left no one replay: $(ls -la "$work/replays")"
replay=${replays[0]}

# --- the simulator plays it to the files the window saved
sim_home=$work/sim
mkdir -p "$sim_home"
for folder in model sound font image; do ln -s "$build/game/$folder" "$sim_home/$folder"; done
"$build/game/brasshold-sim" --dir "$sim_home" --replay "$replay" > "$work/replayed.json" \
  || fail "the replay did not play to a match: $(cat "$work/replayed.json")"
for file in "$work"/savedata/*.dat; do
  cmp -s "$file" "$sim_home/savedata/$(basename "$file")" || fail "$(basename "$file") differs from the window's"
done
[ "$(ls "$sim_home"/savedata/*.dat | wc -l)" = 8 ] || fail "the replay saved $(ls "$sim_home/savedata")"

# --- watched in the window, leaving the player's things alone
before=$(cd "$work" && sha256sum savedata/*.dat settings.ini 2>/dev/null | sha256sum)
: > "$work/game.log"
start_game --replay "$replay"
window=$(find_game_window) || fail "the replay's window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 3
shot=$(screenshot) || fail "F12 saved no screenshot of the replay"
keep "$shot" playing
press_key 4
for _ in $(seq 600); do
  grep -q "the replay has played to its end" "$work/game.log" && break
  sleep 0.5
done
grep -q "the replay has played to its end" "$work/game.log" || fail "the replay did not reach its end"
sleep 1
shot=$(screenshot) || fail "F12 saved no screenshot of the replay's end"
keep "$shot" ended
quit_game
grep -q "the replay played exactly to the game its session saved" "$work/game.log" \
  || fail "the replay in the window did not play exactly"
after=$(cd "$work" && sha256sum savedata/*.dat settings.ini 2>/dev/null | sha256sum)
[ "$before" = "$after" ] || fail "watching the replay changed the player's save or settings"
[ -z "$(ls -A "$work/tmp")" ] || fail "the replay left $(ls "$work/tmp") behind"
[ "$(ls "$work"/replays/*.bhreplay | wc -l)" = 1 ] || fail "watching a replay recorded another"
echo "a minute in the window replays to its save, in the simulator and in the window"
