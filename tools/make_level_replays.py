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

The later levels place their gestures by where the runner is on the track: `Run.until(z)` waits
until an estimate of the runner's distance (running, slow motion, jumps, door jumps, car boosts
that the run declares with `car` and `door`) reaches z. The enchant pointer enchants what it
touches when the finger lifts, so two objects ahead take two gestures (`Run.enchant`).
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

# The runner's motion, to place gestures by position along the track (see `Run.until`).
RUN_SPEED = 5.0       # units a second
JUMP_SPEED = 10.0     # forward speed of a swipe jump
JUMP_FRAMES = 60      # a jump's flight, one second
DOOR_JUMP_SPEED = 20.0
SLOW = 0.25           # the time scale in slow motion
CAR_SECONDS = 2.0     # game seconds of a car boost
CAR_MULTIPLIER = 2.0
POINTER_SPEED = 9.0   # the enchant pointer's speed in slow motion, units a real second


def add(a, b):
    """The sum of two pixel offsets."""
    return (a[0] + b[0], a[1] + b[1])


class Run:
    """A run's gestures, and an estimate of how far along the track the runner is (`z`), so that
    gestures can be placed where the level needs them rather than by counting frames."""

    def __init__(self, tutorial):
        self.events = []
        self.tap(2, START_BUTTON)  # the button clicks when the finger lifts, on frame 3
        # The first level shows the tutorial: a tap starts play.
        self.frame = 8 if tutorial else 4
        if tutorial:
            self.tap(6, FINGER_AT)
        self.z = 0.0
        self.jump_frames = 0      # frames of a jump still in the air
        self.jump_speed = JUMP_SPEED
        self.boost_seconds = 0.0  # game seconds of a car boost still running
        self.cars = []            # where enchanted cars wait to be picked up
        self.doors = []           # where enchanted doors wait to throw the runner

    def advance(self, frames, slow=False):
        """Moves the estimate on by `frames` frames, in slow motion or not."""
        for _ in range(frames):
            if self.cars and self.z >= self.cars[0] and self.jump_frames == 0:
                self.cars.pop(0)
                self.boost_seconds = CAR_SECONDS
            if self.doors and self.z >= self.doors[0] and self.jump_frames == 0:
                self.doors.pop(0)
                self.jump_frames, self.jump_speed = JUMP_FRAMES, DOOR_JUMP_SPEED
            scale = SLOW if slow else 1.0
            speed = self.jump_speed if self.jump_frames > 0 else RUN_SPEED
            if self.boost_seconds > 0.0:
                speed *= CAR_MULTIPLIER
                self.boost_seconds -= scale / 60.0
            self.z += speed * scale / 60.0
            self.jump_frames = max(0, self.jump_frames - 1)
        self.frame += frames

    def until(self, z):
        """Waits until the runner has reached `z`."""
        if self.z >= z:
            raise ValueError(f"the runner is already at z {self.z:.1f}, past {z}")
        while self.z < z:
            self.advance(1)

    def car(self, z):
        """An enchanted car lies at `z`: the runner picks it up there and runs boosted."""
        self.cars.append(z)

    def door(self, z):
        """An enchanted door lies flat at `z`: stepping onto it throws the runner far ahead."""
        self.doors.append(z)

    def touch(self, frame, phase, at):
        self.events.append((frame, f"touch {phase} {at[0]:.9g} {at[1]:.9g} 0"))

    def tap(self, frame, at):
        self.touch(frame, "down", at)
        self.touch(frame + 1, "up", at)

    def wait(self, seconds):
        self.advance(round(seconds * 60))

    def drag(self, offsets_and_seconds):
        """One finger: down, then each (offset, seconds held there), then up."""
        self.touch(self.frame, "down", FINGER_AT)
        self.advance(1)
        first = offsets_and_seconds[0][0]
        slow = first == UP  # a swipe up slows the game until the finger lifts
        if first == DOWN:
            self.jump_frames, self.jump_speed = JUMP_FRAMES, JUMP_SPEED
        for offset, seconds in offsets_and_seconds:
            at = (FINGER_AT[0] + offset[0], FINGER_AT[1] + offset[1])
            self.touch(self.frame, "move", at)
            self.advance(max(1, round(seconds * 60)), slow)
        self.touch(self.frame, "up", at)
        self.advance(1)

    def enchant(self, ahead, sideways=0.0):
        """Swipe up, then steer the pointer: `ahead` units further than where it appears (4 units
        in front of the runner), `sideways` units to the side; release enchants what it lit."""
        seconds = max(abs(ahead), abs(sideways)) / POINTER_SPEED
        dx = 120.0 * sideways / (seconds * POINTER_SPEED) if seconds else 0.0
        dy = 120.0 * ahead / (seconds * POINTER_SPEED) if seconds else 0.0
        if seconds == 0.0:
            self.drag([(UP, 0.3)])
        else:
            self.drag([(UP, 0.1), (add(UP, (dx, dy)), seconds), (UP, 0.05)])

    def jump(self):
        """Swipe down: a jump 10 units long."""
        self.drag([(DOWN, 0.1)])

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
    # The car just ahead; then the pointer ahead and right onto the cow: it charges down its
    # lane into the grinder and takes it away, and the car's boost carries the runner through the
    # middle behind it; the cash machine's spray, a jump over the walls, left of the spikes.
    run = Run(tutorial=False)
    run.until(10)
    run.enchant(0)
    run.car(14)
    run.until(11)
    run.enchant(30 - 11 - 4, 2)
    run.until(50)
    run.enchant(60 - 50 - 4)
    run.until(72)
    run.jump()
    run.until(86)
    run.steer(LEFT, 0.8)
    return run


def level6():
    # Lava. Right past the first grinder, left past the second; from the left lane send the pointer
    # far ahead onto the banana, where the spider walking down that lane dies; jump the walls, and
    # step right, away from the bat sweeping the left lane.
    run = Run(tutorial=False)
    run.until(8)
    run.steer(RIGHT, 0.7)
    run.until(30)
    run.steer(LEFT, 1.4)
    run.until(42)
    run.enchant(64 - 42 - 4)
    run.until(89)
    run.jump()
    run.until(100)
    run.steer(RIGHT, 1.3)
    return run


def level7():
    # Meadow. Into the left lane and onto the door: enchanted, it throws the runner over the
    # closing walls. From the left lane the pointer goes ahead and right onto the cow, whose
    # charge takes the spikes beside the grinder with it; follow it through the right lane,
    # clear of the bat sweeping the left half.
    run = Run(tutorial=False)
    run.until(8)
    run.steer(LEFT, 0.64)
    run.until(14)
    run.enchant(30 - 14 - 4)
    run.door(29.5)
    run.until(52)
    run.enchant(62 - 52 - 4, 6.4)
    run.until(58)
    run.steer(RIGHT, 1.28)
    return run


def level8():
    # Desert. Enchant the car just ahead and ride its boost; left of the grinder. Enchant the
    # cash machine, then send the pointer far on to the toilet beyond it; run through the money,
    # right of the spinning katanas that cut down the orcs, left of the second grinder, right of
    # the spikes.
    run = Run(tutorial=False)
    run.until(8)
    run.enchant(0)
    run.car(12)
    run.until(33)
    run.steer(LEFT, 0.8)
    run.until(44)
    run.enchant(56 - 44 - 4)
    run.until(47)
    run.enchant(82 - 47 - 4)
    run.until(70)
    run.steer(RIGHT, 1.0)
    run.until(86)
    run.steer(LEFT, 0.52)
    run.until(99)
    run.steer(RIGHT, 0.82)
    return run


def level9():
    # Ice. The pointer far ahead onto the banana before the spider reaches it; right of the first
    # spikes, left of the second; jump the pair of grinders; enchant the car and ride it past the
    # bat's sweep.
    run = Run(tutorial=False)
    run.until(16)
    run.enchant(36 - 16 - 4)
    run.until(42)
    run.steer(RIGHT, 0.44)
    run.until(60)
    run.steer(LEFT, 0.88)
    run.until(72)
    run.steer(RIGHT, 0.24)
    run.until(81)
    run.jump()
    run.until(94)
    run.enchant(100 - 94 - 4)
    run.car(100)
    return run


def level10():
    # Candy. Light the toilet on the left: the three orcs walking down the middle die on its
    # katanas while the runner passes on the right; left of the spikes into the cow's lane; the
    # cow charges through the grinder; jump the walls; the banana takes the spider.
    run = Run(tutorial=False)
    run.until(8)
    run.steer(RIGHT, 0.6)
    run.until(18)
    run.enchant(40 - 18 - 4, -6)
    run.until(46)
    run.steer(LEFT, 0.9)
    run.until(62)
    run.enchant(70 - 62 - 4)
    run.until(99)
    run.jump()
    run.until(108)
    run.enchant(126 - 108 - 4)
    return run


def level11():
    # Dusk. The car just ahead, then right of the first grinder at its speed and left of the
    # second; the door throws the runner over the walls; enchant the cash machine, then the
    # toilet beyond it; right of the katanas, left of the spikes, right of the last grinder.
    run = Run(tutorial=False)
    run.until(6)
    run.enchant(0)
    run.car(10)
    run.until(18)
    run.steer(RIGHT, 0.3)
    run.until(37)
    run.steer(LEFT, 1.3)
    run.until(48)
    run.enchant(62 - 48 - 4)
    run.door(61.5)
    run.until(83)
    run.enchant(94 - 83 - 4)
    run.until(86)
    run.enchant(112 - 86 - 4)
    run.until(98)
    run.steer(RIGHT, 1.1)
    run.until(117)
    run.steer(LEFT, 0.9)
    run.until(142)
    run.steer(RIGHT, 0.5)
    return run


def level12():
    # Finale. Enchant the cash machine, then the banana the spider walks onto; jump the
    # grinders; the cow, ahead and to the right, clears the spikes; the door throws the runner
    # over the walls; the car outruns the bat.
    run = Run(tutorial=False)
    run.until(8)
    run.enchant(20 - 8 - 4)
    run.until(10.5)
    run.enchant(30 - 10.5 - 4)
    run.until(47)
    run.jump()
    run.until(58)
    run.enchant(66 - 58 - 4, 3.5)
    run.until(62)
    run.steer(RIGHT, 0.7)
    run.until(84)
    run.enchant(98 - 84 - 4)
    run.door(97.5)
    run.until(118)
    run.enchant(0)
    run.car(124)
    return run


# The runs, in the game's level order.
LEVELS = [level1, level2, level3, level4, level5, level6, level7, level8, level9, level10,
          level11, level12]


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
