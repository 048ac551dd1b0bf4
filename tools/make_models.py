#!/usr/bin/env python3
"""Writes the character body and its clothing as glTF 2.0 models into assets/models/.

Every model is a .gltf file with its .bin buffer. Each holds one root node named after the model,
a copy of the character's skeleton under it (the joint names and rest offsets of the runner's rig
in assets/templates/Character.json) and one skinned mesh bound to that skeleton, so the wardrobe
can hang any piece on the body and re-bind it to the body's bones by name. Shapes are smooth
low-poly tubes and ellipsoids coloured per vertex (COLOR_0); the one material is white.

glTF is right-handed with the model facing +z, so the character's left side is +x in these files;
a loader turning them into the game's left-handed world negates x, which puts LegL and ArmL at -x
as in the rig. Faces carry their eyelid morph target "Blink" at index 0 (weight 1 closes the eyes).

    /usr/bin/python3 tools/make_models.py            # rewrites assets/models/
    /usr/bin/python3 tools/make_models.py --out DIR  # writes the same bytes elsewhere

The output depends on nothing but this file: running it again writes identical bytes.
"""

import argparse
import json
import math
import os
import struct

# The rig: name, parent, rest offset from the parent (glTF axes). Order is the rig's depth-first
# order, which is also every skin's joint order.
BONES = [
    ("Hips", None, (0.0, 0.78, 0.0)),
    ("LegL", "Hips", (0.14, 0.0, 0.0)),
    ("LegR", "Hips", (-0.14, 0.0, 0.0)),
    ("Spine", "Hips", (0.0, 0.02, 0.0)),
    ("Head", "Spine", (0.0, 0.64, 0.0)),
    ("ArmL", "Spine", (0.36, 0.54, 0.0)),
    ("ArmR", "Spine", (-0.36, 0.54, 0.0)),
    ("HandForCar", "ArmR", (0.0, -0.58, 0.0)),
]
BONE_INDEX = {name: i for i, (name, _, _) in enumerate(BONES)}


def bone_world(name):
    """The rest position of a joint relative to the model's root."""
    x = y = z = 0.0
    while name is not None:
        _, parent, (dx, dy, dz) = BONES[BONE_INDEX[name]]
        x, y, z, name = x + dx, y + dy, z + dz, parent
    return (x, y, z)


# ---------------------------------------------------------------------------------------------
# Small vector helpers (tuples of three floats).


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    length = math.sqrt(dot(a, a))
    return mul(a, 1.0 / length) if length > 1e-12 else (0.0, 0.0, 0.0)


def tilt(axis_deg_x, axis_deg_z=0.0):
    """The unit vector +y turned by degrees about x (towards +z) and then about z."""
    ax, az = math.radians(axis_deg_x), math.radians(axis_deg_z)
    v = (0.0, math.cos(ax), math.sin(ax))
    return (v[0] * math.cos(az) - v[1] * math.sin(az), v[0] * math.sin(az) + v[1] * math.cos(az),
            v[2])


def smooth(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------------------------------------
# Skin weights: functions from a model-space position to [(bone, weight), ...].


def rigid(bone):
    return lambda p: [(bone, 1.0)]


def ramp_y(low_bone, high_bone, y0, y1):
    """low_bone below y0, high_bone above y1, a smooth blend between."""

    def weights(p):
        w = smooth((p[1] - y0) / (y1 - y0))
        return [(low_bone, 1.0 - w), (high_bone, w)]

    return weights


def by_side(left, right):
    """One weight function for the +x (left) side and one for the -x side."""
    return lambda p: left(p) if p[0] >= 0.0 else right(p)


# ---------------------------------------------------------------------------------------------
# Geometry: every shape is a tube of rings, each ring an ellipse around a centre.


class Ring:
    """An ellipse: centre, its axis direction, radii across (x-ish) and deep (z-ish)."""

    def __init__(self, centre, axis, rx, rz, side=None):
        self.centre, self.axis, self.rx, self.rz = centre, norm(axis), rx, rz
        # The ring's "across" direction: the given side, else model x made perpendicular to axis.
        base = side if side is not None else (1.0, 0.0, 0.0)
        if abs(dot(norm(base), self.axis)) > 0.99:
            base = (0.0, 0.0, 1.0)
        self.x = norm(sub(base, mul(self.axis, dot(base, self.axis))))
        self.z = cross(self.x, self.axis)


class Mesh:
    """Vertices and triangles of one skinned primitive, built shape by shape."""

    def __init__(self):
        self.pos, self.nrm, self.col, self.skin, self.morph, self.tris = [], [], [], [], [], []

    def tube(self, rings, colour, weights, segments=16, square=1.0, morph=None):
        """Joins consecutive rings; a ring of zero radius becomes one pole vertex.

        Faces point away from the axis while the rings advance along it, and towards the axis
        where the rings turn back, which gives open shells a visible inside. `square` below 1
        flattens the ellipses towards rounded rectangles.
        """
        first = len(self.pos)
        rows = []
        for ring in rings:
            if ring.rx < 1e-9 and ring.rz < 1e-9:
                rows.append([self._vertex(ring.centre, colour, weights, morph)] * segments)
                continue
            row = []
            for k in range(segments):
                u = 2.0 * math.pi * k / segments
                cu, su = math.cos(u), math.sin(u)
                cu = math.copysign(abs(cu)**square, cu)
                su = math.copysign(abs(su)**square, su)
                p = add(ring.centre, add(mul(ring.x, ring.rx * cu), mul(ring.z, ring.rz * su)))
                row.append(self._vertex(p, colour, weights, morph))
            rows.append(row)
        for lo, hi in zip(rows, rows[1:]):
            for k in range(segments):
                a, b = lo[k], lo[(k + 1) % segments]
                c, d = hi[(k + 1) % segments], hi[k]
                for tri in ((a, c, b), (a, d, c)):
                    if len(set(tri)) == 3:
                        self.tris.append(tri)
        self._normals(first)

    def _vertex(self, p, colour, weights, morph):
        self.pos.append(p)
        self.nrm.append((0.0, 0.0, 0.0))
        self.col.append(colour)
        self.skin.append(weights(p))
        self.morph.append(morph(p) if morph else (0.0, 0.0, 0.0))
        return len(self.pos) - 1

    def _normals(self, first):
        """Smooth normals of the vertices from `first` on: area-weighted face normals summed."""
        acc = {}
        for a, b, c in self.tris:
            if a < first:
                continue
            n = cross(sub(self.pos[b], self.pos[a]), sub(self.pos[c], self.pos[a]))
            for v in (a, b, c):
                acc[v] = add(acc.get(v, (0.0, 0.0, 0.0)), n)
        for v, n in acc.items():
            self.nrm[v] = norm(n)
        for v in range(first, len(self.pos)):
            if v not in acc:
                self.nrm[v] = (0.0, 1.0, 0.0)

    # Shapes built from rings -----------------------------------------------------------------

    def ellipsoid(self, centre, radii, colour, weights, axis=(0.0, 1.0, 0.0), rings=9,
                  segments=16, upto=math.pi, square=1.0, thickness=0.0, morph=None, side=None):
        """An ellipsoid around `axis` (radii: across, along, deep), from its top pole down to the
        polar angle `upto`; a thickness above 0 folds the rim back into an inner shell."""
        rx, ry, rz = radii
        axis = norm(axis)
        steps = []
        for j in range(rings + 1):
            t = upto * (1.0 - j / rings)  # from the lowest ring up to the top pole
            steps.append(t)
        out = [self._ring_at(centre, axis, rx, ry, rz, t, side) for t in steps]
        if thickness > 0.0 and upto < math.pi - 1e-6:
            s = lambda r: max(r - thickness, 0.0)
            inner = [self._ring_at(centre, axis, s(rx), s(ry), s(rz), t, side) for t in steps]
            out = list(reversed(inner)) + out
        self.tube(out, colour, weights, segments, square, morph)

    @staticmethod
    def _ring_at(centre, axis, rx, ry, rz, t, side):
        st = math.sin(t)
        if abs(st) < 1e-9:
            st = 0.0
        return Ring(add(centre, mul(axis, ry * math.cos(t))), axis, rx * st, rz * st, side)

    def disc(self, centre, width, height, depth, colour, weights, facing=1.0, rings=3,
             segments=12, square=1.0, morph=None):
        """The half of an ellipsoid that bulges towards +z (facing 1) or -z (facing -1)."""
        self.ellipsoid(centre, (width, depth, height), colour, weights, axis=(0.0, 0.0, facing),
                       rings=rings, segments=segments, upto=math.pi * 0.5, square=square,
                       morph=morph, side=(1.0, 0.0, 0.0))

    def limb(self, top, bottom, r_top, r_bottom, colour, weights, segments=14, depth=1.0,
             caps=True):
        """A rounded tube from `top` to `bottom` (radii at each end; `depth` scales the z radius)."""
        axis = norm(sub(top, bottom))
        rings = []
        n = 3 if caps else 0
        if caps:
            for j in range(n):  # bottom cap, pole first
                t = math.pi / 2 * (1.0 - j / n)
                c = sub(bottom, mul(axis, r_bottom * math.cos(t)))
                rings.append(Ring(c, axis, r_bottom * math.sin(t), r_bottom * depth * math.sin(t)))
        length = math.sqrt(dot(sub(top, bottom), sub(top, bottom)))
        steps = max(2, int(length / 0.08))
        for j in range(steps + 1):
            f = j / steps
            c = add(bottom, mul(axis, length * f))
            r = r_bottom + (r_top - r_bottom) * f
            rings.append(Ring(c, axis, r, r * depth))
        if caps:
            for j in range(1, n + 1):  # top cap, ending at the pole
                t = math.pi / 2 * j / n
                c = add(top, mul(axis, r_top * math.sin(t)))
                rings.append(Ring(c, axis, r_top * math.cos(t), r_top * depth * math.cos(t)))
        self.tube(rings, colour, weights, segments)

    def lathe(self, base, axis, profile, colour, weights, segments=16, depth=1.0, square=1.0):
        """Rings along `axis` from `base`: profile is [(height, radius), ...]."""
        axis = norm(axis)
        rings = [Ring(add(base, mul(axis, h)), axis, r, r * depth) for h, r in profile]
        self.tube(rings, colour, weights, segments, square)

    def path(self, points, radius, colour, weights, segments=8, depth=1.0):
        """A thin tube through points, closed at both ends."""
        rings = [Ring(points[0], sub(points[1], points[0]), 0.0, 0.0)]
        for i, p in enumerate(points):
            prev = points[max(i - 1, 0)]
            nxt = points[min(i + 1, len(points) - 1)]
            along = sub(nxt, prev)
            rings.append(Ring(p, along, radius, radius * depth, side=(0.0, 0.0, 1.0)))
        rings.append(Ring(points[-1], sub(points[-1], points[-2]), 0.0, 0.0))
        self.tube(rings, colour, weights, segments)


# ---------------------------------------------------------------------------------------------
# The body's measurements, shared by the clothing that must fit over it.

HEAD = (0.0, 1.70, 0.0)
HEAD_R = (0.28, 0.27, 0.26)
NECK = (1.36, 1.50)
TORSO_BOTTOM, TORSO_TOP = 0.84, 1.40
TORSO_R = (0.24, 0.17)
SHOULDER_Y = 1.34
ARM_X = 0.36
HAND_Y = 0.77
LEG_X = 0.14
LEG_TOP, ANKLE_Y = 0.80, 0.14

SKIN = (1.0, 0.80, 0.66, 1.0)
SKIN_SHADE = (0.96, 0.70, 0.58, 1.0)


def head_front(x, y, lift=0.0):
    """A point on the front of the head (model z) at x, y, `lift` in front of the surface."""
    dx, dy = x / HEAD_R[0], (y - HEAD[1]) / HEAD_R[1]
    z = HEAD_R[2] * math.sqrt(max(0.0, 1.0 - dx * dx - dy * dy))
    return (x, y, z + lift)


ARM_WEIGHTS = by_side(ramp_y("Spine", "ArmL", SHOULDER_Y + 0.04, SHOULDER_Y - 0.04),
                      ramp_y("Spine", "ArmR", SHOULDER_Y + 0.04, SHOULDER_Y - 0.04))
LEG_WEIGHTS = by_side(ramp_y("LegL", "Hips", LEG_TOP - 0.08, LEG_TOP + 0.02),
                      ramp_y("LegR", "Hips", LEG_TOP - 0.08, LEG_TOP + 0.02))
TORSO_WEIGHTS = ramp_y("Hips", "Spine", 0.84, 0.96)
HEAD_WEIGHTS = rigid("Head")


def arms(mesh, top_y, bottom_y, radius, colour, caps=True, shoulder=True):
    for side in (1.0, -1.0):
        x = ARM_X * side
        mesh.limb((x, top_y, 0.0), (x, bottom_y, 0.0), radius, radius * 0.9, colour, ARM_WEIGHTS,
                  caps=caps)
        if shoulder:
            mesh.ellipsoid((x * 0.93, SHOULDER_Y, 0.0), (radius * 1.15, radius * 1.1, radius * 1.1),
                           colour, ARM_WEIGHTS, rings=6, segments=12)


def legs(mesh, top_y, bottom_y, radius, colour, weights=LEG_WEIGHTS, depth=1.0):
    for side in (1.0, -1.0):
        x = LEG_X * side
        mesh.limb((x, top_y, 0.0), (x, bottom_y, 0.0), radius, radius * 0.92, colour, weights,
                  depth=depth)


def torso(mesh, bottom, top, grow, colour, weights=TORSO_WEIGHTS, neck_r=0.09):
    """The trunk from `bottom` up to the shoulders, closing around the neck."""
    rx, rz = TORSO_R[0] + grow, TORSO_R[1] + grow
    profile = [(0.0, 0.0), (0.0, rx * 0.8), (0.03, rx * 0.97), (0.08, rx)]
    h = top - bottom
    for f in (0.35, 0.7, 0.9):
        profile.append((h * f, rx * (1.0 - 0.06 * f)))
    profile += [(h + 0.02, rx * 0.78), (h + 0.05, rx * 0.45), (h + 0.06, neck_r + grow),
                (h + 0.09, neck_r + grow)]
    base = (0.0, bottom, 0.0)
    rings = [Ring(add(base, (0.0, y, 0.0)), (0.0, 1.0, 0.0), r, r * rz / rx) for y, r in profile]
    mesh.tube(rings, colour, weights, segments=18, square=0.85)


def hips_block(mesh, grow, colour, height=0.16):
    mesh.ellipsoid((0.0, LEG_TOP + 0.03, 0.0), (0.235 + grow, height + grow * 0.5, 0.165 + grow),
                   colour, rigid("Hips"), rings=7, segments=18, square=0.85)


# ---------------------------------------------------------------------------------------------
# The pieces. Each function fills a Mesh.


def body(m):
    m.ellipsoid(HEAD, HEAD_R, SKIN, HEAD_WEIGHTS, rings=10, segments=20)
    for side in (1.0, -1.0):  # ears
        m.ellipsoid((side * 0.27, 1.68, -0.01), (0.04, 0.065, 0.035), SKIN_SHADE, HEAD_WEIGHTS,
                    rings=5, segments=10)
    m.limb((0.0, NECK[1], 0.0), (0.0, NECK[0], 0.0), 0.085, 0.09, SKIN,
           ramp_y("Spine", "Head", 1.40, 1.46), caps=False)
    torso(m, TORSO_BOTTOM, TORSO_TOP, 0.0, SKIN)
    hips_block(m, 0.0, SKIN)
    arms(m, SHOULDER_Y, HAND_Y + 0.06, 0.062, SKIN)
    for side, bone in ((1.0, "ArmL"), (-1.0, "HandForCar")):
        m.ellipsoid((side * ARM_X, HAND_Y, 0.01), (0.075, 0.085, 0.07), SKIN, rigid(bone),
                    rings=6, segments=12)
    legs(m, LEG_TOP, ANKLE_Y - 0.04, 0.088, SKIN)
    for side, bone in ((1.0, "LegL"), (-1.0, "LegR")):
        m.ellipsoid((side * LEG_X, 0.06, 0.04), (0.085, 0.06, 0.13), SKIN, rigid(bone), rings=6,
                    segments=12)


def chest_tee(m):
    red, white = (0.95, 0.30, 0.28, 1.0), (1.0, 0.97, 0.92, 1.0)
    torso(m, TORSO_BOTTOM + 0.02, TORSO_TOP, 0.024, red)
    arms(m, SHOULDER_Y + 0.02, SHOULDER_Y - 0.22, 0.085, red, caps=False)
    m.lathe((0.0, TORSO_TOP + 0.05, 0.0), (0, 1, 0), [(0.0, 0.11), (0.025, 0.115), (0.05, 0.1)],
            white, TORSO_WEIGHTS, segments=16, depth=0.8)  # collar
    m.disc((0.0, 1.15, TORSO_R[1] + 0.01), 0.075, 0.075, 0.025, white, TORSO_WEIGHTS,
           segments=5)  # chest badge


def chest_hoodie(m):
    blue, dark = (0.25, 0.55, 0.98, 1.0), (0.16, 0.38, 0.80, 1.0)
    torso(m, TORSO_BOTTOM - 0.05, TORSO_TOP, 0.03, blue)
    arms(m, SHOULDER_Y + 0.02, HAND_Y + 0.12, 0.08, blue, caps=False)
    for side in (1.0, -1.0):  # cuffs
        m.limb((side * ARM_X, HAND_Y + 0.15, 0.0), (side * ARM_X, HAND_Y + 0.10, 0.0), 0.083,
               0.083, dark, ARM_WEIGHTS, segments=12)
    m.lathe((0.0, TORSO_BOTTOM - 0.08, 0.0), (0, 1, 0), [(0.0, 0.2), (0.02, 0.275), (0.06, 0.28),
                                                          (0.08, 0.2)],
            dark, TORSO_WEIGHTS, segments=18, depth=0.75, square=0.85)  # waistband
    m.ellipsoid((0.0, 1.41, -0.12), (0.2, 0.07, 0.1), dark, rigid("Spine"), rings=6,
                segments=14)  # the hood, down
    m.disc((0.0, 0.98, TORSO_R[1] + 0.015), 0.15, 0.07, 0.035, dark, TORSO_WEIGHTS,
           segments=14, square=0.7)  # pocket
    for side in (1.0, -1.0):  # strings
        m.path([(side * 0.05, 1.38, 0.2), (side * 0.055, 1.28, 0.215), (side * 0.06, 1.2, 0.21)],
               0.012, (1.0, 1.0, 1.0, 1.0), rigid("Spine"), segments=6)


def chest_jersey(m):
    green, yellow = (0.35, 0.82, 0.36, 1.0), (1.0, 0.88, 0.2, 1.0)
    torso(m, TORSO_BOTTOM, TORSO_TOP, 0.026, green)
    m.lathe((0.0, 1.08, 0.0), (0, 1, 0), [(0.0, 0.2), (0.01, 0.268), (0.09, 0.268), (0.1, 0.2)],
            yellow, TORSO_WEIGHTS, segments=18, depth=0.78, square=0.85)  # stripe
    for side in (1.0, -1.0):  # shoulder caps
        m.ellipsoid((side * ARM_X * 0.93, SHOULDER_Y + 0.005, 0.0), (0.085, 0.08, 0.08), yellow,
                    ARM_WEIGHTS, rings=5, segments=12, upto=math.pi * 0.55, thickness=0.01)


def pants_jeans(m):
    denim, belt = (0.22, 0.34, 0.66, 1.0), (0.42, 0.25, 0.12, 1.0)
    hips_block(m, 0.02, denim)
    legs(m, LEG_TOP + 0.02, ANKLE_Y + 0.02, 0.104, denim)
    # The belt stays inside every chest piece, which all reach below it.
    m.lathe((0.0, LEG_TOP + 0.1, 0.0), (0, 1, 0), [(0.0, 0.2), (0.01, 0.25), (0.05, 0.25),
                                                    (0.06, 0.2)],
            belt, rigid("Hips"), segments=18, depth=0.72, square=0.85)
    m.disc((0.0, LEG_TOP + 0.125, 0.175), 0.035, 0.025, 0.02, (0.95, 0.8, 0.25, 1.0),
           rigid("Hips"), segments=8)  # buckle


def pants_shorts(m):
    orange, white = (1.0, 0.58, 0.18, 1.0), (1.0, 1.0, 1.0, 1.0)
    hips_block(m, 0.02, orange)
    legs(m, LEG_TOP + 0.02, 0.5, 0.112, orange)
    for side in (1.0, -1.0):  # side stripes
        m.path([(side * 0.25, LEG_TOP + 0.08, 0.0), (side * 0.25, LEG_TOP - 0.1, 0.0),
                (side * 0.245, 0.53, 0.0)], 0.012, white,
               by_side(ramp_y("LegL", "Hips", 0.7, 0.82), ramp_y("LegR", "Hips", 0.7, 0.82)),
               segments=6)


def shoe(m, colour, sole, side, bone):
    x = side * LEG_X
    m.ellipsoid((x, 0.075, 0.05), (0.105, 0.075, 0.165), colour, rigid(bone), rings=7,
                segments=14, upto=math.pi * 0.62)
    m.ellipsoid((x, 0.04, 0.05), (0.11, 0.035, 0.172), sole, rigid(bone), rings=4, segments=14,
                square=0.8)


def boots_sneakers(m):
    white, red, sole = (0.97, 0.97, 0.97, 1.0), (0.95, 0.2, 0.3, 1.0), (0.3, 0.3, 0.36, 1.0)
    for side, bone in ((1.0, "LegL"), (-1.0, "LegR")):
        shoe(m, white, sole, side, bone)
        m.limb((side * LEG_X, 0.2, -0.01), (side * LEG_X, 0.1, -0.01), 0.1, 0.1, white,
               rigid(bone), segments=12)
        m.path([(side * (LEG_X + 0.1), 0.07, -0.06), (side * (LEG_X + 0.105), 0.09, 0.04),
                (side * (LEG_X + 0.09), 0.075, 0.13)], 0.016, red, rigid(bone), segments=6)


def boots_tall(m):
    brown, cuff, sole = (0.58, 0.34, 0.18, 1.0), (0.86, 0.68, 0.45, 1.0), (0.25, 0.16, 0.1, 1.0)
    for side, bone in ((1.0, "LegL"), (-1.0, "LegR")):
        shoe(m, brown, sole, side, bone)
        x = side * LEG_X
        m.limb((x, 0.42, 0.0), (x, 0.1, 0.0), 0.118, 0.11, brown, rigid(bone), segments=14)
        m.lathe((x, 0.42, 0.0), (0, 1, 0), [(0.0, 0.11), (0.0, 0.128), (0.06, 0.128),
                                             (0.06, 0.11)], cuff, rigid(bone), segments=14)


def blink_towards(cy):
    """The eyelid target: eye vertices squeezed to a line at height cy."""
    return lambda p: (0.0, (cy - p[1]) * 0.9, 0.0)


def eye_part(m, x, y, radii, colour, lift, cy):
    c = head_front(x, y, lift)
    m.disc(c, radii[0], radii[1], radii[2], colour, HEAD_WEIGHTS, rings=4,
           morph=blink_towards(cy))


def face_smile(m):
    black, white, pink, mouth = ((0.1, 0.08, 0.12, 1.0), (1.0, 1.0, 1.0, 1.0),
                                 (1.0, 0.55, 0.6, 1.0), (0.75, 0.18, 0.25, 1.0))
    for side in (1.0, -1.0):
        x, y = side * 0.1, 1.73
        eye_part(m, x, y, (0.042, 0.058, 0.03), black, -0.012, y)
        eye_part(m, x + 0.014, y + 0.02, (0.013, 0.015, 0.012), white, 0.008, y)
        c = head_front(side * 0.17, 1.64, -0.008)
        m.disc(c, 0.045, 0.028, 0.012, pink, HEAD_WEIGHTS, segments=10)  # cheek
    smile = [head_front(0.07 * math.sin(a), 1.61 - 0.03 * math.cos(a), 0.0)
             for a in (-1.2, -0.6, 0.0, 0.6, 1.2)]
    m.path(smile, 0.014, mouth, HEAD_WEIGHTS, segments=6)


def face_wide(m):
    white, iris, pupil, brow, mouth = ((1.0, 1.0, 1.0, 1.0), (0.2, 0.6, 0.95, 1.0),
                                       (0.05, 0.05, 0.1, 1.0), (0.3, 0.18, 0.1, 1.0),
                                       (0.55, 0.1, 0.18, 1.0))
    for side in (1.0, -1.0):
        x, y = side * 0.105, 1.72
        eye_part(m, x, y, (0.06, 0.07, 0.03), white, -0.014, y)
        eye_part(m, x, y - 0.005, (0.036, 0.045, 0.03), iris, -0.004, y)
        eye_part(m, x, y - 0.005, (0.019, 0.024, 0.03), pupil, 0.002, y)
        eye_part(m, x + 0.012, y + 0.017, (0.009, 0.01, 0.01), white, 0.012, y)
        brow_pts = [head_front(side * (0.06 + 0.09 * f), 1.81 + 0.02 * math.sin(math.pi * f),
                               0.004) for f in (0.0, 0.5, 1.0)]
        m.path(brow_pts, 0.014, brow, HEAD_WEIGHTS, segments=6)
    m.disc(head_front(0.0, 1.6, -0.01), 0.04, 0.028, 0.02, mouth, HEAD_WEIGHTS)
    m.disc(head_front(0.0, 1.67, -0.01), 0.022, 0.02, 0.03, SKIN_SHADE, HEAD_WEIGHTS,
           segments=10)  # nose


def hair_cap(m, colour, back_tilt, coverage, grow=0.025):
    """Hair over the top and back of the head: a shell around an axis tilted backwards, so its
    rim runs from the forehead down to the nape."""
    radii = (HEAD_R[0] + grow, HEAD_R[1] + grow, HEAD_R[2] + grow)
    axis = tilt(-back_tilt)
    m.ellipsoid(HEAD, (radii[0], radii[1], radii[2]), colour, HEAD_WEIGHTS, axis=axis, rings=8,
                segments=20, upto=coverage, thickness=0.02)


def hair_spiky(m):
    colour = (0.36, 0.2, 0.1, 1.0)
    hair_cap(m, colour, 42.0, math.pi * 0.56)
    tips = [(0.0, 0.0), (0.0, 35.0), (0.0, -35.0), (35.0, 0.0), (-35.0, 0.0), (25.0, 30.0),
            (25.0, -30.0), (-30.0, 30.0), (-30.0, -30.0)]
    for ax, az in tips:
        d = tilt(ax - 12.0, az)
        base = add(HEAD, (d[0] * HEAD_R[0], d[1] * HEAD_R[1], d[2] * HEAD_R[2]))
        m.lathe(sub(base, mul(d, 0.04)), d, [(0.0, 0.075), (0.08, 0.05), (0.16, 0.0)], colour,
                HEAD_WEIGHTS, segments=8)


def hair_ponytail(m):
    colour, tie = (0.92, 0.36, 0.18, 1.0), (0.3, 0.85, 0.95, 1.0)
    hair_cap(m, colour, 46.0, math.pi * 0.58)
    for side in (1.0, -1.0):  # bangs
        m.ellipsoid(head_front(side * 0.11, 1.87, -0.05), (0.12, 0.05, 0.05), colour, HEAD_WEIGHTS,
                    axis=tilt(-10.0, -side * 25.0), rings=5, segments=10)
    pony = [(0.0, 1.86, -0.26), (0.0, 1.76, -0.34), (0.0, 1.62, -0.37), (0.0, 1.48, -0.36)]
    for i, p in enumerate(pony):
        r = 0.085 - 0.012 * i
        m.ellipsoid(p, (r, r * 1.4, r), colour, HEAD_WEIGHTS, axis=tilt(-25.0 + 8.0 * i),
                    rings=6, segments=12)
    m.lathe((0.0, 1.82, -0.3), tilt(-35.0), [(0.0, 0.06), (0.0, 0.075), (0.035, 0.075),
                                              (0.035, 0.06)], tie, HEAD_WEIGHTS, segments=12)


def cap(m):
    red, white = (0.95, 0.22, 0.22, 1.0), (1.0, 1.0, 1.0, 1.0)
    m.ellipsoid(add(HEAD, (0.0, 0.03, 0.0)), (0.295, 0.27, 0.275), red, HEAD_WEIGHTS,
                axis=tilt(-8.0), rings=7, segments=20, upto=math.pi * 0.47, thickness=0.02)
    m.ellipsoid((0.0, 1.82, 0.27), (0.2, 0.018, 0.15), red, HEAD_WEIGHTS, axis=tilt(-8.0),
                rings=4, segments=18)  # brim
    m.ellipsoid((0.0, 2.0, -0.02), (0.03, 0.02, 0.03), white, HEAD_WEIGHTS, rings=3,
                segments=8)  # button


def hood(m):
    green, lining = (0.3, 0.75, 0.42, 1.0), (0.2, 0.5, 0.3, 1.0)
    # A shell around an axis pointing backwards, open at the face.
    m.ellipsoid(add(HEAD, (0.0, 0.01, -0.02)), (0.33, 0.32, 0.33), green,
                ramp_y("Spine", "Head", 1.42, 1.5), axis=(0.0, 0.0, -1.0), rings=8, segments=20,
                upto=math.pi * 0.78, thickness=0.03, side=(1.0, 0.0, 0.0))
    m.ellipsoid((0.0, 1.42, -0.22), (0.22, 0.1, 0.08), lining, rigid("Spine"), rings=6,
                segments=14)  # drape on the back
    m.ellipsoid((0.0, 2.04, -0.08), (0.05, 0.05, 0.05), (1.0, 1.0, 1.0, 1.0), HEAD_WEIGHTS,
                rings=4, segments=10)  # pompom


def crown(m):
    gold, ruby = (1.0, 0.8, 0.15, 1.0), (0.9, 0.1, 0.35, 1.0)
    base = (0.0, 1.9, -0.01)
    m.lathe(base, (0, 1, 0), [(0.0, 0.16), (0.0, 0.19), (0.1, 0.2), (0.1, 0.17), (0.0, 0.16)],
            gold, HEAD_WEIGHTS, segments=20)
    for k in range(5):
        a = 2.0 * math.pi * k / 5.0
        x, z = 0.185 * math.sin(a), 0.185 * math.cos(a) - 0.01
        m.lathe((x, 1.98, z), (0, 1, 0), [(0.0, 0.055), (0.1, 0.025), (0.16, 0.0)], gold,
                HEAD_WEIGHTS, segments=8)
        m.ellipsoid((x, 2.15, z), (0.022, 0.022, 0.022), ruby, HEAD_WEIGHTS, rings=3,
                    segments=8)
    m.disc((0.0, 1.95, 0.195), 0.035, 0.035, 0.02, ruby, HEAD_WEIGHTS, segments=10)


def backpack(m):
    purple, flap, strap = (0.6, 0.35, 0.9, 1.0), (0.45, 0.22, 0.75, 1.0), (0.3, 0.2, 0.45, 1.0)
    spine = rigid("Spine")
    m.ellipsoid((0.0, 1.12, -0.31), (0.2, 0.24, 0.1), purple, spine, rings=8, segments=16,
                square=0.45)
    m.ellipsoid((0.0, 1.26, -0.33), (0.205, 0.1, 0.11), flap, spine, rings=6, segments=16,
                square=0.45, upto=math.pi * 0.6, thickness=0.015)
    m.disc((0.0, 1.0, -0.4), 0.12, 0.08, 0.04, flap, spine, facing=-1.0, segments=12,
           square=0.5)  # pocket
    for side in (1.0, -1.0):
        x = side * 0.13
        m.path([(x, 0.98, -0.2), (x, 0.95, 0.0), (x, 0.98, 0.2), (x * 1.05, 1.28, 0.22),
                (x * 1.1, 1.44, 0.08), (x * 1.05, 1.42, -0.2), (x, 1.3, -0.24)],
               0.02, strap, spine, segments=6, depth=0.6)


def helmet(m):
    silver, red, visor = (0.78, 0.84, 0.92, 1.0), (0.95, 0.22, 0.2, 1.0), (0.2, 0.3, 0.5, 1.0)
    # A dome around an axis leaning back: its rim clears the brows and reaches low at the nape.
    centre, axis = add(HEAD, (0.0, 0.01, -0.01)), tilt(-25.0)
    m.ellipsoid(centre, (0.32, 0.31, 0.3), silver, HEAD_WEIGHTS, axis=axis, rings=8, segments=20,
                upto=math.pi * 0.5, thickness=0.03)
    m.ellipsoid((0.0, 1.97, -0.08), (0.035, 0.07, 0.26), red, HEAD_WEIGHTS, axis=tilt(-10.0),
                rings=6, segments=12)  # crest
    m.lathe(centre, axis, [(0.0, 0.31), (0.0, 0.335), (0.045, 0.335), (0.045, 0.31)], visor,
            HEAD_WEIGHTS, segments=20, depth=0.94)  # rim band


PIECES = [
    ("Body", body, None),
    ("ChestTee", chest_tee, None),
    ("ChestHoodie", chest_hoodie, None),
    ("ChestJersey", chest_jersey, None),
    ("PantsJeans", pants_jeans, None),
    ("PantsShorts", pants_shorts, None),
    ("BootsSneakers", boots_sneakers, None),
    ("BootsTall", boots_tall, None),
    ("FaceSmile", face_smile, "Blink"),
    ("FaceWide", face_wide, "Blink"),
    ("HairSpiky", hair_spiky, None),
    ("HairPonytail", hair_ponytail, None),
    ("Cap", cap, None),
    ("Hood", hood, None),
    ("Crown", crown, None),
    ("Backpack", backpack, None),
    ("Helmet", helmet, None),
]

# ---------------------------------------------------------------------------------------------
# glTF writing.

FLOAT, UNSIGNED_BYTE, UNSIGNED_SHORT = 5126, 5121, 5123
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


def f32(v):
    """A float as the file stores it, rounded first so libm's last bits never show."""
    return struct.unpack("<f", struct.pack("<f", round(v, 6)))[0]


class Writer:
    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors = [], []

    def _view(self, blob, target):
        while len(self.data) % 4:
            self.data.append(0)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)}
        if target is not None:
            view["target"] = target
        self.data += blob
        self.views.append(view)
        return len(self.views) - 1

    def floats(self, rows, kind, target=ARRAY_BUFFER, bounds=False):
        rows = [[f32(v) for v in row] for row in rows]
        blob = b"".join(struct.pack("<%df" % len(r), *r) for r in rows)
        acc = {"bufferView": self._view(blob, target), "componentType": FLOAT,
               "count": len(rows), "type": kind}
        if bounds:
            acc["min"] = [min(r[i] for r in rows) for i in range(len(rows[0]))]
            acc["max"] = [max(r[i] for r in rows) for i in range(len(rows[0]))]
        self.accessors.append(acc)
        return len(self.accessors) - 1

    def ints(self, rows, kind, ctype, target):
        fmt = "B" if ctype == UNSIGNED_BYTE else "H"
        blob = b"".join(struct.pack("<%d%s" % (len(r), fmt), *r) for r in rows)
        acc = {"bufferView": self._view(blob, target), "componentType": ctype,
               "count": sum(len(r) for r in rows) if kind == "SCALAR" else len(rows),
               "type": kind}
        if kind == "SCALAR":
            flat = [v for r in rows for v in r]
            acc["min"], acc["max"] = [min(flat)], [max(flat)]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def skin_rows(weights):
    """Four joint indices and four weights that sum to 1, heaviest first."""
    merged = {}
    for bone, w in weights:
        if w > 1e-4:
            merged[BONE_INDEX[bone]] = merged.get(BONE_INDEX[bone], 0.0) + w
    items = sorted(merged.items(), key=lambda kv: (-kv[1], kv[0]))[:4]
    total = sum(w for _, w in items)
    joints = [j for j, _ in items] + [0] * (4 - len(items))
    ws = [round(w / total, 6) for _, w in items] + [0.0] * (4 - len(items))
    ws[0] = round(1.0 - sum(ws[1:]), 6)
    return joints, ws


def inverse_bind(name):
    """The inverse of a joint's rest transform: a pure translation back to the root."""
    x, y, z = bone_world(name)
    return [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, -x, -y, -z, 1.0]


def build_gltf(name, fill, morph_name):
    mesh = Mesh()
    fill(mesh)
    w = Writer()
    joints, weights = zip(*(skin_rows(s) for s in mesh.skin))
    attributes = {
        "POSITION": w.floats(mesh.pos, "VEC3", bounds=True),
        "NORMAL": w.floats(mesh.nrm, "VEC3"),
        "COLOR_0": w.floats(mesh.col, "VEC4"),
        "JOINTS_0": w.ints(joints, "VEC4", UNSIGNED_BYTE, ARRAY_BUFFER),
        "WEIGHTS_0": w.floats(weights, "VEC4"),
    }
    indices = w.ints([list(t) for t in mesh.tris], "SCALAR", UNSIGNED_SHORT, ELEMENT_ARRAY_BUFFER)
    primitive = {"attributes": attributes, "indices": indices, "material": 0, "mode": 4}
    gltf_mesh = {"name": name, "primitives": [primitive]}
    if morph_name:
        primitive["targets"] = [{"POSITION": w.floats(mesh.morph, "VEC3", bounds=True)}]
        gltf_mesh["weights"] = [0.0]
        gltf_mesh["extras"] = {"targetNames": [morph_name]}
    ibm = w.floats([inverse_bind(b[0]) for b in BONES], "MAT4", target=None)

    # Nodes: 0 the root, 1.. the joints in rig order, last the skinned mesh.
    nodes = [{"name": name, "children": [1, len(BONES) + 1]}]
    for bone, _, offset in BONES:
        node = {"name": bone, "translation": [round(v, 6) for v in offset]}
        kids = [BONE_INDEX[b] + 1 for b, parent, _ in BONES if parent == bone]
        if kids:
            node["children"] = kids
        nodes.append(node)
    nodes.append({"name": name + "Mesh", "mesh": 0, "skin": 0})
    assert len(mesh.pos) < 65536, name
    doc = {
        "asset": {"version": "2.0", "generator": "Spellrun tools/make_models.py"},
        "scene": 0,
        "scenes": [{"name": name, "nodes": [0]}],
        "nodes": nodes,
        "meshes": [gltf_mesh],
        "skins": [{"name": name + "Skeleton", "inverseBindMatrices": ibm,
                   "joints": list(range(1, len(BONES) + 1)), "skeleton": 1}],
        "materials": [{"name": name, "pbrMetallicRoughness": {
            "baseColorFactor": [1.0, 1.0, 1.0, 1.0], "metallicFactor": 0.0,
            "roughnessFactor": 0.8}}],
        "accessors": w.accessors,
        "bufferViews": w.views,
        "buffers": [{"uri": name + ".bin", "byteLength": len(w.data)}],
    }
    text = json.dumps(doc, indent=1, separators=(",", ": ")) + "\n"
    return text.encode("utf-8"), bytes(w.data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "models"),
                        help="folder to write the models into (default: assets/models)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, fill, morph_name in PIECES:
        gltf, binary = build_gltf(name, fill, morph_name)
        with open(os.path.join(args.out, name + ".gltf"), "wb") as f:
            f.write(gltf)
        with open(os.path.join(args.out, name + ".bin"), "wb") as f:
            f.write(binary)


if __name__ == "__main__":
    main()
