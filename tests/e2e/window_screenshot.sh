#!/usr/bin/env bash
# Plays the real game under a virtual X server: waits for its window, moves
# the mouse and clicks, takes a screenshot with F12, quits with Escape.
# The game must exit 0 and leave the screenshot; a copy goes to
# <build>/e2e-screenshot.png for a human to look at.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"

build=$(cd "${1:?usage: window_screenshot.sh BUILD_DIR}" && pwd)
game="$build/game/brasshold"
[ -x "$game" ] || { echo "no game at $game" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 0; }
command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/brasshold-e2e.XXXXXX)
trap 'clean_up "$work"' EXIT

if ! start_display "$work"; then
  echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
  exit 0
fi

# Its saves and screenshots go to a scratch folder, not beside it.
BRASSHOLD_HOME="$work" "$game" >"$work/game.log" 2>&1 &
game_pid=$!

fail() {
  echo "FAIL: $*" >&2
  echo "--- game output:" >&2; cat "$work/game.log" >&2 || true
  exit 1
}

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brasshold$' | head -n 1) \
  || fail "the window did not appear"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" --sync 512 300
xdotool click 1
xdotool mousemove --window "$window" --sync 700 120
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "the game ended before F12"

press_key F12
shot=""
for _ in $(seq 300); do
  shot=$(find "$work/screenshots" -name '*.png' 2>/dev/null | head -n 1 || true)
  [ -n "$shot" ] && break
  sleep 0.1
done
[ -n "$shot" ] || fail "F12 saved no screenshot"
cp "$shot" "$build/e2e-screenshot.png"

press_key Escape
status=0
for _ in $(seq 300); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "Escape did not end the game"
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game exited with $status"

# The PNG header holds the size: 1024 x 768 unless the display scales.
size=$(od -An -tu1 -j16 -N8 "$shot" | tr -s ' ')
[ "$size" = " 0 0 4 0 0 0 3 0" ] || fail "the screenshot is not 1024x768 (header bytes:$size)"
echo "PASS: $(basename "$shot"), copied to $build/e2e-screenshot.png"
