#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds every model the game loads (and the pictures painted on them)
under OUT/model/.

Each model is built round the point where the game places it, in world
units: the cabinet parts about their bodies' centres (the start board about
(0, 8, -7.5), where it is drawn), the pusher and the help wall about their
bodies' centres, the coins about their centres with their axis along Z, the
reel drum about its centre with its axis along X, the lamps about their
positions on the side walls.

The world shows +X on the player's left: pictures meant to read left to
right for the player run towards -X on faces that look towards +Z.

Usage: make_models.py OUT
"""

import math
import os
import sys

import textures
from mqo_writer import Material, Mesh, box, lathe, write_mqo

BRASS = (0.84, 0.66, 0.29)
DARK_WOOD = (0.22, 0.05, 0.08)
CHROME = (0.78, 0.8, 0.84)

# name, metal, radius, half thickness, face emblem
COINS = [
    ("silver_normal", "silver", 1.0, 0.2, "1"),
    ("silver_atsu", "silver", 1.0, 0.4, "3"),
    ("silver_naga", "silver", 1.0, 0.8, "7"),
    ("silver_long", "silver", 1.0, 1.6, "15"),
    ("gold_normal", "gold", 1.0, 0.2, "5"),
    ("gold_atsu", "gold", 1.0, 0.4, "15"),
    ("gold_naga", "gold", 1.0, 0.8, "35"),
    ("gold_long", "gold", 1.0, 1.6, "75"),
    ("gold_verylong", "gold", 1.0, 3.2, "150"),
    ("gold_deka", "gold", 2.0, 0.4, "150"),
    ("gold_dodeka", "gold", 3.0, 0.6, "600"),
    ("bronze", "bronze", 2.0, 0.4, "seven"),
    ("pink", "pink", 2.0, 0.4, "star"),
    ("green", "green", 2.0, 0.4, "shield"),
]

METAL_COLOURS = {
    "silver": ((0.8, 0.82, 0.87), 0.9, 40.0),
    "gold": ((0.98, 0.74, 0.22), 0.9, 40.0),
    "bronze": ((0.7, 0.38, 0.18), 0.7, 30.0),
    "pink": ((1.0, 0.42, 0.7), 0.6, 30.0),
    "green": ((0.22, 0.8, 0.36), 0.6, 30.0),
}

# Sides round a coin: a field holds hundreds of the small ones, each some
# thirty pixels across, where sixteen sides already read as round.
def coin_segments(radius):
    return 16 if radius <= 1.0 else 24


REEL_APOTHEM = 2.5
REEL_HALF_WIDTH = 2.3
REEL_FLANGE = (2.8, 2.5)  # radius, outer x of the end discs

# The reel window through the back wall, in world units (x0, y0, x1, y1):
# the reels behind it are seen through it from the game's camera.
REEL_WINDOW = (-8.75, 11.75, 8.75, 19.5)


def coin(out, name, metal, radius, half, emblem):
    colour, specular, power = METAL_COLOURS[metal]
    picture = "%s_%s.png" % (metal, emblem)
    textures.save_png(textures.coin_face(metal, emblem), os.path.join(out, "coin", picture))
    materials = [
        Material("rim", colour, dif=0.85, amb=0.45, spc=specular, power=power),
        Material("face", (1, 1, 1), dif=0.9, amb=0.5, spc=specular * 0.7, power=power, tex=picture),
    ]
    inner = radius * 0.84
    recess = min(0.06, half * 0.25)
    mesh = Mesh("coin", smooth=True)

    def face_uv(p, sign):
        # Each face shows its picture unmirrored from its own side. The +Z
        # face stands upright when the coin stands on its rim facing the
        # player; the -Z face is turned half round, so that it stands
        # upright for the player when the coin lies flat as the starting
        # field lays it (a quarter turn about X: -Z up, +Y towards the player).
        return (0.5 - p[0] / (2 * inner), 0.5 - sign * p[1] / (2 * inner))

    # The rim rises from the sunken face to the edge in one slope rather than
    # a step and a flat ring: the same look from the game's camera with a
    # third fewer triangles, which a field of a thousand coins feels.
    profile = [
        (0, half - recess, 1), (inner, half - recess, 0), (radius, half, 0),
        (radius, -half, 0), (inner, -half + recess, 1), (0, -half + recess, 1),
    ]
    lathe(mesh, profile, coin_segments(radius), axis="z", cap_uv=face_uv)
    write_mqo(os.path.join(out, "coin", name + ".mqo"), materials, [mesh])
    return mesh.triangle_count()


def slot(out):
    """The reel drum: eight faces round the X axis, symbol k facing
    (0, sin k*45, cos k*45) with its top towards (0, cos k*45, -sin k*45),
    so that turning the drum by k*45 about x shows symbol k to the player."""
    textures.save_png(textures.reel_strip(), os.path.join(out, "reel.png"))
    materials = [
        Material("symbols", (1, 1, 1), dif=0.9, amb=0.7, spc=0.2, power=10, tex="reel.png"),
        Material("flange", (0.16, 0.16, 0.19), dif=0.8, amb=0.5, spc=0.8, power=30),
    ]
    step = math.pi / 4
    corner = REEL_APOTHEM / math.cos(step / 2)
    cell_w, cell_h = textures.REEL_CELL
    strip_h = cell_h * 8
    drum = Mesh("drum")
    x0, x1 = REEL_HALF_WIDTH, -REEL_HALF_WIDTH

    def rim(x, phi):
        return (x, corner * math.sin(phi), corner * math.cos(phi))

    for k in range(8):
        phi = k * step
        low, high = phi - step / 2, phi + step / 2
        v_top = (k * cell_h + 0.5) / strip_h
        v_bottom = ((k + 1) * cell_h - 0.5) / strip_h
        corners = [rim(x0, high), rim(x1, high), rim(x1, low), rim(x0, low)]
        uvs = [(0, v_top), (1, v_top), (1, v_bottom), (0, v_bottom)]
        drum.face(corners, 0, (0, math.sin(phi), math.cos(phi)), uvs)
    for x, sign in ((x0, 1), (x1, -1)):
        drum.face([rim(x, (k + 0.5) * step) for k in range(8)], 1, (sign, 0, 0))
    flanges = Mesh("flanges", smooth=True)
    r, outer = REEL_FLANGE
    for sign in (1, -1):
        a, b = sign * outer, sign * REEL_HALF_WIDTH
        top, bottom = max(a, b), min(a, b)
        lathe(flanges, [(0, top, 1), (r, top, 1), (r, bottom, 1), (0, bottom, 1)], 24, axis="x")
    write_mqo(os.path.join(out, "slot.mqo"), materials, [drum, flanges])


def floor(out):
    """The field block (centre (0, -10, 0)): its top is the playfield at
    y = 0, its open front and side edges carry a brass band."""
    textures.save_png(textures.playfield(), os.path.join(out, "playfield.png"))
    materials = [
        Material("playfield", (1, 1, 1), dif=0.9, amb=0.7, spc=0.3, power=20, tex="playfield.png"),
        Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.8, power=30),
        Material("cabinet", DARK_WOOD, dif=0.8, amb=0.5, spc=0.2, power=10),
    ]
    mesh = Mesh("floor")
    top, bottom, band = 10, -10, 9.4

    def uv(side, p):
        return ((12 - p[0]) / 24, (p[2] + 12) / 24) if side == "+y" else None

    box(mesh, (-12, bottom, -12), (12, top, 12), {"+y": 0, "-y": 2, "+x": None, "-x": None, "+z": None, "-z": None}, uv)
    # Four sides, each a brass band over the dark body, sharing their edges.
    corners = [(12, -12), (12, 12), (-12, 12), (-12, -12)]
    for (xa, za), (xb, zb) in zip(corners, corners[1:] + corners[:1]):
        if xa == xb:
            normal = (1 if xa > 0 else -1, 0, 0)
        else:
            normal = (0, 0, 1 if za > 0 else -1)
        for y0, y1, material in ((band, top, 1), (bottom, band, 2)):
            mesh.face([(xa, y0, za), (xb, y0, zb), (xb, y1, zb), (xa, y1, za)], material, normal)
    write_mqo(os.path.join(out, "floor.mqo"), materials, [mesh])


def side_wall(out):
    textures.save_png(textures.side_panel(), os.path.join(out, "sidepanel.png"))
    materials = [
        Material("panel", (1, 1, 1), dif=0.85, amb=0.6, spc=0.3, power=20, tex="sidepanel.png"),
        Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.8, power=30),
        Material("cabinet", DARK_WOOD, dif=0.8, amb=0.5, spc=0.2, power=10),
    ]
    mesh = Mesh("sidewall")

    def uv(side, p):
        return ((p[2] + 10) / 20, (12 - p[1]) / 24) if side in ("+x", "-x") else None

    box(mesh, (-1, -12, -10), (1, 12, 10), {"+x": 0, "-x": 0, "+y": 1, "+z": 1, "-y": 2, "-z": 2}, uv)
    write_mqo(os.path.join(out, "sidewall.mqo"), materials, [mesh])


def back_wall(out):
    """The board behind the nails, with a window cut through it where the
    reels stand behind (centre (0, 14, -12))."""
    textures.save_png(textures.back_wall_front(window=REEL_WINDOW), os.path.join(out, "backwall.png"))
    materials = [
        Material("board", (1, 1, 1), dif=0.85, amb=0.6, spc=0.2, power=15, tex="backwall.png"),
        Material("cabinet", DARK_WOOD, dif=0.8, amb=0.5, spc=0.2, power=10),
        Material("recess", (0.1, 0.08, 0.09), dif=0.8, amb=0.5, spc=0.6, power=30),
        Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.8, power=30),
    ]
    cy, cz = 14, -12
    wx0, wy0, wx1, wy1 = REEL_WINDOW
    xs = [-10, wx0, wx1, 10]
    ys = [4, wy0, wy1, 24]
    z0, z1 = cz - 2, cz + 2
    mesh = Mesh("backwall")

    def local(x, y, z):
        return (x, y - cy, z - cz)

    def front_uv(p):
        return ((10 - p[0]) / 20, (10 - p[1]) / 20)

    for i in range(3):
        for j in range(3):
            if i == 1 and j == 1:
                continue
            xa, xb, ya, yb = xs[i], xs[i + 1], ys[j], ys[j + 1]
            front = [local(xa, ya, z1), local(xb, ya, z1), local(xb, yb, z1), local(xa, yb, z1)]
            mesh.face(front, 0, (0, 0, 1), [front_uv(p) for p in front])
            back = [local(xa, ya, z0), local(xb, ya, z0), local(xb, yb, z0), local(xa, yb, z0)]
            mesh.face(back, 1, (0, 0, -1))
    # Outer sides, split where the window's edges meet them.
    for j in range(3):
        for x, sign in ((-10, -1), (10, 1)):
            ya, yb = ys[j], ys[j + 1]
            mesh.face([local(x, ya, z0), local(x, yb, z0), local(x, yb, z1), local(x, ya, z1)], 1, (sign, 0, 0))
    for i in range(3):
        for y, sign, material in ((4, -1, 1), (24, 1, 3)):
            xa, xb = xs[i], xs[i + 1]
            mesh.face([local(xa, y, z0), local(xb, y, z0), local(xb, y, z1), local(xa, y, z1)], material, (0, sign, 0))
    # The window's four inner walls face into the opening.
    for y, sign in ((wy0, 1), (wy1, -1)):
        mesh.face([local(wx0, y, z0), local(wx1, y, z0), local(wx1, y, z1), local(wx0, y, z1)], 2, (0, sign, 0))
    for x, sign in ((wx0, 1), (wx1, -1)):
        mesh.face([local(x, wy0, z0), local(x, wy1, z0), local(x, wy1, z1), local(x, wy0, z1)], 2, (sign, 0, 0))
    write_mqo(os.path.join(out, "backwall.mqo"), materials, [mesh])


def start_board(out):
    """The glass in front of the nails, in a brass frame. Drawn at
    (0, 8, -7.5): x -10..10, y 0..16, z 0..1 here is the body's box."""
    materials = [
        Material("glass", (0.86, 0.94, 1.0, 0.12), dif=0.6, amb=0.4, spc=1.0, power=60),
        Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.8, power=30),
    ]
    glass = Mesh("glass")
    box(glass, (-9.7, 0.3, 0.45), (9.7, 15.7, 0.55), 0)
    frame = Mesh("frame")
    box(frame, (-10, 0, 0), (10, 0.4, 1), 1)
    box(frame, (-10, 15.6, 0), (10, 16, 1), 1)
    box(frame, (-10, 0.4, 0), (-9.6, 15.6, 1), 1)
    box(frame, (9.6, 0.4, 0), (10, 15.6, 1), 1)
    write_mqo(os.path.join(out, "start.mqo"), materials, [frame, glass])


def nail(out):
    materials = [Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.9, power=40)]
    mesh = Mesh("nail", smooth=True)
    profile = [(0, 1.5, 0), (0.18, 1.5, 0), (0.25, 1.43, 0), (0.25, -1.5, 0), (0, -1.5, 0)]
    lathe(mesh, profile, 12, axis="z")
    write_mqo(os.path.join(out, "nail.mqo"), materials, [mesh])


def pusher(out):
    textures.save_png(textures.pusher_top(), os.path.join(out, "pushertop.png"))
    textures.save_png(textures.pusher_front(), os.path.join(out, "pusherfront.png"))
    materials = [
        Material("top", (1, 1, 1), dif=0.85, amb=0.6, spc=0.4, power=20, tex="pushertop.png"),
        Material("front", (1, 1, 1), dif=0.85, amb=0.6, spc=0.8, power=30, tex="pusherfront.png"),
        Material("brass", BRASS, dif=0.85, amb=0.5, spc=0.8, power=30),
        Material("cabinet", DARK_WOOD, dif=0.8, amb=0.5, spc=0.2, power=10),
    ]
    mesh = Mesh("pusher")

    def uv(side, p):
        if side == "+y":
            return ((10 - p[0]) / 20, (p[2] + 10) / 20)
        if side == "+z":
            return ((10 - p[0]) / 20, (2 - p[1]) / 4)
        return None

    box(mesh, (-10, -2, -10), (10, 2, 10), {"+y": 0, "+z": 1, "+x": 2, "-x": 2, "-y": 3, "-z": 3}, uv)
    write_mqo(os.path.join(out, "pusher.mqo"), materials, [mesh])


def help_wall(out):
    textures.save_png(textures.guard_stripes(), os.path.join(out, "guard.png"))
    materials = [
        Material("stripes", (1, 1, 1), dif=0.85, amb=0.65, spc=0.4, power=20, tex="guard.png"),
        Material("rail", CHROME, dif=0.85, amb=0.5, spc=0.9, power=40),
        Material("end", (0.12, 0.6, 0.28), dif=0.85, amb=0.5, spc=0.3, power=20),
    ]
    mesh = Mesh("helpwall")

    def uv(side, p):
        return ((p[2] + 12) / 24, (4 - p[1]) / 8) if side in ("+x", "-x") else None

    box(mesh, (-1, -4, -12), (1, 4, 12), {"+x": 0, "-x": 0, "+y": 1, "-y": 2, "+z": 2, "-z": 2}, uv)
    write_mqo(os.path.join(out, "helpwall.mqo"), materials, [mesh])


def lamp(out, name, lens):
    """A bulb set through the side wall (x +-1 from its centre), so the same
    model shows on the inside of either wall."""
    materials = [lens, Material("bezel", BRASS, dif=0.85, amb=0.5, spc=0.9, power=40)]
    bulb = Mesh("bulb", smooth=True, facet=60)
    profile = [(0, 1.6, 0), (0.42, 1.54, 0), (0.68, 1.4, 0), (0.8, 1.2, 0),
               (0.8, -1.2, 0), (0.68, -1.4, 0), (0.42, -1.54, 0), (0, -1.6, 0)]
    lathe(bulb, profile, 16, axis="x")
    bezel = Mesh("bezel", smooth=True)
    for sign in (1, -1):
        a, b = sign * 1.15, sign * 1.0
        top, bottom = max(a, b), min(a, b)
        ring = [(0.8, top, 1), (1.1, top, 1), (1.1, bottom, 1), (0.8, bottom, 1), (0.8, top, 1)]
        lathe(bezel, ring, 16, axis="x")
    write_mqo(os.path.join(out, name + ".mqo"), materials, [bulb, bezel])


def main():
    out = os.path.join(sys.argv[1], "model")
    os.makedirs(os.path.join(out, "coin"), exist_ok=True)
    for row in COINS:
        triangles = coin(out, *row)
        assert triangles <= 300, (row[0], triangles)
    slot(out)
    floor(out)
    side_wall(out)
    back_wall(out)
    start_board(out)
    nail(out)
    pusher(out)
    help_wall(out)
    lamp(out, "lightON", Material("lit", (1.0, 0.84, 0.36), dif=0.8, amb=0.8, emi=1.0, spc=0.5, power=20))
    lamp(out, "lightOFF", Material("unlit", (0.42, 0.24, 0.12), dif=0.7, amb=0.4, spc=0.8, power=40))


if __name__ == "__main__":
    main()
