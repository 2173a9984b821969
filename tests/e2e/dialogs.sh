#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's message box on a real desktop (Xvfb and openbox), shown by a
# second game started on a save folder another one holds: drawn with the
# game's face in the player's language (its pictures are left in
# BUILD/dialog_pictures/, and must hold text), closed by Enter, Escape, a
# click on OK and the window manager's close, and by SIGTERM while it is
# open. Each time the game ends at once with -1 and one line on stderr.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# desktop.sh brings display.sh, which forgets any display started before.
. "$here/lib/desktop.sh"
open_game_display "$1"
. "$here/lib/window_picture.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
start_window_manager || { echo "SKIP: openbox did not start:"; cat "$work/openbox.log"; exit 77; }
trap 'kill "$holder" "$wm_pid" 2>/dev/null || true; clean_up "$work"' EXIT
# The box is drawn through libraries SDL opens and closes again at run
# time; what they keep at exit has no frame left to tell it from a leak of
# the game's (the sanitizer build names none of them), so leaks are looked
# for by the other tests of the same paths, not here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
pictures="$build/dialog_pictures"
rm -rf "$pictures"
mkdir -p "$pictures" "$work/savedata"

# The first game, as far as the second can tell.
flock --no-fork "$work/savedata/lock" sleep 600 >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do grep -q " $holder " /proc/locks 2>/dev/null && break; sleep 0.1; done

# Ends within five seconds of the box's closing, with -1 and one line.
expect_end() { # HOW
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$1 did not close the box"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 255 ] || fail "$1: the game exited $status, not -1"
  [ "$(wc -l <"$work/game.log")" -eq 1 ] || fail "$1: not one line on stderr"
  grep -q "^brasshold: another game is running on this save folder ($work/savedata)$" "$work/game.log" \
    || fail "$1: the line is not the game's"
  echo "$1 closed the box"
}

for case in ja:Return en:Escape ja:click en:alt+F4 en:SIGTERM; do
  language=${case%%:*} how=${case#*:}
  : >"$work/game.log"
  start_game -lang "$language"
  box=$(find_game_window) || fail "no box appeared"
  sleep 0.5  # drawn
  picture="$pictures/box-$language-$how.png"
  window_picture "$box" "$picture"
  /usr/bin/python3 - "$picture" <<'PY' || fail "the box holds no text"
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
w, h = picture.size
# The text is white on the dark box: a few hundred white pixels above the button at the least.
white = sum(1 for r, g, b in picture.crop((0, 0, w, h - 64)).getdata() if min(r, g, b) > 240)
sys.exit(0 if white > 300 else 1)
PY
  case $how in
    click)
      eval "$(xdotool getwindowgeometry --shell "$box")"
      xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 40)) click 1 ;;
    SIGTERM) kill -TERM "$game_pid" ;;
    *) xdotool windowactivate --sync "$box" key "$how" ;;
  esac
  expect_end "$how ($language)"
done
