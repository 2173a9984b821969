# SPDX-License-Identifier: GPL-3.0-or-later
"""Pictures painted onto the game's models: coin faces, the reel strip and
the cabinet's panels. Everything is drawn large and scaled down, so edges
come out smooth; nothing random, so every run paints the same pixels."""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def save_png(image, path):
    # No text chunks and no time stamp: the same picture is the same file.
    image.save(path, format="PNG", optimize=True)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def shade(colour, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in colour[:3]) + tuple(colour[3:])


def font(path, size):
    return ImageFont.truetype(path, size)


def text_mask(size, text, face, box, spacing=0):
    """A white-on-black mask of text fitted into box (x0, y0, x1, y1);
    spacing is extra room between letters, in pixels at the fitted size."""
    x0, y0, x1, y1 = box

    def measure(f, gap):
        top = min(f.getbbox(ch)[1] for ch in text)
        bottom = max(f.getbbox(ch)[3] for ch in text)
        width = sum(f.getlength(ch) for ch in text) + gap * (len(text) - 1)
        return width, top, bottom

    trial = font(face, 100)
    width, top, bottom = measure(trial, spacing)
    scale = min((x1 - x0) / width, (y1 - y0) / (bottom - top))
    f = font(face, max(1, int(100 * scale)))
    gap = spacing * scale
    width, top, bottom = measure(f, gap)
    x = (x0 + x1 - width) / 2
    y = (y0 + y1 - (bottom - top)) / 2 - top
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    for ch in text:
        draw.text((x, y), ch, fill=255, font=f)
        x += f.getlength(ch) + gap
    return mask


def emboss(base, mask, colour, depth, light=1.35, dark=0.55):
    """Paints mask in colour as a raised shape lit from the upper left."""
    hi = ImageChops.offset(mask, -depth, -depth)
    lo = ImageChops.offset(mask, depth, depth)
    base.paste(shade(colour, dark), (0, 0), lo)
    base.paste(shade(colour, light), (0, 0), hi)
    base.paste(colour, (0, 0), mask)


def outline(mask, width):
    return mask.filter(ImageFilter.MaxFilter(2 * width + 1))


def star_points(cx, cy, r_out, r_in, points=5, turn=-math.pi / 2):
    out = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = turn + math.pi * i / points
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


# ---------------------------------------------------------------------------
# Coins

COIN_METALS = {
    "silver": {"base": (196, 200, 210), "ink": (150, 156, 170)},
    "gold": {"base": (236, 186, 64), "ink": (206, 150, 36)},
    "bronze": {"base": (176, 100, 50), "ink": (214, 40, 30)},
    "pink": {"base": (246, 120, 184), "ink": (255, 236, 120)},
    "green": {"base": (70, 200, 96), "ink": (240, 250, 240)},
}


def coin_face(metal, label, size=128):
    """The recessed face of a coin: a bead ring round an embossed emblem.
    label: digits of the coin's value, or 'seven', 'star', 'shield'."""
    ss = 4
    n = size * ss
    colours = COIN_METALS[metal]
    base = colours["base"]
    image = Image.new("RGB", (n, n), shade(base, 0.8))
    draw = ImageDraw.Draw(image)
    # Dished field: lighter towards the upper left.
    steps = 48
    for i in range(steps):
        t = i / (steps - 1)
        r = n / 2 * (1 - t)
        off = n * 0.06 * t
        c = mix(shade(base, 0.82), shade(base, 1.12), t)
        draw.ellipse((n / 2 - r - off, n / 2 - r - off, n / 2 + r - off, n / 2 + r - off), fill=c)
    # Bead ring.
    beads = 36
    ring = n * 0.43
    bead = n * 0.018
    for i in range(beads):
        a = 2 * math.pi * i / beads
        x, y = n / 2 + ring * math.cos(a), n / 2 + ring * math.sin(a)
        draw.ellipse((x - bead - 2, y - bead - 2, x + bead - 2, y + bead - 2), fill=shade(base, 1.3))
        draw.ellipse((x - bead + 2, y - bead + 2, x + bead + 2, y + bead + 2), fill=shade(base, 0.6))
        draw.ellipse((x - bead, y - bead, x + bead, y + bead), fill=shade(base, 1.0))
    draw.ellipse((n * 0.12, n * 0.12, n * 0.88, n * 0.88), outline=shade(base, 0.7), width=ss * 2)

    mask = Image.new("L", (n, n), 0)
    md = ImageDraw.Draw(mask)
    ink = colours["ink"]
    if label == "star":
        md.polygon(star_points(n / 2, n * 0.52, n * 0.34, n * 0.14), fill=255)
    elif label == "shield":
        w, top, bottom = n * 0.28, n * 0.2, n * 0.82
        md.polygon([(n / 2 - w, top), (n / 2 + w, top), (n / 2 + w, n * 0.5),
                    (n / 2, bottom), (n / 2 - w, n * 0.5)], fill=255)
        inner = Image.new("L", (n, n), 0)
        ImageDraw.Draw(inner).polygon([(n / 2 - w * 0.6, top + n * 0.06), (n / 2 + w * 0.6, top + n * 0.06),
                                       (n / 2 + w * 0.6, n * 0.49), (n / 2, bottom - n * 0.1),
                                       (n / 2 - w * 0.6, n * 0.49)], fill=255)
        mask = ImageChops.subtract(mask, inner)
        mask = ImageChops.add(mask, text_mask((n, n), "W", BOLD, (n * 0.36, n * 0.3, n * 0.64, n * 0.52)))
    elif label == "seven":
        mask = seven_mask(n, (n * 0.32, n * 0.24, n * 0.68, n * 0.76))
    else:
        height = 0.36 if len(label) < 3 else 0.24
        mask = text_mask((n, n), label, BOLD, (n * 0.24, n * (0.5 - height / 2), n * 0.76, n * (0.5 + height / 2)))
    emboss(image, mask, ink, ss * 3)
    return image.resize((size, size), Image.LANCZOS)


# ---------------------------------------------------------------------------
# Reel strip

REEL_CELL = (288, 130)   # one drum face: 4.6 units wide, 2.07 high
REEL_PAPER = (250, 246, 232)


def seven_mask(n, box):
    """A slanted, heavy slot-machine seven filling box."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    mask = Image.new("L", (n, n) if isinstance(n, int) else n, 0)
    pts = [(0.02, 0.0), (1.0, 0.0), (1.0, 0.2), (0.62, 1.0), (0.24, 1.0), (0.62, 0.24), (0.02, 0.24)]
    ImageDraw.Draw(mask).polygon([(x0 + px * w, y0 + py * h) for px, py in pts], fill=255)
    return mask


def reel_symbol(index, cell, ss):
    w, h = cell[0] * ss, cell[1] * ss
    image = Image.new("RGB", (w, h), REEL_PAPER)
    draw = ImageDraw.Draw(image)
    # Paper shading: the strip curves away at its top and bottom edges.
    for i in range(h):
        t = abs(i - h / 2) / (h / 2)
        draw.line((0, i, w, i), fill=mix(REEL_PAPER, (200, 192, 170), t ** 3))
    cx, cy = w / 2, h / 2
    s = h * 0.38  # half the symbol's size
    ink = (24, 20, 20)

    def filled(mask_func, colour, edge, edge_width):
        mask = Image.new("L", (w, h), 0)
        mask_func(ImageDraw.Draw(mask))
        image.paste(edge, (0, 0), outline(mask, edge_width))
        image.paste(colour, (0, 0), mask)
        return mask

    if index in (0, 1):
        colour = (30, 30, 36) if index == 0 else (220, 24, 30)
        mask = seven_mask((w, h), (cx - s * 0.75, cy - s, cx + s * 0.75, cy + s))
        image.paste((250, 210, 60) if index == 0 else (255, 255, 255), (0, 0), outline(mask, 5 * ss))
        image.paste(ink, (0, 0), outline(mask, 2 * ss))
        image.paste(colour, (0, 0), mask)
        hi = ImageChops.subtract(mask, ImageChops.offset(mask, 3 * ss, 3 * ss))
        image.paste(shade(colour, 1.8) if index == 0 else (255, 120, 120), (0, 0), hi)
    elif index == 2:
        def bar(d):
            d.rounded_rectangle((cx - s * 1.45, cy - s * 0.62, cx + s * 1.45, cy + s * 0.62), radius=s * 0.18, fill=255)
        filled(bar, (20, 20, 24), (140, 140, 150), 3 * ss)
        draw.rounded_rectangle((cx - s * 1.3, cy - s * 0.5, cx + s * 1.3, cy + s * 0.5), radius=s * 0.12,
                               outline=(250, 210, 60), width=2 * ss)
        letters = text_mask((w, h), "BAR", BOLD, (cx - s * 1.15, cy - s * 0.36, cx + s * 1.15, cy + s * 0.36), spacing=6)
        image.paste((255, 255, 255), (0, 0), letters)
    elif index == 3:
        def bell(d):
            d.ellipse((cx - s * 0.55, cy - s * 0.95, cx + s * 0.55, cy + s * 0.2), fill=255)
            d.polygon([(cx - s * 0.55, cy - s * 0.35), (cx + s * 0.55, cy - s * 0.35),
                       (cx + s * 0.95, cy + s * 0.62), (cx - s * 0.95, cy + s * 0.62)], fill=255)
            d.ellipse((cx - s * 0.95, cy + s * 0.45, cx + s * 0.95, cy + s * 0.8), fill=255)
            d.ellipse((cx - s * 0.25, cy + s * 0.6, cx + s * 0.25, cy + s * 1.0), fill=255)
            d.rounded_rectangle((cx - s * 0.12, cy - s * 1.08, cx + s * 0.12, cy - s * 0.85), radius=s * 0.05, fill=255)
        filled(bell, (250, 196, 30), ink, 3 * ss)
        draw.ellipse((cx - s * 0.35, cy - s * 0.75, cx - s * 0.05, cy - s * 0.1), fill=(255, 240, 170))
        draw.line((cx - s * 0.8, cy + s * 0.55, cx + s * 0.8, cy + s * 0.55), fill=(190, 120, 10), width=3 * ss)
    elif index == 4:
        def plum(d):
            d.ellipse((cx - s * 0.85, cy - s * 0.7, cx + s * 0.85, cy + s * 0.95), fill=255)
        filled(plum, (120, 40, 150), ink, 3 * ss)
        draw.arc((cx - s * 0.3, cy - s * 0.65, cx + s * 0.5, cy + s * 0.9), 200, 300, fill=(80, 20, 100), width=3 * ss)
        draw.ellipse((cx - s * 0.55, cy - s * 0.45, cx - s * 0.2, cy - s * 0.05), fill=(200, 140, 230))
        draw.line((cx, cy - s * 0.65, cx + s * 0.2, cy - s * 1.0), fill=(90, 60, 20), width=4 * ss)
        draw.ellipse((cx + s * 0.1, cy - s * 1.05, cx + s * 0.75, cy - s * 0.75), fill=(60, 170, 60), outline=ink, width=2 * ss)
    elif index == 5:
        def melon(d):
            d.pieslice((cx - s * 1.3, cy - s * 1.85, cx + s * 1.3, cy + s * 0.75), 0, 180, fill=255)
        filled(melon, (40, 150, 50), ink, 3 * ss)
        draw.pieslice((cx - s * 1.12, cy - s * 1.67, cx + s * 1.12, cy + s * 0.57), 0, 180, fill=(245, 250, 220))
        draw.pieslice((cx - s * 1.0, cy - s * 1.55, cx + s * 1.0, cy + s * 0.45), 0, 180, fill=(235, 40, 50))
        for sx, sy in ((-0.55, -0.3), (-0.2, -0.05), (0.2, -0.05), (0.55, -0.3), (0.0, -0.35), (-0.35, -0.5), (0.35, -0.5)):
            x, y = cx + sx * s, cy + sy * s
            draw.ellipse((x - s * 0.06, y - s * 0.1, x + s * 0.06, y + s * 0.1), fill=(20, 20, 20))
        draw.line((cx - s * 1.3, cy - s * 0.6, cx + s * 1.3, cy - s * 0.6), fill=ink, width=3 * ss)
    elif index == 6:
        def orange(d):
            d.ellipse((cx - s * 0.9, cy - s * 0.8, cx + s * 0.9, cy + s * 0.98), fill=255)
        filled(orange, (250, 140, 20), ink, 3 * ss)
        for i in range(14):
            a = i * 2.4
            r = s * (0.2 + 0.5 * ((i * 7) % 11) / 11)
            x, y = cx + r * math.cos(a), cy + 0.1 * s + r * math.sin(a)
            draw.ellipse((x - s * 0.03, y - s * 0.03, x + s * 0.03, y + s * 0.03), fill=(220, 110, 10))
        draw.ellipse((cx - s * 0.55, cy - s * 0.55, cx - s * 0.15, cy - s * 0.15), fill=(255, 200, 120))
        draw.polygon([(cx, cy - s * 0.78), (cx + s * 0.7, cy - s * 1.05), (cx + s * 0.25, cy - s * 0.7)],
                     fill=(50, 160, 50), outline=ink)
    else:
        def lemon(d):
            d.ellipse((cx - s * 1.05, cy - s * 0.72, cx + s * 1.05, cy + s * 0.72), fill=255)
            d.polygon([(cx - s * 1.3, cy), (cx - s * 0.85, cy - s * 0.3), (cx - s * 0.85, cy + s * 0.3)], fill=255)
            d.polygon([(cx + s * 1.3, cy), (cx + s * 0.85, cy - s * 0.3), (cx + s * 0.85, cy + s * 0.3)], fill=255)
        filled(lemon, (250, 230, 40), ink, 3 * ss)
        draw.ellipse((cx - s * 0.6, cy - s * 0.5, cx - s * 0.1, cy - s * 0.2), fill=(255, 250, 190))
    # Drum edge lines between the faces.
    draw.line((0, 0, w, 0), fill=(120, 110, 100), width=2 * ss)
    draw.line((0, h - 1, w, h - 1), fill=(120, 110, 100), width=2 * ss)
    return image


def reel_strip():
    """Eight cells top to bottom in symbol order 0..7."""
    ss = 4
    cw, ch = REEL_CELL
    strip = Image.new("RGB", (cw, ch * 8), REEL_PAPER)
    for k in range(8):
        cell = reel_symbol(k, REEL_CELL, ss).resize(REEL_CELL, Image.LANCZOS)
        strip.paste(cell, (0, ch * k))
    return strip


# ---------------------------------------------------------------------------
# Cabinet panels

BRASS = (214, 168, 74)
BRASS_DARK = (140, 98, 36)
BURGUNDY = (92, 18, 30)
NAVY = (18, 30, 62)


def playfield(size=512):
    """The field's top, x from +12 (left of the picture) to -12, z from -12
    (top) to +12. A brass band marks the open edges."""
    ss = 2
    n = size * ss
    image = Image.new("RGB", (n, n), NAVY)
    draw = ImageDraw.Draw(image)
    for i in range(n):
        t = i / n
        draw.line((0, i, n, i), fill=mix((16, 26, 58), (30, 58, 104), t))
    # Diamond lattice, one diamond per 2 units.
    step = n / 12
    for k in range(-12, 25):
        draw.line((k * step, 0, k * step + n, n), fill=(46, 80, 132), width=ss)
        draw.line((k * step, 0, k * step - n, n), fill=(46, 80, 132), width=ss)
    for gx in range(12):
        for gy in range(12):
            x, y = (gx + 0.5) * step, (gy + 0.5) * step
            draw.ellipse((x - 3 * ss, y - 3 * ss, x + 3 * ss, y + 3 * ss), fill=(70, 110, 170))
    band = n * 0.4 / 24
    line = n * 0.1 / 24
    for inset, width, colour in ((0, band, BRASS), (band * 1.8, line, (200, 60, 60))):
        draw.rectangle((inset, inset, n - inset, n - inset), outline=colour, width=max(1, int(width)))
    draw.rectangle((0, 0, n, band * 0.35), fill=BRASS_DARK)
    return image.resize((size, size), Image.LANCZOS)


def pusher_top(size=(512, 512)):
    """The table's top, x +10..-10 across, z -10 (top) .. +10: chevrons
    pointing at the player."""
    w, h = size
    image = Image.new("RGB", size, (120, 20, 28))
    draw = ImageDraw.Draw(image)
    for i in range(h):
        draw.line((0, i, w, i), fill=mix((90, 12, 22), (150, 30, 38), i / h))
    rows = 6
    for r in range(rows):
        y = h * (r + 0.5) / rows
        for c in range(5):
            x = w * (c + 0.5) / 5
            a, b = w * 0.06, h * 0.05
            draw.line((x - a, y - b, x, y + b, x + a, y - b), fill=(230, 180, 80), width=6, joint="curve")
    draw.rectangle((0, h - 20, w, h), fill=BRASS)
    draw.rectangle((0, 0, 10, h), fill=BRASS_DARK)
    draw.rectangle((w - 10, 0, w, h), fill=BRASS_DARK)
    return image


def pusher_front(size=(640, 128)):
    """The table's front edge, 20 by 4 units: a brass plate set with a row
    of red jewels."""
    ss = 2
    w, h = size[0] * ss, size[1] * ss
    image = Image.new("RGB", (w, h), BRASS)
    draw = ImageDraw.Draw(image)
    for i in range(h):
        draw.line((0, i, w, i), fill=mix((246, 214, 130), (150, 104, 38), i / h))
    draw.rectangle((0, 0, w - 1, h - 1), outline=BRASS_DARK, width=4 * ss)
    draw.rectangle((0, h * 0.3, w, h * 0.7), fill=(70, 14, 22))
    jewels = 12
    for i in range(jewels):
        x, y, r = w * (i + 0.5) / jewels, h / 2, h * 0.16
        draw.ellipse((x - r * 1.3, y - r * 1.3, x + r * 1.3, y + r * 1.3), fill=BRASS_DARK)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(220, 30, 40))
        draw.ellipse((x - r * 0.6, y - r * 0.7, x - r * 0.1, y - r * 0.2), fill=(255, 170, 170))
    return image.resize(size, Image.LANCZOS)


def back_wall_front(size=512, window=(-8.75, 11.75, 8.75, 19.5)):
    """The board behind the nails, x +10 (left) .. -10, y 24 (top) .. 4,
    with a brass frame round the reel window (wx0, wy0, wx1, wy1)."""
    ss = 2
    n = size * ss

    def px(x, y):
        return ((10 - x) / 20 * n, (24 - y) / 20 * n)

    image = Image.new("RGB", (n, n), BURGUNDY)
    draw = ImageDraw.Draw(image)
    for i in range(n):
        draw.line((0, i, n, i), fill=mix((70, 12, 24), (112, 24, 36), abs(i / n - 0.5) * 2))
    # Fine vertical pinstripes.
    for k in range(0, n, 16 * ss):
        draw.line((k, 0, k, n), fill=(82, 16, 28), width=ss)
    wx0, wy0, wx1, wy1 = window
    left, top = px(wx1 + 0.45, wy1 + 0.45)
    right, bottom = px(wx0 - 0.45, wy0 - 0.45)
    draw.rounded_rectangle((left, top, right, bottom), radius=10 * ss, fill=BRASS, outline=BRASS_DARK, width=3 * ss)
    # Rivets along the frame.
    for i in range(13):
        x = left + (right - left) * (i + 0.5) / 13
        for y in (top + 6 * ss, bottom - 6 * ss):
            draw.ellipse((x - 3 * ss, y - 3 * ss, x + 3 * ss, y + 3 * ss), fill=(250, 224, 150), outline=BRASS_DARK)
    # The spin gate's plate, between the two lowest middle nails.
    gl, gt = px(1.0, 9.8)
    gr, gb = px(-1.0, 8.45)
    draw.rounded_rectangle((gl, gt, gr, gb), radius=4 * ss, fill=(250, 210, 60), outline=(60, 20, 10), width=2 * ss)
    image.paste((120, 20, 20), (0, 0), text_mask((n, n), "SPIN", BOLD, (gl + 5 * ss, gt + 5 * ss, gr - 5 * ss, gb - 5 * ss)))
    draw.polygon([px(0, 8.05), px(0.35, 8.4), px(-0.35, 8.4)], fill=(250, 210, 60))
    # Name plate low on the board, just above the pusher.
    ll, lt = px(7.5, 7.6)
    lr, lb = px(-7.5, 4.6)
    name = text_mask((n, n), "BRASSHOLD", BOLD, (ll, lt, lr, lb), spacing=12)
    image.paste((40, 8, 12), (0, 0), outline(name, 3 * ss))
    emboss(image, name, BRASS, 2 * ss, light=1.2, dark=0.5)
    for x in (9.0, 4.5, -4.5, -9.0):
        cx, cy = px(x, 22.5)
        draw.ellipse((cx - 8 * ss, cy - 8 * ss, cx + 8 * ss, cy + 8 * ss), fill=BRASS, outline=BRASS_DARK, width=2 * ss)
    return image.resize((size, size), Image.LANCZOS)


def side_panel(size=(256, 320)):
    """A side wall's broad faces, 20 (z) by 24 (y): the same picture serves
    both walls, so it carries no lettering."""
    w, h = size
    ss = 2
    W, H = w * ss, h * ss
    image = Image.new("RGB", (W, H), BURGUNDY)
    draw = ImageDraw.Draw(image)
    for i in range(H):
        draw.line((0, i, W, i), fill=mix((110, 26, 38), (60, 10, 20), i / H))
    draw.rectangle((0, 0, W - 1, H - 1), outline=BRASS, width=8 * ss)
    draw.rectangle((14 * ss, 14 * ss, W - 14 * ss, H - 14 * ss), outline=BRASS_DARK, width=2 * ss)
    for k in range(1, 6):
        y = H * k / 6
        draw.line((20 * ss, y, W - 20 * ss, y), fill=(130, 40, 48), width=ss)
    return image.resize(size, Image.LANCZOS)


def guard_stripes(size=(384, 128)):
    """The help wall's broad faces: bright diagonal guard stripes."""
    w, h = size
    ss = 2
    W, H = w * ss, h * ss
    image = Image.new("RGB", (W, H), (30, 150, 70))
    draw = ImageDraw.Draw(image)
    step = H * 0.9
    k = -H
    while k < W + H:
        draw.polygon([(k, H), (k + step / 2, H), (k + step / 2 + H, 0), (k + H, 0)], fill=(236, 250, 120))
        k += step
    draw.rectangle((0, 0, W, H * 0.12), fill=(200, 204, 214))
    draw.rectangle((0, H * 0.88, W, H), fill=(20, 90, 40))
    return image.resize(size, Image.LANCZOS)
