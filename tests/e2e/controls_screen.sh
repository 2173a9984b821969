#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The controls screen in the real game under a virtual X server, in both
# languages: a new game shows the F1 hint, F1 shows the screen over the
# game, F1 again hides it. Each state is saved with F12 and checked: the
# screen's dark panel with its gold border in the middle, and the cabinet
# back once it is hidden. Copies go to <build>/e2e-controls-LANG-STATE.png
# for a human to look at. Exit 77 (a skip) when there is no X server.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"

open_game_display "${1:?usage: controls_screen.sh BUILD_DIR}"

shots() { { find "$1/screenshots" -name '*.png' 2>/dev/null || true; } | wc -l; }

# F12, then the new screenshot moved to OUT.
shoot() { # FOLDER OUT
  local before after shot
  before=$(shots "$1")
  press_key F12
  for _ in $(seq 300); do
    after=$(shots "$1")
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$after" -gt "$before" ] || fail "F12 saved no screenshot for $2"
  shot=$(ls -t "$1"/screenshots/*.png | head -n 1)
  mv "$shot" "$2"
}

# Shares of the panel's colours where it stands: its black ground right of
# the texts, its gold border (brighter than the cabinet's trim behind it)
# at the left edge's middle.
look() { # PICTURE
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")

def share(box, test):
    pixels = list(picture.crop(box).getdata())
    return sum(1 for p in pixels if test(*p)) / len(pixels)

dark = share((720, 200, 745, 580), lambda r, g, b: r + g + b < 40)
gold = share((270, 300, 276, 420), lambda r, g, b: r > 185 and g > 140 and b < 100)
print(f"{dark:.2f} {gold:.2f}")
PY
}

for lang in ja en; do
  folder="$work/$lang"
  mkdir -p "$folder"
  BRASSHOLD_HOME="$folder" "$game" -lang "$lang" >"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(find_game_window) \
    || fail "the window did not appear"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" --sync 512 300
  sleep 0.5

  shoot "$folder" "$build/e2e-controls-$lang-hint.png"
  press_key F1
  sleep 0.3
  shoot "$folder" "$build/e2e-controls-$lang-shown.png"
  press_key F1
  sleep 0.3
  shoot "$folder" "$build/e2e-controls-$lang-hidden.png"
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"

  quit_game

  read -r dark gold < <(look "$build/e2e-controls-$lang-shown.png")
  /usr/bin/python3 -c "import sys; sys.exit(0 if $dark > 0.9 and $gold > 0.25 else 1)" \
    || fail "$lang: F1 showed no controls screen (dark $dark, gold $gold)"
  read -r dark gold < <(look "$build/e2e-controls-$lang-hidden.png")
  /usr/bin/python3 -c "import sys; sys.exit(0 if $dark < 0.5 and $gold < 0.05 else 1)" \
    || fail "$lang: F1 again left the controls screen up (dark $dark, gold $gold)"
  echo "$lang: F1 shows the controls screen and F1 hides it"
done
echo "PASS: pictures in $build/e2e-controls-*.png"
