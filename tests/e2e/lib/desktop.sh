# A virtual desktop for the scripts that drive the real game: an X server of
# our own, a window manager when one is wanted, the game in a scratch folder,
# its keys and its screenshots. Sourced; the caller sets `work` (a scratch
# folder it removes) and `build`, and calls stop_desktop on exit.

xvfb_pid=""
wm_pid=""
game_pid=""

# A display number of our own: Xvfb left to pick one by itself probes the
# numbers of servers already running and can break them. It reports on fd 3
# once it accepts clients. Exports DISPLAY; false when no server starts.
start_display() {
  local first=$((100 + $$ % 400)) n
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

# The game reads its assets and writes its saves, settings and screenshots
# relative to the current directory: it runs in $work, which sees the
# assets. Its output goes to $work/game.log.
start_game() {
  local entry
  for entry in model sound font image; do
    [ -e "$build/game/$entry" ] && [ ! -e "$work/$entry" ] && ln -s "$build/game/$entry" "$work/$entry"
  done
  (cd "$work" && exec "$build/game/brasshold" "$@") >>"$work/game.log" 2>&1 &
  game_pid=$!
}

# Keys are held for a moment: the game reads a snapshot of the keyboard
# once per frame.
press() {
  xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.2
}

# F12, then the path of the picture it saved.
screenshot() {
  local before after
  before=$(find "$work/screenshots" -name '*.png' 2>/dev/null | wc -l || true)
  press F12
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
  for pid in "$game_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$game_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  game_pid="" wm_pid="" xvfb_pid=""
}
