#!/usr/bin/python3
"""A rough software picture of the models, for checking them by eye before
the game's renderer can draw them: the cabinet seen from the game's camera
with coins of every kind, and each model on its own.

Faces whose back is turned to the camera but still win the depth test are
painted magenta: on a closed model that means a face wound the wrong way.

Usage: preview_models.py ASSET_DIR OUT_DIR
"""

import math
import os
import re
import sys

from PIL import Image, ImageDraw

# ---------------------------------------------------------------------------
# Reading our own model files (the subset the tools write).


def read_mqo(path):
    base = os.path.dirname(path)
    text = open(path, "rb").read().decode("ascii")
    materials = []
    objects = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        if line.startswith("Material "):
            count = int(line.split()[1])
            for j in range(count):
                m = lines[i + 1 + j]
                col = [float(v) for v in re.search(r"col\(([^)]*)\)", m).group(1).split()]
                emi = float(re.search(r"emi\(([^)]*)\)", m).group(1))
                dif = float(re.search(r"dif\(([^)]*)\)", m).group(1))
                amb = float(re.search(r"amb\(([^)]*)\)", m).group(1))
                tex = re.search(r'tex\("([^"]*)"\)', m)
                image = Image.open(os.path.join(base, tex.group(1))).convert("RGB") if tex else None
                materials.append({"col": col, "emi": emi, "dif": dif, "amb": amb, "tex": image})
            i += count + 1
        elif line.startswith("vertex "):
            count = int(line.split()[1])
            verts = [tuple(float(v) for v in lines[i + 1 + j].split()) for j in range(count)]
            objects.append({"verts": verts, "faces": []})
            i += count + 1
        elif line.startswith("face "):
            count = int(line.split()[1])
            for j in range(count):
                f = lines[i + 1 + j]
                idx = [int(v) for v in re.search(r"V\(([^)]*)\)", f).group(1).split()]
                mat = int(re.search(r"M\(([^)]*)\)", f).group(1))
                uvm = re.search(r"UV\(([^)]*)\)", f)
                uv = None
                if uvm:
                    vals = [float(v) for v in uvm.group(1).split()]
                    uv = list(zip(vals[0::2], vals[1::2]))
                objects[-1]["faces"].append((idx, mat, uv))
            i += count + 1
        else:
            i += 1
    triangles = []
    for obj in objects:
        for idx, mat, uv in obj["faces"]:
            # Clockwise in the file: turn each polygon round, then fan.
            idx = list(reversed(idx))
            uv = list(reversed(uv)) if uv else None
            for k in range(1, len(idx) - 1):
                corners = [obj["verts"][idx[0]], obj["verts"][idx[k]], obj["verts"][idx[k + 1]]]
                uvs = [uv[0], uv[k], uv[k + 1]] if uv else None
                triangles.append((corners, mat, uvs))
    return materials, triangles


# ---------------------------------------------------------------------------
# Maths


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    length = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / length, a[1] / length, a[2] / length)


def rows_apply(p, rows, offset):
    """p * M for a row-vector 3x3 matrix, then a translation."""
    return tuple(p[0] * rows[0][j] + p[1] * rows[1][j] + p[2] * rows[2][j] + offset[j] for j in range(3))


def rotate_x(a):
    c, s = math.cos(a), math.sin(a)
    return ((1, 0, 0), (0, c, s), (0, -s, c))


def rotate_y(a):
    c, s = math.cos(a), math.sin(a)
    return ((c, 0, -s), (0, 1, 0), (s, 0, c))


def multiply(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


class Camera:
    """Left-handed look-at camera: view +X right, +Y up, +Z into the screen."""

    def __init__(self, eye, target, fov, size):
        self.eye = eye
        self.z = norm(sub(target, eye))
        self.x = norm(cross((0, 1, 0), self.z))
        self.y = cross(self.z, self.x)
        self.w, self.h = size
        self.f = 1 / math.tan(fov / 2)
        self.aspect = self.w / self.h

    def project(self, p):
        d = sub(p, self.eye)
        vx, vy, vz = dot(d, self.x), dot(d, self.y), dot(d, self.z)
        if vz < 0.1:
            return None
        sx = (1 + vx * self.f / self.aspect / vz) * self.w / 2
        sy = (1 - vy * self.f / vz) * self.h / 2
        return (sx, sy, vz)


LIGHT = (0.0, 20.0, 12.0)


def render(camera, items, background=(26, 20, 40)):
    """items: (materials, triangles, rows, offset). Opaque first, then the
    translucent ones without writing depth."""
    w, h = camera.w, camera.h
    image = Image.new("RGB", (w, h), background)
    pixels = image.load()
    depth = [[1e30] * w for _ in range(h)]
    work = []
    for materials, triangles, rows, offset in items:
        for corners, mat, uvs in triangles:
            world = [rows_apply(c, rows, offset) for c in corners]
            work.append((world, materials[mat], uvs))
    opaque = [t for t in work if t[1]["col"][3] >= 0.999]
    clear = [t for t in work if t[1]["col"][3] < 0.999]
    clear.sort(key=lambda t: -dot(sub(t[0][0], camera.eye), camera.z))
    for world, material, uvs in opaque + clear:
        draw_triangle(camera, pixels, depth, world, material, uvs, material["col"][3] < 0.999)
    return image


def draw_triangle(camera, pixels, depth, world, material, uvs, blend):
    projected = [camera.project(p) for p in world]
    if any(p is None for p in projected):
        return
    normal = norm(cross(sub(world[1], world[0]), sub(world[2], world[0])))
    centre = tuple(sum(p[k] for p in world) / 3 for k in range(3))
    facing = dot(normal, sub(camera.eye, centre)) > 0
    col = material["col"]
    to_light = norm(sub(LIGHT, centre))
    lambert = max(0.0, dot(normal, to_light))
    light = min(1.4, material["amb"] * 0.35 + material["dif"] * lambert + material["emi"])
    (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = projected
    area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
    if abs(area) < 1e-9:
        return
    tex = material["tex"]
    if tex is not None:
        tw, th = tex.size
        tpix = tex.load()
    minx, maxx = max(0, int(min(x0, x1, x2))), min(camera.w - 1, int(max(x0, x1, x2)) + 1)
    miny, maxy = max(0, int(min(y0, y1, y2))), min(camera.h - 1, int(max(y0, y1, y2)) + 1)
    iz = (1 / z0, 1 / z1, 1 / z2)
    for py in range(miny, maxy + 1):
        cy = py + 0.5
        row = depth[py]
        for px in range(minx, maxx + 1):
            cx = px + 0.5
            b0 = ((x1 - cx) * (y2 - cy) - (x2 - cx) * (y1 - cy)) / area
            b1 = ((x2 - cx) * (y0 - cy) - (x0 - cx) * (y2 - cy)) / area
            b2 = 1 - b0 - b1
            if b0 < 0 or b1 < 0 or b2 < 0:
                continue
            inv = b0 * iz[0] + b1 * iz[1] + b2 * iz[2]
            z = 1 / inv
            if z >= row[px]:
                continue
            if not facing:
                colour = (255, 0, 255)
            else:
                r, g, b = col[0], col[1], col[2]
                if tex is not None and uvs:
                    u = (b0 * uvs[0][0] * iz[0] + b1 * uvs[1][0] * iz[1] + b2 * uvs[2][0] * iz[2]) * z
                    v = (b0 * uvs[0][1] * iz[0] + b1 * uvs[1][1] * iz[1] + b2 * uvs[2][1] * iz[2]) * z
                    t = tpix[min(tw - 1, max(0, int(u * tw))), min(th - 1, max(0, int(v * th)))]
                    r, g, b = r * t[0] / 255, g * t[1] / 255, b * t[2] / 255
                colour = (int(min(1, r * light) * 255), int(min(1, g * light) * 255), int(min(1, b * light) * 255))
            if blend:
                a = col[3]
                old = pixels[px, py]
                colour = tuple(int(old[k] * (1 - a) + colour[k] * a) for k in range(3))
            else:
                row[px] = z
            pixels[px, py] = colour


# ---------------------------------------------------------------------------

NAILS = [(-9.75, 20), (-4, 20), (0, 20), (4, 20), (9.75, 20), (-7, 17), (-2, 17), (2, 17), (7, 17),
         (-9.75, 11), (-3, 11), (3, 11), (9.75, 11), (0, 10.25), (-6, 8), (-1.3, 8), (1.3, 8), (6, 8)]
LAMPS = [(-11, 14.5, -2), (-11, 20.5, -6), (11, 14.5, -2), (11, 20.5, -6)]
COIN_NAMES = ["silver_normal", "silver_atsu", "silver_naga", "silver_long", "gold_normal", "gold_atsu",
              "gold_naga", "gold_long", "gold_verylong", "gold_deka", "gold_dodeka", "bronze", "pink", "green"]


def scene(assets, lit, pusher_z=-11.0, wall_height=-3.0, reels=(0, 1, 2)):
    def model(name):
        return read_mqo(os.path.join(assets, "model", name))

    items = []
    place = lambda m, offset, rows=IDENTITY: items.append((m[0], m[1], rows, offset))
    place(model("floor.mqo"), (0, -10, 0))
    side = model("sidewall.mqo")
    place(side, (-11, 12, -10))
    place(side, (11, 12, -10))
    place(model("backwall.mqo"), (0, 14, -12))
    nail = model("nail.mqo")
    for x, y in NAILS:
        place(nail, (x, y, -9))
    place(model("start.mqo"), (0, 8, -7.5))
    lamp = model("lightON.mqo" if lit else "lightOFF.mqo")
    for p in LAMPS:
        place(lamp, p)
    place(model("pusher.mqo"), (0, 2, pusher_z))
    # Coins of every kind lying on the field, a few standing on their rims.
    flat = rotate_x(math.pi / 2)
    for k, name in enumerate(COIN_NAMES):
        coin = model("coin/" + name + ".mqo")
        x = 9 - (k % 7) * 3
        z = 3 + (k // 7) * 5
        radius = {"gold_dodeka": 3, "gold_deka": 2, "bronze": 2, "pink": 2, "green": 2}.get(name, 1)
        half = {"silver_atsu": 0.4, "gold_atsu": 0.4, "silver_naga": 0.8, "gold_naga": 0.8, "silver_long": 1.6,
                "gold_long": 1.6, "gold_verylong": 3.2, "gold_dodeka": 0.6}.get(name, 0.4 if radius == 2 else 0.2)
        if name in ("silver_long", "gold_long", "gold_verylong"):
            place(coin, (x, radius, z), multiply(rotate_y(0.5), IDENTITY))
        else:
            place(coin, (x, half, z), multiply(flat, rotate_y(0.3 * k)))
    coin = model("coin/silver_normal.mqo")
    for i, (x, y) in enumerate([(-5, 15), (3.2, 9.5), (6, 19)]):
        place(coin, (x, y, -9), rotate_y(0.2 * i))
    slot = model("slot.mqo")
    for i, x in enumerate((6, 0, -6)):
        place(slot, (x, 14, -18), rotate_x(reels[i] * math.pi / 4))
    wall = model("helpwall.mqo")
    place(wall, (-13, wall_height, 0))
    place(wall, (13, wall_height, 0))
    return items


def main():
    assets, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    size = (1024, 768)
    game_camera = Camera((0, 22.5, 30.5), (0, 4, -8), 0.9162979, size)
    render(game_camera, scene(assets, lit=False, wall_height=-10)).save(os.path.join(out, "cabinet.png"))
    render(game_camera, scene(assets, lit=True, pusher_z=-13.5, wall_height=0, reels=(3, 4, 5))).save(
        os.path.join(out, "cabinet_lit.png"))
    # Each model alone, seen from the front and above.
    names = ["coin/" + n + ".mqo" for n in COIN_NAMES] + [
        "slot.mqo", "nail.mqo", "lightON.mqo", "lightOFF.mqo", "pusher.mqo", "helpwall.mqo",
        "floor.mqo", "sidewall.mqo", "backwall.mqo", "start.mqo"]
    tile = (192, 160)
    sheet = Image.new("RGB", (tile[0] * 6, tile[1] * ((len(names) + 5) // 6)), (0, 0, 0))
    for i, name in enumerate(names):
        materials, triangles = read_mqo(os.path.join(assets, "model", name))
        pts = [c for t in triangles for c in t[0]]
        lo = [min(p[k] for p in pts) for k in range(3)]
        hi = [max(p[k] for p in pts) for k in range(3)]
        centre = tuple((lo[k] + hi[k]) / 2 for k in range(3))
        radius = max(hi[k] - lo[k] for k in range(3)) * 0.9 + 0.5
        eye = (centre[0] - radius * 0.9, centre[1] + radius * 0.8, centre[2] + radius * 1.6)
        cam = Camera(eye, centre, 0.9, tile)
        picture = render(cam, [(materials, triangles, IDENTITY, (0, 0, 0))], background=(40, 40, 48))
        ImageDraw.Draw(picture).text((4, 4), name, fill=(255, 255, 255))
        sheet.paste(picture, ((i % 6) * tile[0], (i // 6) * tile[1]))
    sheet.save(os.path.join(out, "models.png"))


if __name__ == "__main__":
    main()
