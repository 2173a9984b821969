#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How close the page's picture is to the desktop's: a new game's picture at
# the same frame, with no input, in headless Chromium (WebGL 2 on
# SwiftShader, bench/web_picture.js) and from brasshold-sim's off-screen
# renderer (OpenGL 3.3 on llvmpipe), both 1024×768. The physics is the same
# to the bit, so the cabinet and the coins stand in the same places; what
# differs by design is left out of the second comparison: the reels (each
# game draws its own from its own seed), the text beside and below the
# field (the page speaks the browser's language, the fps figure is each
# machine's) and the desktop's cursor. Prints the PSNR and the share of
# pixels that differ by more than 16 levels, whole and without those.
#
# usage: bench/web_picture.sh [BUILD_DIR] [FRAMES] [OUT]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
frames=${2:-90}
out=${3:-$(mktemp -d /tmp/brasshold-web-picture.XXXXXX)}
web=$here/../build-web/test-page
[ -f "$web/index.html" ] || { echo "web picture: no page in $web (scripts/web builds it)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d /tmp/brasshold-picture.XXXXXX)
# shellcheck source=../tests/e2e/lib/web_page.sh
. "$here/../tests/e2e/lib/web_page.sh"
trap 'stop_page_server; rm -rf "$work"' EXIT
start_page_server "$web" || { echo "web picture: the page's server did not start" >&2; exit 1; }
frame=$(node "$here/web_picture.js" "$page_url" "$frames" "$out/page.png")

# A new game each time, in a folder of its own beside the assets.
for folder in model sound font image; do ln -s "$build/game/$folder" "$work/$folder"; done
"$build/game/brasshold-sim" --dir "$work" --frames "$frame" --render offscreen --screenshot "$out/desktop.png" \
  >/dev/null

/usr/bin/python3 - "$out" "$frame" <<'PY'
import math, sys
from PIL import Image, ImageChops, ImageDraw, ImageStat
out, frame = sys.argv[1], sys.argv[2]
page = Image.open(f"{out}/page.png").convert("RGB")
desktop = Image.open(f"{out}/desktop.png").convert("RGB")
if page.size != desktop.size:
    sys.exit(f"web picture: the page's picture is {page.size}, the desktop's {desktop.size}")
# The reels, the cursor at its start, the HUD's columns and the line below the field.
LEFT_OUT = [(340, 100, 700, 240), (495, 30, 530, 65), (0, 680, 200, 768), (820, 0, 1024, 768), (400, 740, 640, 768)]

def without(picture):
    picture = picture.copy()
    for box in LEFT_OUT:
        ImageDraw.Draw(picture).rectangle(box, fill=(0, 0, 0))
    return picture

def compare(a, b, pixels):
    difference = ImageChops.difference(a, b)
    # The mean square over the pixels compared, not over those painted out.
    mse = sum(v * v for v in ImageStat.Stat(difference).rms) / 3 * (page.size[0] * page.size[1]) / pixels
    psnr = 10 * math.log10(255 ** 2 / mse) if mse else float("inf")
    apart = sum(1 for p in difference.getdata() if max(p) > 16)
    return f"PSNR {psnr:.1f} dB, {100 * apart / pixels:.2f}% of pixels more than 16 levels apart"

pixels = page.size[0] * page.size[1]
kept = pixels - sum((r - l + 1) * (b - t + 1) for l, t, r, b in LEFT_OUT)
ImageChops.difference(page, desktop).point(lambda v: min(255, 4 * v)).save(f"{out}/difference.png")
print(f"frame {frame}: whole picture: {compare(page, desktop, pixels)}")
print(f"frame {frame}: without the reels, the text and the cursor: {compare(without(page), without(desktop), kept)}")
print(f"pictures in {out}: page.png, desktop.png, difference.png (four times the difference)")
PY
