# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: window_picture ID PATH saves what the display shows of a window
# (the game's own or one of its message boxes) as a PNG, taken from the
# screen where the window stands, as a player sees it. Needs DISPLAY.
window_picture() {
  local geometry
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  # shellcheck disable=SC2086
  /usr/bin/python3 -c 'import sys
from PIL import ImageGrab
x, y, w, h = map(int, sys.argv[2:6])
ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=sys.argv[1]).convert("RGB").save(sys.argv[6])' \
    "$DISPLAY" $geometry "$2"
}
