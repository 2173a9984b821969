#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Paints the game's background picture (OUT/image/background/00.png,
1024x768): a dark arcade hall behind the cabinet, a warm glow high in the
middle, a faint diamond lattice and a scatter of small lights.

Usage: make_image.py OUT
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

from textures import mix, save_png

SIZE = (1024, 768)
TOP = (34, 16, 52)
BOTTOM = (8, 8, 22)
GLOW = (120, 60, 40)


def background():
    w, h = SIZE
    image = Image.new("RGB", SIZE)
    draw = ImageDraw.Draw(image)
    for y in range(h):
        draw.line((0, y, w, y), fill=mix(TOP, BOTTOM, y / (h - 1)))
    # The glow: brighter towards a point above the middle.
    glow = Image.new("L", SIZE, 0)
    gd = ImageDraw.Draw(glow)
    for r in range(420, 0, -6):
        gd.ellipse((w / 2 - r * 1.4, h * 0.3 - r, w / 2 + r * 1.4, h * 0.3 + r), fill=int(90 * (1 - r / 420) ** 1.5))
    glow = glow.filter(ImageFilter.GaussianBlur(12))
    image = Image.composite(Image.new("RGB", SIZE, GLOW), image, glow)
    # Diamond lattice, faint, fading out towards the bottom.
    lattice = Image.new("L", SIZE, 0)
    ld = ImageDraw.Draw(lattice)
    step = 64
    for k in range(-h // step - 1, w // step + h // step + 2):
        ld.line((k * step, 0, k * step + h, h), fill=40, width=1)
        ld.line((k * step, 0, k * step - h, h), fill=40, width=1)
    fade = Image.linear_gradient("L").resize(SIZE).point(lambda v: 255 - v)
    lattice = Image.composite(lattice, Image.new("L", SIZE, 0), fade)
    image = Image.composite(Image.new("RGB", SIZE, (150, 110, 200)), image, lattice)
    # Small lights, as from far-off machines.
    rng = random.Random(2024)
    draw = ImageDraw.Draw(image)
    for _ in range(90):
        x, y = rng.uniform(0, w), rng.uniform(0, h * 0.75)
        r = rng.choice((1, 1, 1.5, 2, 2.5))
        colour = rng.choice(((255, 210, 120), (255, 140, 180), (140, 200, 255), (200, 255, 180)))
        strength = rng.uniform(0.25, 0.7) * (1 - y / h)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=mix(image.getpixel((int(x), int(y))), colour, strength))
    # Vignette.
    shade = Image.new("L", SIZE, 0)
    sd = ImageDraw.Draw(shade)
    for i in range(60):
        t = i / 59
        inset = t * 260
        sd.rectangle((inset * 1.33, inset, w - inset * 1.33, h - inset), fill=int(255 * (0.55 + 0.45 * math.sqrt(t))))
    shade = shade.filter(ImageFilter.GaussianBlur(40))
    return Image.composite(image, Image.new("RGB", SIZE, (0, 0, 0)), shade)


def main():
    out = os.path.join(sys.argv[1], "image", "background")
    os.makedirs(out, exist_ok=True)
    save_png(background(), os.path.join(out, "00.png"))


if __name__ == "__main__":
    main()
