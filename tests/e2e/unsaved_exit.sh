#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real game on a save folder it cannot use (a file named savedata): it
# says so at start and announces it (the picture is left in
# BUILD/dialog_pictures/), and plays. Ended by SIGTERM, SIGINT or SIGHUP it
# ends within seconds without a box, one line on stderr for the failed
# save and one naming the session's replay for a report; ended by Escape it shows the box, which SIGTERM closes, and ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# desktop.sh brings display.sh, which forgets any display started before.
. "$here/lib/desktop.sh"
open_game_display "$1"
. "$here/lib/window_picture.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
start_window_manager || { echo "SKIP: openbox did not start:"; cat "$work/openbox.log"; exit 77; }
trap 'kill "$wm_pid" 2>/dev/null || true; clean_up "$work"' EXIT
mkdir -p "$build/dialog_pictures"
echo "not a folder" >"$work/savedata"

# Ends within five seconds, with status 0 and the failed save in one line.
expect_quick_end() { # HOW
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$1: the game did not end within five seconds"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "$1: the game exited $status"
  [ "$(grep -c "could not be saved" "$work/game.log")" -eq 1 ] || fail "$1: not one line for the failed save"
  # and one naming the session's replay, to send with a report of it
  [ "$(grep -c "the session's replay, to attach to a report, is $work/replays/.*-bug.bhreplay" "$work/game.log")" -eq 1 ] \
    || fail "$1: not one line naming the replay for a report"
}

windows() { xdotool search --onlyvisible --name '^Brasshold$' 2>/dev/null | sort || true; }

for how in TERM INT HUP Escape; do
  : >"$work/game.log"
  start_game -lang en
  window=$(find_game_window) || fail "no window"
  sleep 3  # playing
  # Said once the game has started, which a loaded machine may take a while to do.
  for _ in $(seq 100); do
    grep -q "^brasshold: the save folder $work/savedata (chosen by BRASSHOLD_HOME) cannot be used" "$work/game.log" \
      && break
    sleep 0.3
  done
  grep -q "^brasshold: the save folder $work/savedata (chosen by BRASSHOLD_HOME) cannot be used" "$work/game.log" \
    || fail "the save folder was not named at start"
  if [ "$how" = TERM ]; then
    window_picture "$window" "$build/dialog_pictures/cannot-save.png"
  fi
  if [ "$how" = Escape ]; then
    xdotool windowactivate --sync "$window" key Escape
    box=""
    for _ in $(seq 50); do
      box=$(windows | grep -v "^$window$" | head -n 1 || true)
      [ -n "$box" ] && break
      sleep 0.2
    done
    [ -n "$box" ] || fail "no box for the failed save at exit"
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended with its box open"
    window_picture "$box" "$build/dialog_pictures/save-failed.png"
    kill -TERM "$game_pid"
    expect_quick_end "SIGTERM with the box open"
    echo "SIGTERM closed the box of the failed save"
  else
    kill -s "$how" "$game_pid"
    expect_quick_end "SIG$how"
    echo "SIG$how: ended without a box, one line for the failed save"
  fi
done
