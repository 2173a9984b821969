#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's own renderer draws our models off screen through the contact
# sheet tool: the reels show through the cabinet from the game's camera,
# the lit lamps glow where the unlit ones do not, and every model's tile
# shows something. The pictures stay in the build folder for looking at.
set -euo pipefail
BUILD=$1
if [ ! -x "$BUILD/contact_sheet" ]; then
  echo "SKIP: this build has no window backend to draw with"
  exit 77
fi
OUT=$BUILD/contact_sheet_pictures
mkdir -p "$OUT"
"$BUILD/contact_sheet" "$BUILD/game" "$OUT"
/usr/bin/python3 - "$OUT" <<'PY'
import sys
from PIL import Image

out = sys.argv[1]
unlit = Image.open(out + "/cabinet.png").convert("RGB")
lit = Image.open(out + "/cabinet_lit.png").convert("RGB")
faults = []

def box(image, cx, cy, rx, ry):
    return [image.getpixel((x, y)) for x in range(cx - rx, cx + rx + 1) for y in range(cy - ry, cy + ry + 1)]

# Reel 0 stands at world x = 6, on the player's left.
for name, x in (("left", 410), ("middle", 512), ("right", 614)):
    pixels = box(unlit, x, 165, 30, 35)
    paper = sum(1 for p in pixels if min(p) > 170 and max(p) - min(p) < 40) / len(pixels)
    if paper < 0.25:
        faults.append("the %s reel is hidden (%.0f%% of its paper seen)" % (name, paper * 100))

def brightness(pixels):
    return sum(sum(p) for p in pixels) / (3 * len(pixels))

for x, y in ((285, 60), (278, 220), (738, 60), (745, 220)):
    on, off = brightness(box(lit, x, y, 3, 3)), brightness(box(unlit, x, y, 3, 3))
    if on < off + 60:
        faults.append("lamp at (%d, %d): lit %.0f, unlit %.0f" % (x, y, on, off))

sheet = Image.open(out + "/models.png").convert("RGB")
tile_w, tile_h = sheet.width // 6, 256
for i in range(24):
    tile = sheet.crop(((i % 6) * tile_w, (i // 6) * tile_h + 24, (i % 6 + 1) * tile_w, (i // 6 + 1) * tile_h))
    drawn = sum(1 for p in tile.getdata() if max(p) > 24) / (tile.width * tile.height)
    if drawn < 0.01:
        faults.append("model tile %d is empty" % i)

for fault in faults:
    print(fault)
print("%d faults in the pictures under %s" % (len(faults), out))
sys.exit(1 if faults else 0)
PY
