#!/usr/bin/python3
"""Times the game's start: from starting the real executable to its first frame done.

    bench/first_frame.py [--runs N] [--modes headless,offscreen,xvfb] [--exe PATH]
                         [--against PATH] [--cold-shader-cache]

Each run starts `spellrun --frames 1 --mute --log-level debug` on a fresh data folder, in one of
three ways: headless (`--headless`: no window, nothing drawn), in a window under SDL's offscreen
driver (`SDL_VIDEODRIVER=offscreen`: Mesa's llvmpipe into a pbuffer), and in a window on an X
server this program starts itself (Xvfb; GLX on llvmpipe). The game logs a line per start-up phase
with the milliseconds since its entry, and at its first frame the reading of the steady clock
(CLOCK_MONOTONIC, which this program reads too), so "start" counts from just before the process
was started: loading the executable and its libraries included. In a window the first frame is
timed after the swap and glFinish, so its drawing is counted, not only its submission.

Prints, per mode, the median and the range of the runs, and the median of each phase. The
machine's load average is printed with them: on a shared machine times are loose.
`--against OTHER` times a second executable (an earlier build, say) in the same minutes: the two
start by turns, one run of each at a time, so that a change of the machine's load falls on both.

Mesa keeps the machine code of compiled shaders in its disk cache (~/.cache/mesa_shader_cache), so
every run after the first finds them there, as a player's second start does.
`--cold-shader-cache` runs with the cache off (MESA_SHADER_CACHE_DISABLE=true), as a first start.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHASE = re.compile(r"start-up: (.+?) ([0-9.]+) ms \(\+([0-9.]+) ms\)(?:; steady clock ([0-9.]+) s)?")


def start_xvfb():
    """Starts Xvfb on a free display; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        number = answer.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def run_once(exe, mode, display, cold_cache):
    """One start; returns (start->first frame ms, main->first frame ms, [(phase, +ms)])."""
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    args = [exe, "--frames", "1", "--mute", "--log-level", "debug"]
    if mode == "headless":
        args.append("--headless")
    elif mode == "offscreen":
        env["SDL_VIDEODRIVER"] = "offscreen"
    else:
        env["DISPLAY"] = display
    if cold_cache:
        env["MESA_SHADER_CACHE_DISABLE"] = "true"
    data = tempfile.mkdtemp(prefix="first-frame-")
    try:
        args += ["--data-dir", data]
        started = time.monotonic()
        done = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, check=False)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    phases = []
    total = since_main = None
    for line in done.stderr.splitlines():
        match = PHASE.search(line)
        if not match:
            continue
        phases.append((match.group(1), float(match.group(3))))
        if match.group(4) is not None:
            since_main = float(match.group(2))
            total = (float(match.group(4)) - started) * 1000.0
    if done.returncode != 0 or total is None:
        raise RuntimeError(f"{mode}: the run failed or logged no first frame "
                           f"(exit {done.returncode}):\n{done.stderr}")
    return total, since_main, phases


def summary(values):
    return f"{statistics.median(values):7.1f}  [{min(values):6.1f} – {max(values):6.1f}]"


def print_phases(label, runs):
    print(f"\n{label}: median ms of each phase (since the one before)")
    before_main = [r[0] - r[1] for r in runs]
    print(f"  {'executable and libraries loaded':34} {statistics.median(before_main):7.1f}")
    for index, (name, _) in enumerate(runs[0][2]):
        values = [r[2][index][1] for r in runs if len(r[2]) > index]
        print(f"  {name:34} {statistics.median(values):7.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--modes", default="headless,offscreen,xvfb")
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "release", "src", "app",
                                                      "spellrun"))
    parser.add_argument("--against", help="a second executable, timed by turns with --exe")
    parser.add_argument("--cold-shader-cache", action="store_true")
    options = parser.parse_args()
    modes = [m for m in options.modes.split(",") if m]
    unknown = [m for m in modes if m not in ("headless", "offscreen", "xvfb")]
    if unknown or options.runs < 1:
        parser.error(f"unknown mode(s) {', '.join(unknown)}" if unknown else "--runs must be ≥ 1")
    exes = [options.exe] + ([options.against] if options.against else [])
    for exe in exes:
        if not os.access(exe, os.X_OK):
            parser.error(f"no executable at {exe} (build the Release tree first)")

    server, display = None, None
    if "xvfb" in modes:
        if shutil.which("Xvfb") is None:
            parser.error("Xvfb is not installed (scripts/setup installs xvfb)")
        server, display = start_xvfb()
    try:
        print(f"{' against '.join(exes)}, {options.runs} run(s) per mode, shader cache "
              f"{'off' if options.cold_shader_cache else 'as the machine has it'}")
        print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
        width = max(len(m) for m in modes) + (
            max(len(f" ({os.path.relpath(e)})") for e in exes) if len(exes) > 1 else 0)
        print(f"{'mode':{width}} {'start -> first frame, ms':>28} {'main -> first frame, ms':>28}")
        details = {}
        for mode in modes:
            runs = {exe: [] for exe in exes}
            for _ in range(options.runs):
                for exe in exes:
                    runs[exe].append(run_once(exe, mode, display, options.cold_shader_cache))
            for exe in exes:
                label = mode if len(exes) == 1 else f"{mode} ({os.path.relpath(exe)})"
                print(f"{label:{width}} {summary([r[0] for r in runs[exe]]):>28} "
                      f"{summary([r[1] for r in runs[exe]]):>28}")
                details[label] = runs[exe]
        print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
        for label, runs in details.items():
            print_phases(label, runs)
    finally:
        if server is not None:
            server.terminate()
            server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
