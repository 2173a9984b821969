#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window and the keys a desktop player reaches for, on the real game
# under a virtual X server with a window manager:
#  - wider and taller windows letterbox the picture (bars black, the
#    cabinet centred), and a click at the same cabinet point aims the
#    launcher at the same place at both sizes, dropping one coin each;
#  - F11 covers the screen, F11 again brings the window's size back;
#  - P freezes the picture (two screenshots a second apart are the same but
#    for the frame-rate figure), P again moves it on;
#  - minus three times and M, then Escape: settings.ini holds volume 70 and
#    mute, and the next start begins from them (plus once makes 80, unmuted);
#  - no ALSA messages on stderr, one line of the game's own at most.
# The screenshots are copied to <build>/e2e-window-*.png for a human to look
# at. Exit 77 (a skip) when there is no X server or window manager.
set -euo pipefail

build=$(cd "${1:?usage: window_controls.sh BUILD_DIR}" && pwd)
if ! grep -q '^BRASSHOLD_WINDOW:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: this build has no window backend"; exit 77
fi
[ -x "$build/game/brasshold" ] || { echo "no game at $build/game/brasshold" >&2; exit 1; }
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/brasshold-e2e.XXXXXX)
# shellcheck source=lib/desktop.sh
. "$here/lib/desktop.sh"
cleanup() {
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

pictures() { /usr/bin/python3 "$here/lib/pictures.py" "$@"; }

if ! start_display "$work"; then
  echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
  exit 77
fi
start_window_manager || { echo "SKIP: openbox did not start:"; cat "$work/openbox.log"; exit 77; }

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# Waits for the window to have the size, then for the game to have drawn it.
wait_for_size() {
  for _ in $(seq 100); do
    [ "$(size_of "$window")" = "$1" ] && { sleep 1.5; return 0; }
    sleep 0.1
  done
  fail "the window is $(size_of "$window"), not $1"
}
resize() {
  xdotool windowsize "$window" "$1" "$2"
  xdotool windowmove "$window" 0 0
  wait_for_size "$1x$2"
}
# The window point over a pixel of the game's picture: pictures.py point.
keep() { cp "$1" "$build/e2e-window-$2.png"; }

start_game
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brasshold$' | head -n 1) \
  || fail "the window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || true
wait_for_size 1024x768

# --- any size: letterboxed, and the launcher aims at the same cabinet point
for size in 1200x600 720x960; do
  resize "${size%x*}" "${size#*x}"
  read -r x y < <(pictures point "${size%x*}" "${size#*x}" 600 300)
  xdotool mousemove --window "$window" --sync "$x" "$y"
  xdotool click 1
  sleep 1
  shot=$(screenshot) || fail "F12 saved no screenshot at $size"
  keep "$shot" "$size"
  [ "$(pictures letterbox "$shot" | tr -d '\n')" = "" ] || fail "at $size: $(pictures letterbox "$shot")"
  read -r cx cy < <(pictures cross "$shot")
  [ "$cx" != none ] || fail "at $size no launcher cross in the picture"
  /usr/bin/python3 -c "import sys; sys.exit(abs($cx - 600.5) > 2 or abs($cy - 50.5) > 2)" \
    || fail "at $size the launcher aims at $cx,$cy, not 600,50"
done

# --- fullscreen and back
press_key F11
wait_for_size 1280x1024
shot=$(screenshot) || fail "F12 saved no screenshot in fullscreen"
keep "$shot" fullscreen
[ "$(pictures letterbox "$shot" | tr -d '\n')" = "" ] || fail "in fullscreen: $(pictures letterbox "$shot")"
press_key F11
wait_for_size 720x960

# --- pause
press_key p
sleep 1
first=$(screenshot) || fail "no screenshot in the pause"
sleep 1
second=$(screenshot) || fail "no second screenshot in the pause"
keep "$second" paused
[ "$(pictures differing "$first" "$second")" = 0 ] \
  || fail "the paused picture changed: $(pictures differing "$first" "$second") pixels"
press_key p
sleep 1
moving=$(screenshot) || fail "no screenshot after the pause"
[ "$(pictures differing "$second" "$moving")" -gt 1000 ] || fail "the picture did not move on after the pause"

# --- volume and mute, kept for the next start
for key in minus minus minus m; do press_key "$key"; done
shot=$(screenshot) || fail "no screenshot after muting"
keep "$shot" muted
press_key Escape
wait_for_game_end || fail "Escape did not end the game"
[ "$game_status" -eq 0 ] || fail "the game exited with $game_status"
for line in "volume = 70" "mute = true" "fullscreen = false" "window_width = 720" "window_height = 960"; do
  grep -qx "$line" "$work/settings.ini" || fail "settings.ini lacks \"$line\": $(cat "$work/settings.ini")"
done
inserted=$(od -An -tu4 -N4 "$work/savedata/count.dat" | tr -d ' ')
[ "$inserted" = 2 ] || fail "the two clicks dropped $inserted coins"
grep -q '^ALSA lib' "$work/game.log" && fail "ALSA's own messages reached stderr"
[ "$(wc -l <"$work/game.log")" -le 1 ] || fail "the game said more than one line"

start_game
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brasshold$' | head -n 1) \
  || fail "the window did not appear again"
xdotool windowactivate --sync "$window" 2>/dev/null || true
wait_for_size 720x960
press_key plus
shot=$(screenshot) || fail "no screenshot after plus"
keep "$shot" louder
press_key Escape
wait_for_game_end || fail "Escape did not end the second game"
grep -qx "volume = 80" "$work/settings.ini" || fail "plus from 70 did not make 80: $(cat "$work/settings.ini")"
grep -qx "mute = false" "$work/settings.ini" || fail "plus did not unmute"
echo "PASS: letterboxed at two sizes and in fullscreen, pause, volume and mute kept; pictures in $build/e2e-window-*.png"
