#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the real game under a virtual X server: waits for its window, moves
# the mouse and clicks, takes a screenshot with F12, shows the statistics
# with Tab and takes another, quits with Escape.
# The game must exit 0 and leave a screenshot that is the game's picture
# (the cabinet's colours where the cabinet stands, the HUD's text where it
# is written), the second the statistics panel over it; copies go to
# <build>/e2e-screenshot.png and e2e-stats-screenshot.png for a human to
# look at. Exit 77 (a skip) when there is no X server to run it on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"

open_game_display "${1:?usage: window_screenshot.sh BUILD_DIR}"

# Its saves and screenshots go to a scratch folder, not beside it.
BRASSHOLD_HOME="$work" "$game" >"$work/game.log" 2>&1 &
game_pid=$!

window=$(find_game_window) \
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

# Tab shows the statistics over the game; a second screenshot of them.
press_key Tab
sleep 0.5
press_key F12
stats_shot=""
for _ in $(seq 300); do
  stats_shot=$(find "$work/screenshots" -name '*.png' ! -samefile "$shot" 2>/dev/null | head -n 1 || true)
  [ -n "$stats_shot" ] && break
  sleep 0.1
done
[ -n "$stats_shot" ] || fail "F12 saved no screenshot of the statistics"
cp "$stats_shot" "$build/e2e-stats-screenshot.png"

quit_game

# The PNG header holds the size: 1024 x 768 unless the display scales.
size=$(od -An -tu1 -j16 -N8 "$shot" | tr -s ' ')
[ "$size" = " 0 0 4 0 0 0 3 0" ] || fail "the screenshot is not 1024x768 (header bytes:$size)"
picture=$(/usr/bin/python3 - "$shot" "$stats_shot" <<'EOF'
import sys
from PIL import Image
pictures = [Image.open(path).convert("RGB") for path in sys.argv[1:3]]
faults = []

def share(picture, box, test):
    pixels = list(picture.crop(box).getdata())
    return sum(1 for p in pixels if test(*p)) / len(pixels)

# A black, flat or torn frame has few colours; the lit cabinet has tens of thousands.
colours = len(set(pictures[0].getdata()))
if colours < 2000:
    faults.append(f"only {colours} colours")
yellow = lambda r, g, b: r > 200 and g > 200 and b < 80
checks = [  # the picture (0 the game, 1 its statistics), what, where, how, the least share
    (0, "the black margin left of the cabinet", (0, 100, 140, 650), lambda r, g, b: r + g + b < 30, 0.95),
    (0, "the blue floor at its front left corner", (178, 718, 202, 736), lambda r, g, b: b > r + 40 and b > g + 20, 0.6),
    (0, "the gold trim along the front", (280, 736, 320, 744), lambda r, g, b: r > 150 and g > 100 and b < r - 60, 0.8),
    (0, "the dark red back panel", (740, 90, 770, 110), lambda r, g, b: r > g + 30 and r > b + 20 and r < 140, 0.8),
    (0, "the stock's yellow label", (828, 28, 880, 52), yellow, 0.05),
    (0, "the spins' white label", (828, 68, 930, 92), lambda r, g, b: min(r, g, b) > 200, 0.05),
    (1, "the statistics' dark blue between labels and figures", (220, 100, 400, 500),
     lambda r, g, b: abs(r - 12) + abs(g - 20) + abs(b - 32) < 12, 0.98),
    (1, "the statistics' yellow title", (24, 48, 100, 70), yellow, 0.05),
    (1, "the statistics' cyan headings", (380, 72, 480, 94), lambda r, g, b: r < 80 and g > 200 and b > 200, 0.05),
    (1, "the stock's yellow label beside the statistics", (828, 28, 880, 52), yellow, 0.05),
]
for index, name, box, test, least in checks:
    found = share(pictures[index], box, test)
    if found < least:
        faults.append(f"{name} is not there ({found:.0%} of its pixels, expected {least:.0%})")
print("; ".join(faults))
EOF
)
[ -z "$picture" ] || fail "the screenshots are not the game's pictures: $picture"
echo "PASS: $(basename "$shot") and $(basename "$stats_shot"), copied to $build/e2e-screenshot.png and e2e-stats-screenshot.png"
