#!/usr/bin/python3
"""Measures a folder of WAV clips and draws a sheet of their spectrograms.

Export the game's sounds first, then measure them:

    build/release/src/app/spellrun --export-sounds /tmp/sounds
    tools/measure_sounds.py /tmp/sounds                 # table on stdout, sheet in the folder
    tools/measure_sounds.py /tmp/sounds --sheet s.png --plan tools/sound_plan.json

Columns (levels in dBFS, 0 = full scale):
  peak     the largest sample
  loud     the loudest 100 ms (RMS over a sliding window): how loud the clip is heard
  phone    the same through a 300 Hz high-pass, roughly what a phone speaker carries
  rms      RMS over the whole clip
  >8k      share of the energy above 8 kHz, dB (harshness, aliasing)
  dc       mean over the whole clip; dc25 the largest mean over any 25 ms (thumps)
  start    the largest sample of the first 1 ms, dB under the clip's peak (an instant onset,
           a click, shows as 0)
  end      the largest sample of the last 5 ms, dBFS (a clip that is cut off or blips at its end)
  seam     for looping clips (a `smpl` chunk): the step across the loop point relative to the
           clip's typical sample step, and the dip of the 50 ms RMS at the seam relative to the
           clip's median 50 ms RMS (dB; 0 = no dip)

With --plan, each clip's loudness is checked against the window of its class and every peak
against the plan's ceiling; the exit status is 1 when a clip falls outside.
"""

import argparse
import json
import os
import struct
import sys

import numpy as np

RATE = 44100
FLOOR_DB = -120.0


def db(value):
    return 20.0 * np.log10(max(float(value), 10.0 ** (FLOOR_DB / 20.0)))


def read_wav(path):
    """Mono 16-bit PCM samples in -1..1, the sample rate and the loop start (None: no loop)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    pos, rate, samples, loop = 12, None, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if fmt != 1 or channels != 1 or bits != 16:
                raise ValueError(f"{path}: only mono 16-bit PCM is measured")
        elif tag == b"data":
            samples = np.frombuffer(body, dtype="<i2").astype(np.float64) / 32767.0
        elif tag == b"smpl" and len(body) >= 36 + 24:
            if struct.unpack("<I", body[28:32])[0] > 0:
                loop = struct.unpack("<I", body[36 + 8:36 + 12])[0]
        pos += 8 + size + (size & 1)
    if rate is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    return samples, rate, loop


def window_rms(x, rate, seconds, looped=False):
    """RMS of every `seconds` window (hop 1 ms); a looped clip's windows wrap around."""
    n = max(1, int(seconds * rate))
    if looped:
        x = np.concatenate([x, x[:n]])
    if len(x) < n:
        return np.array([np.sqrt(np.mean(x * x) * len(x) / n)]) if len(x) else np.zeros(1)
    energy = np.concatenate([[0.0], np.cumsum(x * x)])
    starts = np.arange(0, len(x) - n + 1, max(1, rate // 1000))
    return np.sqrt(np.maximum(energy[starts + n] - energy[starts], 0.0) / n)


def highpass(x, rate, cutoff=300.0):
    """A zero-phase second-order Butterworth high-pass (magnitude applied in the spectrum)."""
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    gain = 1.0 / np.sqrt(1.0 + (cutoff / np.maximum(f, 1e-9)) ** 4)
    return np.fft.irfft(spectrum * gain, len(x))


def measure(name, x, rate, loop):
    looped = loop is not None
    m = {"name": name, "seconds": len(x) / rate, "loop": looped}
    m["peak"] = db(np.max(np.abs(x)) if len(x) else 0.0)
    m["loud"] = db(np.max(window_rms(x, rate, 0.1, looped)))
    m["phone"] = db(np.max(window_rms(highpass(x, rate), rate, 0.1, looped)))
    m["rms"] = db(np.sqrt(np.mean(x * x)) if len(x) else 0.0)
    power = np.abs(np.fft.rfft(x)) ** 2
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    m["hf"] = 10.0 * np.log10(max(power[f > 8000].sum() / max(power.sum(), 1e-30), 1e-12))
    m["dc"] = float(np.mean(x)) if len(x) else 0.0
    n = int(0.025 * rate)
    if len(x) >= n:
        sums = np.concatenate([[0.0], np.cumsum(x)])
        m["dc25"] = float(np.max(np.abs(sums[n:] - sums[:-n])) / n)
    else:
        m["dc25"] = abs(m["dc"])
    m["start"] = db(np.max(np.abs(x[:max(1, int(0.001 * rate))]))) - m["peak"]
    m["end"] = db(np.max(np.abs(x[-max(1, int(0.005 * rate)):])))
    m["seam_step"] = m["seam_dip"] = None
    if looped and len(x) > 2:
        body = x[loop:]
        typical = np.median(np.abs(np.diff(body))) + 1e-9
        m["seam_step"] = float(abs(body[0] - body[-1]) / typical)
        w = window_rms(np.concatenate([body[-int(0.025 * rate):], body[:int(0.025 * rate)]]),
                       rate, 0.05)
        m["seam_dip"] = db(w[0]) - db(np.median(window_rms(body, rate, 0.05, True)))
    return m


def table(rows):
    head = ("| clip | s | peak | loud | phone | rms | >8k | dc | dc25 | start | end | seam |\n"
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    lines = [head]
    for m in rows:
        seam = "" if m["seam_step"] is None else f"{m['seam_step']:.1f}x, {m['seam_dip']:+.1f} dB"
        lines.append(
            f"| {m['name']} | {m['seconds']:.2f} | {m['peak']:.1f} | {m['loud']:.1f} | "
            f"{m['phone']:.1f} | {m['rms']:.1f} | {m['hf']:.1f} | {m['dc']:+.4f} | "
            f"{m['dc25']:.3f} | {m['start']:.0f} | {m['end']:.0f} | {seam} |")
    return "\n".join(lines)


def check_plan(rows, plan):
    """Every fault against the plan, one line each."""
    faults = []
    ceiling = plan["peakCeiling"]
    where = {clip: name for name, c in plan["classes"].items() for clip in c["clips"]}
    for m in rows:
        if m["peak"] > ceiling:
            faults.append(f"{m['name']}: peak {m['peak']:.1f} dBFS above the ceiling {ceiling}")
        cls = where.get(m["name"])
        if cls is None:
            faults.append(f"{m['name']}: in no class of the plan")
            continue
        low, high = plan["classes"][cls]["loudest100ms"]
        if not low <= m["loud"] <= high:
            faults.append(f"{m['name']}: loudest 100 ms {m['loud']:.1f} dBFS outside the "
                          f"{cls} window {low}..{high}")
        if m["loud"] - m["phone"] > plan["phoneLossMax"]:
            faults.append(f"{m['name']}: loses {m['loud'] - m['phone']:.1f} dB through the "
                          f"300 Hz high-pass (at most {plan['phoneLossMax']})")
    return faults


def draw_sheet(clips, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    cols = 4
    rows = (len(clips) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4.2 * cols, 2.6 * rows), squeeze=False)
    for ax in axes.flat:
        ax.set_visible(False)
    for ax, (name, x, rate) in zip(axes.flat, clips):
        ax.set_visible(True)
        shown = x[: int(3.0 * rate)]  # long loops: their first 3 s
        if len(shown) < 512:
            shown = np.pad(shown, (0, 512 - len(shown)))
        with np.errstate(divide="ignore"):
            ax.specgram(shown + 1e-9, NFFT=512, Fs=rate, noverlap=384, cmap="magma", vmin=-120,
                        vmax=-20)
        ax.set_ylim(0, 16000)
        ax.set_title(name, fontsize=9)
        ax.tick_params(labelsize=7)
        ax.set_yticks([0, 4000, 8000, 12000, 16000], ["0", "4k", "8k", "12k", "16k"])
    fig.tight_layout()
    fig.savefig(path, dpi=80)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder", help="folder of .wav files (spellrun --export-sounds DIR)")
    parser.add_argument("--sheet", help="spectrogram sheet to write (default FOLDER/spectrograms.png)")
    parser.add_argument("--plan", help="loudness plan to check the clips against (JSON)")
    parser.add_argument("--json", help="also write the measurements here")
    args = parser.parse_args()

    names = sorted(n for n in os.listdir(args.folder) if n.endswith(".wav"))
    if not names:
        sys.exit(f"measure_sounds: no .wav files in {args.folder}")
    rows, clips = [], []
    for file in names:
        x, rate, loop = read_wav(os.path.join(args.folder, file))
        name = file[:-4]
        rows.append(measure(name, x, rate, loop))
        clips.append((name, x, rate))
    print(table(rows))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)
    sheet = args.sheet or os.path.join(args.folder, "spectrograms.png")
    draw_sheet(clips, sheet)
    print(f"\nspectrograms: {sheet}")
    if args.plan:
        with open(args.plan) as f:
            faults = check_plan(rows, json.load(f))
        for fault in faults:
            print("plan: " + fault)
        if faults:
            sys.exit(1)
        print(f"plan: all {len(rows)} clips inside their windows")


if __name__ == "__main__":
    main()
