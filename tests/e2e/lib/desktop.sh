# SPDX-License-Identifier: GPL-3.0-or-later
# A virtual desktop for the scripts that drive the real game: the display of
# display.sh, a window manager when one is wanted, the game writing into a
# scratch folder, its screenshots and its end. Sourced; the caller sets
# `work` (a scratch folder it removes) and `build`, and calls stop_desktop
# on exit.

# shellcheck source=display.sh
. "$(dirname "${BASH_SOURCE[0]}")/display.sh"
wm_pid=""

# Fullscreen, minimising and resizing as a desktop does them need a window
# manager; it is ready once it has claimed the screen.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

# Its saves, settings and screenshots go to $work; its output to
# $work/game.log.
start_game() {
  BRASSHOLD_HOME="$work" "$build/game/brasshold" "$@" >>"$work/game.log" 2>&1 &
  game_pid=$!
}

# F12, then the path of the picture it saved.
screenshot() {
  local before after
  before=$(find "$work/screenshots" -name '*.png' 2>/dev/null | wc -l || true)
  press_key F12
  for _ in $(seq 300); do
    after=$(find "$work/screenshots" -name '*.png' 2>/dev/null | wc -l || true)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$after" -gt "$before" ] || return 1
  ls -t "$work"/screenshots/*.png | head -n 1
}

# True once the game has ended, within 30 seconds; its status in game_status.
wait_for_game_end() {
  game_status=""
  for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && return 1
  game_status=0
  wait "$game_pid" || game_status=$?
  game_pid=""
}

stop_desktop() {
  local pid
  for pid in "$game_pid" "$wm_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$game_pid" "$wm_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  game_pid="" wm_pid=""
  stop_display
}
