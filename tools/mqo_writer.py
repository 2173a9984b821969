# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes Metasequoia text models (.mqo) the way the game's loader reads them.

Coordinates are world units in the game's world frame, unchanged. Every face
is given with the direction it faces (its outward normal); the writer lists
its corners clockwise seen from that side, as Metasequoia does, so that
cross(v1 - v0, v2 - v0) points into the solid. The loader turns them round.
"""

import math


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def newell_normal(points):
    n = [0.0, 0.0, 0.0]
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        n[0] += (p[1] - q[1]) * (p[2] + q[2])
        n[1] += (p[2] - q[2]) * (p[0] + q[0])
        n[2] += (p[0] - q[0]) * (p[1] + q[1])
    return tuple(n)


def number(v):
    """Short, stable text for a coordinate: no '-0', no trailing zeros."""
    text = "%.5f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Material:
    def __init__(self, name, colour, dif=0.8, amb=0.6, emi=0.0, spc=0.0, power=5.0, tex=None):
        self.name = name
        self.colour = colour if len(colour) == 4 else tuple(colour) + (1.0,)
        self.dif, self.amb, self.emi, self.spc, self.power = dif, amb, emi, spc, power
        self.tex = tex

    def line(self):
        r, g, b, a = self.colour
        text = '"%s" shader(3) col(%.3f %.3f %.3f %.3f) dif(%.3f) amb(%.3f) emi(%.3f) spc(%.3f) power(%.2f)' % (
            self.name, r, g, b, a, self.dif, self.amb, self.emi, self.spc, self.power)
        if self.tex:
            text += ' tex("%s")' % self.tex
        return text


class Mesh:
    """One Object chunk. Vertices at the same place are shared, so smooth
    shading can average across neighbouring faces."""

    def __init__(self, name, smooth=False, facet=40.0):
        self.name = name
        self.smooth = smooth
        self.facet = facet
        self.vertices = []
        self.lookup = {}
        self.faces = []

    def vertex(self, p):
        key = tuple(round(c, 5) + 0.0 for c in p)
        if key not in self.lookup:
            self.lookup[key] = len(self.vertices)
            self.vertices.append(key)
        return self.lookup[key]

    def face(self, points, material, outward, uvs=None):
        """A flat polygon facing along outward. uvs: one (u, v) per point,
        v measured down from the top of the image."""
        n = newell_normal(points)
        length = math.sqrt(dot(n, n))
        if length < 1e-12:
            raise ValueError("degenerate face in %s" % self.name)
        if dot(n, outward) > 0:
            points = list(reversed(points))
            uvs = list(reversed(uvs)) if uvs else None
        indices = [self.vertex(p) for p in points]
        if len(set(indices)) != len(indices):
            raise ValueError("face with a repeated corner in %s" % self.name)
        self.faces.append((indices, material, uvs))

    def triangle_count(self):
        return sum(len(f[0]) - 2 for f in self.faces)


def box(mesh, lo, hi, materials, uv_for=None):
    """An axis-aligned box from lo to hi. materials: a material index, or a
    dict by side name ('+x', '-x', '+y', '-y', '+z', '-z'). uv_for(side,
    point) gives a corner's (u, v) when a side is textured."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    sides = {
        "+x": ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0)),
        "-x": ([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)], (-1, 0, 0)),
        "+y": ([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], (0, 1, 0)),
        "-y": ([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0)),
        "+z": ([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1)),
        "-z": ([(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)], (0, 0, -1)),
    }
    for side, (corners, normal) in sides.items():
        material = materials[side] if isinstance(materials, dict) else materials
        if material is None:
            continue
        uvs = None
        if uv_for is not None:
            uvs = [uv_for(side, p) for p in corners]
            if uvs[0] is None:
                uvs = None
        mesh.face(corners, material, normal, uvs)


def lathe(mesh, profile, segments, axis="z", centre=(0.0, 0.0, 0.0), cap_uv=None, phase=0.0):
    """A solid of revolution. profile: list of (radius, along, material)
    points traced from one end of the axis round the outside to the other
    (first and last radius 0 close the ends with a flat cap); each segment
    takes the material of its first point. cap_uv(point, along_sign) maps a
    flat cap's corners to texture coordinates."""

    def place(r, a, phi):
        c, s = math.cos(phi), math.sin(phi)
        if axis == "z":
            p = (r * c, r * s, a)
        elif axis == "x":
            p = (a, r * s, r * c)
        else:
            p = (r * s, a, r * c)
        return (p[0] + centre[0], p[1] + centre[1], p[2] + centre[2])

    def axis_vector(sign):
        return {"z": (0, 0, sign), "x": (sign, 0, 0), "y": (0, sign, 0)}[axis]

    angles = [phase + 2 * math.pi * j / segments for j in range(segments)]
    for (r0, a0, material), (r1, a1, _) in zip(profile, profile[1:]):
        if r0 == 0 and r1 == 0:
            continue
        dr, da = r1 - r0, a1 - a0
        # Outward in the (radius, along) plane for a profile traced from the
        # + end outward and down to the - end.
        n_r, n_a = -da, dr
        if abs(da) < 1e-12 and (r0 == 0 or r1 == 0):
            ring_r = r1 if r0 == 0 else r0
            sign = 1 if n_a > 0 else -1
            corners = [place(ring_r, a0, phi) for phi in angles]
            uvs = [cap_uv(p, sign) for p in corners] if cap_uv else None
            mesh.face(corners, material, axis_vector(sign), uvs)
            continue
        for j in range(segments):
            p0, p1 = angles[j], angles[(j + 1) % segments] + (2 * math.pi if j + 1 == segments else 0)
            mid = (p0 + p1) / 2
            radial = sub(place(1, 0, mid), place(0, 0, mid))
            av = axis_vector(1)
            outward = tuple(n_r * radial[k] + n_a * av[k] for k in range(3))
            if r0 == 0:
                corners = [place(0, a0, 0), place(r1, a1, p0), place(r1, a1, p1)]
            elif r1 == 0:
                corners = [place(r0, a0, p0), place(r0, a0, p1), place(0, a1, 0)]
            else:
                corners = [place(r0, a0, p0), place(r0, a0, p1), place(r1, a1, p1), place(r1, a1, p0)]
            mesh.face(corners, material, outward)


def write_mqo(path, materials, meshes):
    lines = ["Metasequoia Document", "Format Text Ver 1.1", ""]
    lines.append("Material %d {" % len(materials))
    for m in materials:
        lines.append("\t" + m.line())
    lines.append("}")
    for mesh in meshes:
        lines.append('Object "%s" {' % mesh.name)
        lines.append("\tdepth 0")
        lines.append("\tfolding 0")
        lines.append("\tvisible 15")
        lines.append("\tlocking 0")
        lines.append("\tshading %d" % (1 if mesh.smooth else 0))
        lines.append("\tfacet %s" % number(mesh.facet))
        lines.append("\tcolor 0.898 0.498 0.698")
        lines.append("\tcolor_type 0")
        lines.append("\tvertex %d {" % len(mesh.vertices))
        for v in mesh.vertices:
            lines.append("\t\t%s %s %s" % tuple(number(c) for c in v))
        lines.append("\t}")
        lines.append("\tface %d {" % len(mesh.faces))
        for indices, material, uvs in mesh.faces:
            text = "\t\t%d V(%s) M(%d)" % (len(indices), " ".join(str(i) for i in indices), material)
            if uvs:
                text += " UV(%s)" % " ".join("%s %s" % (number(u), number(v)) for u, v in uvs)
            lines.append(text)
        lines.append("\t}")
        lines.append("}")
    lines.append("Eof")
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
