#!/usr/bin/env python3
"""Writes assets/replays/Level<N>.replay: for each shipped level, the input of a run that wins it.

Each run is a list of finger gestures at frame numbers, written as a replay of MainScene on its
level (from 0) in a 1080x1920 view at 1/60 s frames. The game plays a replay in a view of that
shape at any window size, mapping the positions into it, so one file serves every window. The
tests play every file and name the level and the frame where a run was lost or ended without a
win; after changing a level, adjust its gestures here, run this script and play the file:

    tools/make_level_replays.py
    build/release/src/app/spellrun --headless --replay assets/replays/Level2.replay

To add a level, write its function and append it to LEVELS: LEVELS[i] makes Level<i+1>.replay,
the replay of level i.

A gesture's drag is measured in pixels from where the finger went down; the movement joystick
reaches full deflection 120 pixels from its centre, so 150 pixels give a full, snapped axis.
"""

import argparse
import os

BUILD_VERSION = "0.1.0"
STEP = "0.016666666666666666"
VIEW = (1080, 1920)            # the view every position below is in, pixels
START_BUTTON = (540.0, 499.0)  # the main menu's START, at 0.26 of the screen's height
FINGER_AT = (540.0, 700.0)     # where the steering finger goes down
FULL = 150.0                   # a full joystick deflection, in pixels

RIGHT, LEFT, UP, DOWN = (FULL, 0.0), (-FULL, 0.0), (0.0, FULL), (0.0, -FULL)


def add(a, b):
    """The sum of two pixel offsets."""
    return (a[0] + b[0], a[1] + b[1])


class Run:
    def __init__(self, tutorial):
        self.events = []
        self.tap(2, START_BUTTON)  # the button clicks when the finger lifts, on frame 3
        # The first level shows the tutorial: a tap starts play.
        self.frame = 8 if tutorial else 4
        if tutorial:
            self.tap(6, FINGER_AT)

    def touch(self, frame, phase, at):
        self.events.append((frame, f"touch {phase} {at[0]:.9g} {at[1]:.9g} 0"))

    def tap(self, frame, at):
        self.touch(frame, "down", at)
        self.touch(frame + 1, "up", at)

    def wait(self, seconds):
        self.frame += round(seconds * 60)

    def drag(self, offsets_and_seconds):
        """One finger: down, then each (offset, seconds held there), then up."""
        self.touch(self.frame, "down", FINGER_AT)
        self.frame += 1
        for offset, seconds in offsets_and_seconds:
            at = (FINGER_AT[0] + offset[0], FINGER_AT[1] + offset[1])
            self.touch(self.frame, "move", at)
            self.frame += max(1, round(seconds * 60))
        self.touch(self.frame, "up", at)
        self.frame += 1

    def steer(self, direction, seconds):
        """Holds the joystick to one side: 5 units a second sideways at the default speed."""
        self.drag([(direction, seconds)])

    def write(self, path, level, frames_after=900):
        """Writes the replay of `level` (from 0)."""
        lines = ["spellrun-replay", f"version 2 {BUILD_VERSION}", "seed 1", f"step {STEP}",
                 "scene MainScene", f"level {level}", f"view {VIEW[0]} {VIEW[1]}",
                 f"frames {self.frame + frames_after}"]
        lines += [f"{frame} {text}" for frame, text in self.events]
        lines.append(f"end {len(self.events)}")
        with open(path, "w") as out:
            out.write("\n".join(lines) + "\n")


def level1():
    # Money down the middle, a grinder on the left, spikes on the left: keep right past both.
    run = Run(tutorial=True)
    run.wait(4.4)
    run.steer(RIGHT, 0.8)
    run.wait(2.2)
    run.steer(LEFT, 0.8)
    run.wait(1.6)
    run.steer(RIGHT, 0.8)
    return run


def level2():
    # Enchant the car ahead in slow motion, ride its boost, pass the grinder on the right, then
    # steer the pointer left onto the cash machine and run through its spray of money.
    run = Run(tutorial=False)
    run.wait(2.0)
    run.drag([(UP, 0.3)])  # swipe up: the pointer appears on the car; release enchants it
    run.wait(2.6)
    run.steer(RIGHT, 0.9)
    run.wait(1.4)
    # Swipe up, then drag on: the cast joystick, centred where slow motion began, takes the
    # pointer ahead and to the left; back to the centre stops it before the release.
    run.drag([(UP, 0.1), (add(UP, (-60.0, 120.0)), 1.1), (UP, 0.05)])
    run.wait(0.8)
    run.steer(LEFT, 0.9)
    return run


def level3():
    # Steer the pointer ahead onto the door: it swings flat, and the runner jumps through it over
    # the closing spiky walls, past the coins in the air. Then light the cow ahead: its charge
    # takes the rotating spikes with it and leaves the coins behind them to the runner.
    run = Run(tutorial=False)
    run.wait(3.8)
    run.drag([(UP, 0.1), (add(UP, (0.0, 120.0)), 0.72), (UP, 0.05)])
    run.wait(2.6)
    run.drag([(UP, 0.1), (add(UP, (0.0, 120.0)), 0.25), (UP, 0.05)])
    return run


def level4():
    # Steer the pointer far ahead onto the banana: the spider walking down the middle dies on
    # it. Left past the grinder, then light the toilet on the left: its katanas cut down the orc
    # walking down the middle. Back to the middle, jump the walls.
    run = Run(tutorial=False)
    run.wait(2.0)
    run.drag([(UP, 0.1), (add(UP, (0.0, 120.0)), 1.8), (UP, 0.05)])
    run.wait(6.0)
    run.steer(LEFT, 0.8)
    run.wait(0.1)
    run.drag([(UP, 0.1), (add(UP, (0.0, 120.0)), 1.45), (UP, 0.05)])
    run.wait(0.55)
    run.steer(RIGHT, 0.8)
    run.wait(4.1)
    run.drag([(DOWN, 0.1)])
    return run


def level5():
    # The car's boost, the grinder on the right, the cash machine's spray, the walls with a
    # jump, the spikes on the left.
    run = level2()
    run.wait(3.1)
    run.drag([(DOWN, 0.1)])
    run.wait(1.5)
    run.steer(LEFT, 0.9)
    return run


# The runs, in the game's level order.
LEVELS = [level1, level2, level3, level4, level5]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="folder to write to (default assets/replays)")
    args = parser.parse_args()
    folder = args.out or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets",
                                      "replays")
    os.makedirs(folder, exist_ok=True)
    for level, make in enumerate(LEVELS):
        make().write(os.path.join(folder, f"Level{level + 1}.replay"), level)


if __name__ == "__main__":
    main()
