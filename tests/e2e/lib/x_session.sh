# Shared by the end-to-end scripts that play the real game under a virtual
# X server. open_session first; the game they start goes in $game_pid, its
# output in $work/game.log.

# The build's game and a scratch folder `work`, taken away at exit with
# the X server and the game.
open_session() { # BUILD_DIR
  build=$(cd "$1" && pwd)
  game="$build/game/brasshold"
  [ -x "$game" ] || { echo "no game at $game" >&2; exit 1; }
  work=$(mktemp -d /tmp/brasshold-e2e.XXXXXX)
  xvfb_pid=""
  game_pid=""
  trap close_session EXIT
}

close_session() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- game output:" >&2; cat "$work/game.log" >&2 || true
  exit 1
}

# A display number of our own: Xvfb left to pick one by itself probes the
# numbers of servers already running and can break them. It reports on fd 3
# once it accepts clients. Exits 77 (a skip) when no server can start.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
  command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 1; }
  local first=$((100 + $$ % 400)) n
  xvfb_pid=""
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
    [ -s "$work/display" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  if [ -z "$xvfb_pid" ]; then
    echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
    exit 77
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
}

# The game reads its assets and writes its saves and screenshots relative to
# the current directory: a scratch folder DIR that sees the build's assets.
stage_game_folder() { # DIR BUILD
  local entry
  mkdir -p "$1"
  for entry in model sound font image; do
    [ -e "$2/game/$entry" ] && ln -s "$2/game/$entry" "$1/$entry"
  done
}

# Keys are held for a moment: the game reads a snapshot of the keyboard
# once per frame.
press_key() {
  xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"
}

# The id of the game's window once it shows, retried: a search that meets
# a window going away as it looks fails with an X error.
find_game_window() {
  local id
  for _ in $(seq 60); do
    id=$(xdotool search --onlyvisible --name '^Brasshold$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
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
