# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that need a real window. start_display WORK starts
# a virtual X server of our own, exports DISPLAY and sets xvfb_pid; it
# returns 1 (with Xvfb's words in WORK/xvfb.log) when none can start.
# stop_display ends it.
#
# A display number of our own: Xvfb left to pick one by itself probes the
# numbers of servers already running and can break them. It reports on fd 3
# once it accepts clients.
xvfb_pid=""

start_display() {
  local work=$1 first n
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >"$work/xvfb.log"; return 1; }
  first=$((100 + $$ % 400))
  for n in $(seq "$first" $((first + 30))); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}

# The game started in the background, if any: clean_up ends it.
game_pid=""

# For a trap on EXIT: ends the game and the display, removes the folder.
clean_up() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  stop_display
  rm -rf "$1"
}

stop_display() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  unset DISPLAY
}

# Holds a key for a moment, and lets a frame see it released: the game
# reads a snapshot of the keyboard once per frame.
press_key() {
  xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.2
}

# The id of the game's window once it shows, within 30 seconds, retried: a
# search that meets a window going away as it looks fails with an X error.
find_game_window() {
  local id
  for _ in $(seq 60); do
    id=$(xdotool search --onlyvisible --name '^Brasshold$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# For the scripts that play the build's real game: sets build, game and a
# scratch folder work (removed at exit with the display and the game) and
# starts the display; exits 77, a skip, when there can be none (a build
# without the window backend, no Xvfb or xdotool). fail then ends the
# script with the game's output.
open_game_display() { # BUILD_DIR
  build=$(cd "$1" && pwd)
  game="$build/game/brasshold"
  if ! grep -q '^BRASSHOLD_WINDOW:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "SKIP: this build has no window backend"; exit 77
  fi
  [ -x "$game" ] || { echo "no game at $game" >&2; exit 1; }
  command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
  command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
  work=$(mktemp -d /tmp/brasshold-e2e.XXXXXX)
  trap 'clean_up "$work"' EXIT
  if ! start_display "$work"; then
    echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
    exit 77
  fi
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- game output:" >&2; cat "$work/game.log" >&2 || true
  exit 1
}

# Escape, which must end the game with status 0.
quit_game() {
  local status=0
  press_key Escape
  for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "Escape did not end the game"
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "the game exited with $status"
}
