#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a killed replay viewer or a killed clip maker leaves goes at the
# game's next start, and nothing in use, nor anything else:
#  - a clip's maker, stopped while it makes a clip (F9 after a few seconds
#    of play) and its game ended, keeps its .part through a start of the
#    game; told SIGTERM, it ends at once and leaves the .part;
#  - brasshold --replay killed with SIGKILL leaves its scratch folder in
#    $TMPDIR, while one still watched keeps its own;
#  - the next start removes the killed viewer's folder and, the one after,
#    the killed maker's .part and the second viewer's folder, killed too;
#    a .part and .source laid by hand as a killed maker leaves them go as
#    well, while a .part a live process holds (flock), a folder of that
#    name of no game's, a finished clip and a file of another name stay.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"

open_game_display "${1:?usage: leftovers.sh BUILD_DIR}"
others=()  # processes of this script's besides the game
end_others() {
  local pid
  for pid in "${others[@]}"; do kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
}
trap 'end_others; clean_up "$work"' EXIT
export TMPDIR=$work/tmp BRASSHOLD_HOME=$work
mkdir -p "$TMPDIR" "$work/clips"

# Waits up to 30 seconds for a test to hold.
within_30s() {
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
gone() { for path in "$@"; do [ ! -e "$path" ] || return 1; done; }
ended() { ! kill -0 "$1" 2>/dev/null; }
kill_and_wait() { # SIGNAL PID
  kill "-$1" "$2"
  within_30s ended "$2" || fail "process $2 did not end on SIG$1"
  wait "$2" 2>/dev/null || true
}
start_game() {
  "$game" "$@" >>"$work/game.log" 2>&1 &
  game_pid=$!
}
# The game's window, once it shows: its start is long past the clean-up.
game_window() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 | grep .; }
# The folder the replay viewer just started plays in, once its game holds
# it: the one of brasshold-replay-* that is not among the arguments.
new_viewer_folder() {
  local folder known
  for folder in "$TMPDIR"/brasshold-replay-*; do
    [ -e "$folder/savedata/lock" ] || continue
    for known in "$@"; do [ "$folder" = "$known" ] && continue 2; done
    echo "$folder"
    return 0
  done
  return 1
}
start_viewer() { # KNOWN_FOLDER...: sets viewer_pid and viewer_folder
  "$game" --replay "$work/short.bhreplay" >>"$work/game.log" 2>&1 &
  viewer_pid=$!
  others+=("$viewer_pid")
  within_30s new_viewer_folder "$@" >/dev/null || fail "the replay viewer made no folder of its own"
  viewer_folder=$(new_viewer_folder "$@")
}

# --- a clip's maker stopped, its game ended
start_game -lang en
within_30s game_window >/dev/null || fail "the window did not appear"
xdotool windowfocus --sync "$(game_window)" 2>/dev/null || true
sleep 3
press_key F9
part_made() { compgen -G "$work/clips/.*.mp4.part" >/dev/null; }
within_30s part_made || fail "no clip was started: $(ls -a "$work/clips")"
maker=$(pgrep -P "$game_pid" -f -- --make-clip) || fail "no maker runs"
kill -STOP "$maker"
others+=("$maker")
maker_part=$(compgen -G "$work/clips/.*.mp4.part")
quit_game

# --- a replay viewer killed, another still watching
mkdir -p "$work/sim"
for folder in model sound font image; do ln -s "$build/game/$folder" "$work/sim/$folder"; done
"$build/game/brasshold-sim" --dir "$work/sim" --frames 30 --record "$work/short.bhreplay" >/dev/null \
  || fail "no replay was recorded"
start_viewer
killed_folder=$viewer_folder
kill_and_wait KILL "$viewer_pid"
[ -d "$killed_folder" ] || fail "the killed viewer's folder went with it"
start_viewer "$killed_folder"
watched_folder=$viewer_folder watching=$viewer_pid

# --- laid by hand: left over, held, and not the game's
laid=("$work/clips/.20200101-000000.mp4.part" "$work/clips/.20200101-000000-2.mp4.source")
for file in "${laid[@]}"; do echo half >"$file"; done
held_part=$work/clips/.20200101-000001.mp4.part
# The holder is the process killed at the end: the lock goes with it.
bash -c 'exec 9>"$1" && flock 9 && exec sleep 600' holder "$held_part" >/dev/null 2>&1 &
others+=("$!")
within_30s test -e "$held_part" || fail "flock made no file"
kept=("$held_part" "$TMPDIR/brasshold-replay-notour" "$work/clips/20200101-000000.mp4" "$work/clips/notes.txt")
mkdir -p "$TMPDIR/brasshold-replay-notour/savedata"
echo clip >"$work/clips/20200101-000000.mp4"
echo notes >"$work/clips/notes.txt"

# --- the next start
start_game -lang en
within_30s game_window >/dev/null || fail "the window did not appear"
gone "$killed_folder" "${laid[@]}" || fail "left: $(ls -a "$TMPDIR" "$work/clips")"
for path in "$watched_folder" "$maker_part" "${kept[@]}"; do
  [ -e "$path" ] || fail "$path, in use or not the game's, was removed"
done
[ -e "$watched_folder/savedata/lock" ] || fail "the watched replay's folder lost its files"
kill_and_wait TERM "$game_pid"
game_pid=""

# --- the maker ends on SIGTERM; the viewer still watching is killed
kill -TERM "$maker"
kill -CONT "$maker"
within_30s ended "$maker" || fail "the maker did not end on SIGTERM"
[ -e "$maker_part" ] || fail "the maker ended by SIGTERM left no .part (was it made whole?)"
compgen -G "$work/clips/2*.mp4" | grep -qv 20200101-000000 && fail "the maker finished its clip after SIGTERM"
kill_and_wait KILL "$watching"

# --- and the start after
start_game -lang en
within_30s game_window >/dev/null || fail "the window did not appear"
gone "$maker_part" "$watched_folder" || fail "left: $(ls -a "$TMPDIR" "$work/clips")"
xdotool windowfocus --sync "$(game_window)" 2>/dev/null || true
quit_game
for path in "${kept[@]}"; do [ -e "$path" ] || fail "$path, in use or not the game's, was removed"; done
echo "PASS: a killed viewer's folder and a killed maker's .part went at the next start; those in use stayed"
