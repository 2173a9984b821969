#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every sound the game loads without listening to it: each file
decodes, lasts as long as its recipe, starts and ends in silence, and peaks
loud enough to hear but below full scale.

Usage: check_sounds.py GAME_DIR   (exit status 1 on any fault)
"""

import array
import os
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sounds import RATE, SOUNDS  # noqa: E402

QUIET_START = 10 ** (-30 / 20)   # first 2 ms
QUIET_END = 10 ** (-40 / 20)     # last 10 ms
LOUDEST = 10 ** (-0.3 / 20)
SOFTEST = 10 ** (-9 / 20)


def decode(path, wav):
    if path.endswith(".mp3"):
        command = ["lame", "--quiet", "--decode", path, wav]
    else:
        command = ["oggdec", "--quiet", "-o", wav, path]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(wav, "rb") as w:
        assert w.getsampwidth() == 2, "not 16-bit"
        rate, channels = w.getframerate(), w.getnchannels()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, channels, [s / 32768 for s in samples[::channels]]


def check(game_dir, path, seconds, scratch):
    full = os.path.join(game_dir, path)
    if not os.path.isfile(full):
        return ["missing"]
    try:
        rate, channels, samples = decode(full, os.path.join(scratch, "decoded.wav"))
    except (subprocess.CalledProcessError, AssertionError, wave.Error) as e:
        return ["does not decode: %s" % e]
    faults = []
    if rate != RATE:
        faults.append("rate %d" % rate)
    length = len(samples) / rate
    if abs(length - seconds) > 0.02:
        faults.append("lasts %.3f s, made to last %.3f s" % (length, seconds))
    peak = max(abs(s) for s in samples) if samples else 0.0
    if not SOFTEST <= peak <= LOUDEST:
        faults.append("peak %.3f of full scale" % peak)
    start = max(abs(s) for s in samples[:int(0.002 * rate)] or [0.0])
    end = max(abs(s) for s in samples[-int(0.01 * rate):] or [0.0])
    if start > QUIET_START:
        faults.append("starts at %.4f, not in silence" % start)
    if end > QUIET_END:
        faults.append("ends at %.4f, not in silence" % end)
    return faults


def main():
    game_dir = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for path, (seconds, _) in SOUNDS.items():
            faults = check(game_dir, path, seconds, scratch)
            print("%-40s %s" % (path, "; ".join(faults) if faults else "ok"))
            failed += bool(faults)
    print("%d passed, %d failed" % (len(SOUNDS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
