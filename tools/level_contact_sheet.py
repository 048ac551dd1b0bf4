#!/usr/bin/python3
"""Draws every level at three moments of its winning replay, and the menus, into one image.

Plays each assets/replays/Level<N>.replay headless in a phone-sized window (540x960 by default)
and takes a screenshot as the run gets going ("start"), halfway to the win ("middle") and just
before it ("end"); then shoots the main menu, the level menu, the shop and the settings in a
landscape window (960x540). The cells are laid out and labelled with matplotlib, two levels to
a row:

    tools/level_contact_sheet.py [--out build/level-contact-sheet.png] [--build build/release]
                                 [--replays assets/replays] [--window 540x960] [--jobs 4]

The win is found by playing each replay to ever other lengths until the headless summary line
says the level was won; when the summary does not say so, "end" is taken a second after the
replay's last gesture.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.image as mpimg  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
START_FRAME = 60  # a second in: play has begun and the runner is on its way
MENU_WINDOW = "960x540"
# The menus shot in MENU_WINDOW, each opened from the main menu by tapping its button there.
MENUS = [("main menu", None), ("level menu", (387, 72)), ("shop", (480, 72)),
         ("settings", (572, 72))]


def build(tree):
    if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release"], check=True)
    subprocess.run(["cmake", "--build", tree, "-j4", "--target", "spellrun"], check=True)
    return os.path.join(tree, "src", "app", "spellrun")


class Game:
    def __init__(self, program, folder):
        self.program = program
        self.folder = folder  # each run gets a fresh data folder: no stored progress leaks in

    def run(self, arguments):
        """Runs the game headless on a fresh install; its summary line."""
        data = tempfile.mkdtemp(prefix="data", dir=self.folder)
        result = subprocess.run([self.program, "--headless", "--mute", "--data-dir", data] +
                                arguments, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"level_contact_sheet: {' '.join(arguments)} failed "
                     f"({result.returncode}): {result.stderr.strip()}")
        lines = [line for line in result.stdout.splitlines() if line.startswith("spellrun:")]
        return lines[-1] if lines else ""

    def shoot(self, arguments, window, frame, path):
        self.run(arguments + ["--window", window, "--screenshot", path, "--at-frame", str(frame)])
        return path


def tap_replay(folder, name, at):
    """A replay that taps `at` (pixels from the lower left of the menu window) on frame 10."""
    path = os.path.join(folder, name.replace(" ", "-") + ".replay")
    width, height = MENU_WINDOW.split("x")
    lines = ["spellrun-replay", "version 2 0.1.0", "seed 1", "step 0.016666666666666666",
             "scene MainScene", "level 0", f"view {width} {height}", "frames 60",
             f"10 touch down {at[0]} {at[1]} 0", f"11 touch up {at[0]} {at[1]} 0", "end 2"]
    with open(path, "w") as replay:
        replay.write("\n".join(lines) + "\n")
    return path


def read_header(path):
    """The replay's length in frames, the frame of its last input event and the level it states
    (None when it states none)."""
    length, last, level = 0, 0, None
    with open(path) as replay:
        for line in replay:
            words = line.split()
            if len(words) >= 2 and words[0] == "frames" and words[1].isdigit():
                length = int(words[1])
            elif len(words) >= 2 and words[0] == "level" and words[1].isdigit():
                level = int(words[1])
            elif words and words[0].isdigit() and len(words) > 1:
                last = int(words[0])
    return length, last, level


def win_frame(game, arguments, length, last):
    """The first frame at which the replay has won its level, or an estimate when the game's
    summary line does not tell."""
    if "won level" not in game.run(arguments + ["--frames", str(length)]):
        return None
    low, high = 1, length  # not won after `low` frames; won after `high`
    while high - low > 1:
        middle = (low + high) // 2
        if "won level" in game.run(arguments + ["--frames", str(middle)]):
            high = middle
        else:
            low = middle
    return high


def replays(folder):
    found = []
    for name in os.listdir(folder):
        match = re.fullmatch(r"Level(\d+)\.replay", name)
        if match:
            found.append((int(match.group(1)), os.path.join(folder, name)))
    return sorted(found)


def level_name(number):
    path = os.path.join(ROOT, "assets", "templates", "levels", f"Level{number}.json")
    try:
        with open(path) as level:
            match = re.search(r'"name":\s*"([^"]+)"', level.read())
        return match.group(1) if match else f"Level{number}"
    except OSError:
        return f"Level{number}"


def sheet(rows, out):
    """`rows`: (cells, cell width in pixels), each cell a (png, label) pair."""
    label = 28
    width = max(len(cells) * cell_width for cells, cell_width in rows)
    heights = []
    for cells, cell_width in rows:
        first = mpimg.imread(cells[0][0])
        heights.append(cell_width * first.shape[0] / first.shape[1])
    height = sum(h + label for h in heights)
    dpi = 100
    figure = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    figure.patch.set_facecolor("#202226")
    top = 0.0
    for (cells, cell_width), cell_height in zip(rows, heights):
        for column, (png, text) in enumerate(cells):
            left = column * cell_width / width
            axes = figure.add_axes([left, 1 - (top + label + cell_height) / height,
                                    (cell_width - 4) / width, cell_height / height])
            axes.imshow(mpimg.imread(png), interpolation="antialiased")
            axes.set_axis_off()
            figure.text(left + 0.004, 1 - (top + label * 0.8) / height, text, color="white",
                        fontsize=10, fontweight="bold")
        top += cell_height + label
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    figure.savefig(out, dpi=dpi, facecolor=figure.get_facecolor())
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "level-contact-sheet.png"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--replays", default=os.path.join(ROOT, "assets", "replays"),
                        help="folder of Level<N>.replay files (default assets/replays)")
    parser.add_argument("--window", default="540x960", help="the levels' window (540x960)")
    parser.add_argument("--per-row", type=int, default=2, help="levels to a row (2)")
    parser.add_argument("--jobs", type=int, default=4, help="games run at once (4)")
    args = parser.parse_args()
    if not re.fullmatch(r"\d+x\d+", args.window):
        parser.error(f"--window {args.window}: give WxH, such as 540x960")

    program = build(args.build)
    found = replays(args.replays)
    if not found:
        sys.exit(f"level_contact_sheet: no Level<N>.replay in {args.replays}")
    with tempfile.TemporaryDirectory() as folder:
        game = Game(program, folder)

        def level_cells(number, path):
            length, last, level = read_header(path)
            # A replay that names its level selects it; an older one needs --level.
            arguments = ["--replay", path] if level is not None else [
                "--level", str(number - 1), "--replay", path]
            won = win_frame(game, arguments, length, last)
            end = (won - 20) if won else min(length, last + 60)
            moments = [("start", START_FRAME), ("middle", max(START_FRAME + 1, end // 2)),
                       ("end", end)]
            name = level_name(number)
            print(f"level {number}: {name}, " + (f"won at frame {won}" if won else
                                                  "no win seen in the summary line"), flush=True)
            cells = []
            for moment, frame in moments:
                png = os.path.join(folder, f"level{number}-{moment}.png")
                cells.append((pool.submit(game.shoot, arguments, args.window, frame, png),
                              f"{name} {moment} f{frame}"))
            return cells

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            cells = [cell for number, path in found for cell in level_cells(number, path)]
            cells = [(shot.result(), label) for shot, label in cells]
        cell_width = 240
        per_row = 3 * args.per_row
        rows = [(cells[i:i + per_row], cell_width) for i in range(0, len(cells), per_row)]
        menus = []
        for name, button in MENUS:
            arguments = []
            if button:
                arguments = ["--replay", tap_replay(folder, name, button)]
            png = game.shoot(arguments, MENU_WINDOW, 40, os.path.join(folder, f"{name}.png"))
            menus.append((png, f"{name} at {MENU_WINDOW}"))
        rows.append((menus[:2], cell_width * per_row // 2))
        rows.append((menus[2:], cell_width * per_row // 2))
        sheet(rows, args.out)
    print(f"level_contact_sheet: wrote {args.out}")


if __name__ == "__main__":
    main()
