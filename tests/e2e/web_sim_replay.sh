#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A replay is the same file on every platform: a session recorded by the
# desktop simulator (a new game: the cursor moved, both buttons, a pause,
# the field cleared) plays to "replay_matches":true in the WebAssembly
# simulator under node, and a session the WebAssembly one records on from
# the game the first saved plays to a match in the desktop one. Each time
# the game the replay saved is the recording's, file for file, byte for byte.
# Skipped when build-web/ has no simulator, unless BRASSHOLD_WEB=1 asks for
# it (scripts/test does, after building it).
#
# usage: web_sim_replay.sh BUILD_DIR     (BRASSHOLD_WEB_BUILD: another build-web)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
source "$here/lib/web_sim.sh"
source "$here/lib/game_folder.sh"
need_web_sim "web sim replay" "$build"
desktop=("$build/game/brasshold-sim")
wasm=("${web_sim[@]}")

failed=0
fail() { echo "web sim replay: $*" >&2; failed=1; }

# The player's hands: aim, hold the left button, aim again, a click of the
# right, P (scan code 25) to pause and again to go on, D to clear.
cat > "$work/input.txt" <<'EOF'
5 move 300 220
12 press left
70 release left
90 move 700 260
100 press right
102 release right
130 press 25
132 release 25
190 press 25
192 release 25
230 press d
233 release d
260 move 512 300
EOF

# The set a game saved in FOLDER: the seven files and the statistics.
saved_set() { (cd "$1/savedata" && ls -- *.dat); }

# record NAME SIM FOLDER SEED: a session of 400 frames into $work/NAME.bhreplay.
record() {
  local name=$1 sim=$2 folder=$3 seed=$4 cmd
  local -n command=$sim
  "${command[@]}" --dir "$folder" --seed "$seed" --auto-drop --frames 400 --input "$work/input.txt" \
    --record "$work/$name.bhreplay" > "$work/$name-record.json" \
    || fail "$name: the $sim simulator could not record ($(cat "$work/$name-record.json"))"
}

# play NAME SIM RECORDED: the replay played in a folder of its own, which
# must end with the same saved set as the folder it was recorded in.
play() {
  local name=$1 sim=$2 recorded=$3 folder report file
  local -n command=$sim
  folder=$(game_folder "$name-played")
  "${command[@]}" --dir "$folder" --replay "$work/$name.bhreplay" > "$work/$name-play.json" \
    || fail "$name: the $sim simulator did not play the replay to its end ($(cat "$work/$name-play.json"))"
  report=$(tail -n 1 "$work/$name-play.json")
  grep -qF '"replay_matches":true' <<< "$report" || fail "$name: played by the $sim simulator, no match: $report"
  [ -n "$(saved_set "$recorded")" ] || fail "$name: the recording saved no game"
  [ "$(saved_set "$folder")" = "$(saved_set "$recorded")" ] \
    || fail "$name: the $sim simulator saved other files: $(saved_set "$folder" | tr '\n' ' ')," \
            "recorded $(saved_set "$recorded" | tr '\n' ' ')"
  for file in $(saved_set "$recorded"); do
    cmp -s "$folder/savedata/$file" "$recorded/savedata/$file" \
      || fail "$name: $file saved by the $sim simulator's replay is not the recording's"
  done
}

# A new game recorded on the desktop, played in WebAssembly; then the game
# it saved played on in WebAssembly (a replay with a save set), and that
# played on the desktop.
home=$(game_folder recorded)
record desktop-new desktop "$home" 7
play desktop-new wasm "$home"
record wasm-saved wasm "$home" 8
play wasm-saved desktop "$home"
[ "$failed" = 0 ] && echo "web sim replay: both replays played to a match across the platforms"
exit "$failed"
