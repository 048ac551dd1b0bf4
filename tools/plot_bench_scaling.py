#!/usr/bin/python3
"""Plots cost per object against object count from Google Benchmark JSON results.

    tools/plot_bench_scaling.py OUT.png RESULTS.json...

Runs on Debian's python3 with python3-matplotlib (scripts/setup installs it). RESULTS are files
written by the bench programs with `--benchmark_out=FILE --benchmark_out_format=json`
(core_bench, physics_bench, render_bench, data_bench). Each series is one family of benchmarks
taking the object count as their first argument; a flat line is a cost per object that does not
grow with the scene. With repetitions, the medians are plotted.
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# Benchmark family -> label. The count is the benchmark's first argument.
SERIES = {
    "BM_SceneTick": "dispatch: Scene::Tick",
    "BM_PlainVirtualLoop": "dispatch: plain virtual loop",
    "BM_EngineTriggerPairs": "physics: engine, overlapping trigger pairs",
    "BM_BulletTriggerPairs": "physics: bare Bullet, same pairs",
    "BM_RenderQueueBuild": "render queue: Build",
    "BM_LoadScene": "load: scene file",
    "BM_ParseScene": "load: bare JSON parse",
}


def per_object_ns(run, count):
    """Nanoseconds per object of one result; its own counter when it reports one."""
    if "per_object" in run:
        return run["per_object"] * 1e9
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
    return run["real_time"] * scale / count


def collect(files):
    points = {}
    for name in files:
        with open(name, encoding="utf-8") as f:
            data = json.load(f)
        for run in data.get("benchmarks", []):
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                continue
            family, _, args = run.get("run_name", run["name"]).partition("/")
            if family not in SERIES or not args:
                continue
            count = int(args.split("/")[0])
            if family.endswith("TriggerPairs"):
                count *= 2  # two objects a pair
            points.setdefault(family, {})[count] = per_object_ns(run, count)
    return points


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    points = collect(argv[2:])
    if not points:
        sys.stderr.write("no benchmark of a known family in the given files\n")
        return 1
    fig, ax = plt.subplots(figsize=(10, 5))
    for family, label in SERIES.items():
        if family not in points:
            continue
        counts = sorted(points[family])
        ax.plot(counts, [points[family][c] for c in counts], marker="o", label=label)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("objects in the scene")
    ax.set_ylabel("cost per object (ns)")
    ax.set_title("Cost per object against scene size (flat is the goal)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1.0))
    fig.tight_layout()
    fig.savefig(argv[1], dpi=100)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
