#!/usr/bin/env python3
"""Draws the game's particle effects and every level's atmosphere into one contact sheet.

Builds the Release tree's GL tests, runs the effect screenshot test with SPELLRUN_EFFECT_FRAMES
set (it then sets off every effect on every level and writes each frame as a PNG), and lays the
frames out with ImageMagick's montage: the first row holds each level as it looks when play
starts; each further row is one effect, at three moments on the first level, then at its middle
moment on each other level.

    tools/effect_contact_sheet.py [--out build/contact-sheet.png] [--build build/release]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CELL = "180x320"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def build(tree):
    if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"])
    run(["cmake", "--build", tree, "-j4", "--target", "spellrun_gl_tests"])
    return os.path.join(tree, "tests", "spellrun_gl_tests")


def render(program, folder):
    environment = dict(os.environ, SPELLRUN_EFFECT_FRAMES=folder, ASAN_OPTIONS="detect_leaks=0")
    command = [program, "--gtest_filter=EffectScreenshotTest.*"]
    print("+", " ".join(command), flush=True)
    # Every effect on every level is a harder test than the suite's own; an effect that fails
    # it on some level is reported and still drawn, since the sheet is where to look at it.
    if subprocess.run(command, env=environment).returncode != 0:
        print("effect_contact_sheet: some effects showed too little on some level (see above)")


def layout(folder):
    """The cells of the sheet, row by row, as (file, label) pairs."""
    names = os.listdir(folder)
    levels = sorted({int(m.group(1)) for n in names for m in [re.match(r"level(\d+)\.png$", n)] if m})
    effects = []
    for n in sorted(names):
        m = re.match(r"(.+)-level1-1\.png$", n)
        if m:
            effects.append(m.group(1))
    order = ["boom", "wham", "slash", "push", "smash", "pow", "poof", "pop", "win", "lose",
             "enchant", "highlight", "cardust", "pickup"]
    effects.sort(key=lambda e: order.index(e) if e in order else len(order))
    columns = 3 + len(levels) - 1
    rows = [[("level%d.png" % level, "level %d" % level) for level in levels]]
    rows[0] += [None] * (columns - len(rows[0]))
    for effect in effects:
        row = [("%s-level1-%d.png" % (effect, m), "%s %d" % (effect, m)) for m in (1, 2, 3)]
        row += [("%s-level%d-2.png" % (effect, level), "%s L%d" % (effect, level))
                for level in levels[1:]]
        rows.append(row)
    return rows, columns


def montage(folder, rows, columns, out):
    arguments = ["montage"]
    for row in rows:
        for cell in row:
            if cell is None:
                arguments += ["-label", "", "xc:#202020"]
            else:
                arguments += ["-label", cell[1], os.path.join(folder, cell[0])]
    arguments += ["-tile", "%dx" % columns, "-geometry", CELL + "+4+4", "-background", "#202020",
                  "-fill", "white", "-pointsize", "14"]
    if os.path.exists(FONT):
        arguments += ["-font", FONT]  # ImageMagick's default font is often not installed
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    print("+ montage (%d cells) %s" % (sum(len(row) for row in rows), out), flush=True)
    subprocess.run(arguments + [out], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "contact-sheet.png"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--frames", help="keep the single frames in this folder")
    options = parser.parse_args()
    if shutil.which("montage") is None:
        sys.exit("effect_contact_sheet: ImageMagick's montage is missing (apt-get install imagemagick)")
    program = build(options.build)
    folder = options.frames or tempfile.mkdtemp(prefix="spellrun-frames-")
    os.makedirs(folder, exist_ok=True)
    render(program, folder)
    rows, columns = layout(folder)
    montage(folder, rows, columns, options.out)
    if not options.frames:
        shutil.rmtree(folder)
    print("effect_contact_sheet: wrote", options.out)


if __name__ == "__main__":
    main()
