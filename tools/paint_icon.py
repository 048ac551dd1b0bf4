#!/usr/bin/env python3
"""Paints the game's app icon as PNG files, one per hicolor size, in the game's look: a meadow
track running to the horizon under a bright sky, a gold coin on it and the enchant pointer's
glow beside it, inside a rounded square.

    tools/paint_icon.py OUT_DIR [SIZE ...]    (default sizes: 16 24 32 48 64 128 256 512)

writes OUT_DIR/spellrun-<size>.png. Every shape is a signed distance with a one-pixel soft edge,
so each size is painted at its own resolution and stays crisp without supersampling. Uses only
Python's standard library.
"""

import math
import os
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256, 512]

SKY_TOP = (0.42, 0.72, 0.95)
SKY_LOW = (0.80, 0.92, 0.98)
GROUND = (0.36, 0.62, 0.30)
TRACK = (0.55, 0.85, 0.42)
WALL = (0.96, 0.94, 0.82)
GOLD = (1.00, 0.79, 0.24)
GOLD_DARK = (0.86, 0.55, 0.10)
GLOW = (1.00, 0.40, 0.85)
WHITE = (1.0, 1.0, 1.0)


def coverage(distance, pixel):
    """How much of a pixel lies inside a shape at `distance` (negative inside), 0..1."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def mix(under, over, amount):
    return tuple(u + (o - u) * amount for u, o in zip(under, over))


def rounded_square(x, y, half, radius):
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def trapezoid(x, y, top, bottom, half_top, half_bottom):
    """Distance (approximate, good for edges) to a trapezoid centred on x = 0."""
    if y < top or y > bottom:
        return max(top - y, y - bottom)
    share = (y - top) / (bottom - top)
    half = half_top + (half_bottom - half_top) * share
    slope = (half_bottom - half_top) / (bottom - top)
    return (abs(x) - half) / math.sqrt(1.0 + slope * slope)


def star(x, y, cx, cy, size):
    """A four-pointed sparkle: distance to the union of two thin diamonds."""
    dx, dy = abs(x - cx), abs(y - cy)
    long_axis, short = size, size * 0.22
    first = dx / short + dy / long_axis - 1.0
    second = dx / long_axis + dy / short - 1.0
    return min(first, second) * short


def paint(x, y, pixel):
    """Colour and alpha at (x, y) in -1..1 (y down)."""
    horizon = -0.05
    sky = mix(SKY_TOP, SKY_LOW, min(1.0, max(0.0, (y + 1.0) / (horizon + 1.0))))
    colour = mix(sky, GROUND, coverage(horizon - y, pixel))
    walls = trapezoid(x, y, horizon, 1.2, 0.07, 1.05)
    colour = mix(colour, WALL, coverage(walls, pixel))
    track = trapezoid(x, y, horizon, 1.2, 0.05, 0.85)
    colour = mix(colour, TRACK, coverage(track, pixel))
    # The enchant pointer's glow, a soft ring above the track.
    ring = abs(math.hypot((x + 0.42) / 1.0, (y - 0.52) / 0.45) - 0.16) - 0.045
    colour = mix(colour, GLOW, coverage(ring, pixel) * 0.95)
    # The coin: a gold disc, a darker rim and a raised centre.
    cx, cy, r = 0.18, 0.40, 0.36
    disc = math.hypot(x - cx, y - cy) - r
    colour = mix(colour, GOLD_DARK, coverage(disc, pixel))
    colour = mix(colour, GOLD, coverage(disc + 0.07, pixel))
    inner = abs(math.hypot(x - cx, y - cy) - r * 0.62) - 0.025
    colour = mix(colour, GOLD_DARK, coverage(inner, pixel) * 0.8)
    colour = mix(colour, WHITE, coverage(star(x, y, 0.55, -0.45, 0.26), pixel))
    colour = mix(colour, WHITE, coverage(star(x, y, -0.55, -0.62, 0.13), pixel) * 0.9)
    alpha = coverage(rounded_square(x, y, 0.94, 0.36), pixel)
    return colour, alpha


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icon(size):
    pixel = 2.0 / size
    rows = []
    for j in range(size):
        row = []
        y = -1.0 + (j + 0.5) * pixel
        for i in range(size):
            x = -1.0 + (i + 0.5) * pixel
            colour, alpha = paint(x, y, pixel)
            row += [round(c * 255) for c in colour] + [round(alpha * 255)]
        rows.append(row)
    return png(size, size, rows)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or SIZES
    os.makedirs(out, exist_ok=True)
    for size in sizes:
        with open(os.path.join(out, f"spellrun-{size}.png"), "wb") as f:
            f.write(icon(size))


if __name__ == "__main__":
    main()
