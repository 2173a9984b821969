# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the game's screenshots for the end-to-end scripts.

  pictures.py letterbox SHOT          the picture fills the largest 4:3 rectangle, centred, the bars black,
                                      the cabinet where it stands: prints the faults, nothing when right
  pictures.py cross SHOT              where the launcher's red cross is, in the game's 1024x768 pixels
  pictures.py differing SHOT SHOT     pixels that differ, the frame-rate figure left out
  pictures.py point W H X Y           the point of a window W x H over the game's pixel X, Y
"""
import sys

from PIL import Image, ImageChops

GAME = (1024, 768)


def placement(size):
    """The picture's rectangle in a window of this size, as the game places it."""
    width, height = size
    wide, tall = width * GAME[1], height * GAME[0]
    if wide > tall:
        w = max((tall + GAME[1] // 2) // GAME[1], 1)
        return (width - w) // 2, 0, w, height
    if wide < tall:
        h = max((wide + GAME[0] // 2) // GAME[0], 1)
        return 0, (height - h) // 2, width, h
    return 0, 0, width, height


def mapped(picture, box):
    """A box in the game's pixels, in the screenshot's."""
    x, y, w, h = placement(picture.size)
    sx, sy = w / GAME[0], h / GAME[1]
    return (x + round(box[0] * sx), y + round(box[1] * sy), x + round(box[2] * sx), y + round(box[3] * sy))


def share(picture, box, test):
    pixels = list(picture.crop(box).getdata())
    return sum(1 for p in pixels if test(*p)) / max(len(pixels), 1)


def letterbox(picture):
    faults = []
    x, y, w, h = placement(picture.size)
    bars = []
    if x > 0:
        bars += [(0, 0, x, picture.size[1]), (x + w, 0, picture.size[0], picture.size[1])]
    if y > 0:
        bars += [(0, 0, picture.size[0], y), (0, y + h, picture.size[0], picture.size[1])]
    for bar in bars:
        black = share(picture, bar, lambda r, g, b: r + g + b == 0)
        if black < 1.0:
            faults.append(f"the bar {bar} is not all black ({black:.1%})")
    checks = [
        ("the blue floor at its front left corner", (178, 718, 202, 736), lambda r, g, b: b > r + 40 and b > g + 20),
        ("the gold trim along the front", (280, 736, 320, 744), lambda r, g, b: r > 150 and g > 100 and b < r - 60),
        ("the dark red back panel", (740, 90, 770, 110), lambda r, g, b: r > g + 30 and r > b + 20 and r < 140),
    ]
    for name, box, test in checks:
        found = share(picture, mapped(picture, box), test)
        if found < 0.6:
            faults.append(f"{name} is not where it should be ({found:.0%})")
    return faults


def cross(picture):
    """The red cross turns about (x, 50) with x the cursor's; its arms reach 10 pixels out."""
    left, top, right, bottom = mapped(picture, (280, 44, 745, 62))
    red = [(px, py) for py in range(top, bottom) for px in range(left, right)
           if (lambda r, g, b: r > 220 and g < 50 and b < 50)(*picture.getpixel((px, py)))]
    if not red:
        return None
    x, y, w, h = placement(picture.size)
    cx = sum(p[0] for p in red) / len(red)
    cy = sum(p[1] for p in red) / len(red)
    return (cx + 0.5 - x) * GAME[0] / w, (cy + 0.5 - y) * GAME[1] / h


def differing(first, second):
    if first.size != second.size:
        return first.size[0] * first.size[1]
    difference = ImageChops.difference(first, second)
    difference.paste((0, 0, 0), mapped(first, (20, 722, 180, 760)))
    return difference.convert("L").point(lambda v: 255 if v else 0).histogram()[255]


def main():
    command, paths = sys.argv[1], sys.argv[2:]
    if command == "point":
        width, height, x, y = map(int, paths)
        left, top, w, h = placement((width, height))
        print(int(left + (x + 0.5) * w / GAME[0]), int(top + (y + 0.5) * h / GAME[1]))
        return
    shots = [Image.open(path).convert("RGB") for path in paths]
    if command == "letterbox":
        print("; ".join(letterbox(shots[0])))
    elif command == "cross":
        found = cross(shots[0])
        print("none" if found is None else f"{found[0]:.1f} {found[1]:.1f}")
    elif command == "differing":
        print(differing(shots[0], shots[1]))
    else:
        sys.exit(__doc__)


main()
