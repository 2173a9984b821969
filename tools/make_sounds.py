#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Synthesises the game's sound effects and encodes them where the game
loads them (OUT/sound/...): MP3 through lame, Ogg Vorbis through oggenc.

Every sound is built from damped sine partials and seeded noise, mixed at
44.1 kHz mono, peaked at -3 dBFS, faded in and out so it starts and ends in
silence, and written as 16-bit WAV before encoding. Fixed seeds and fixed
encoder settings (a fixed Ogg stream serial, no tags) make every run give
the same bytes.

Usage: make_sounds.py OUT
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
PEAK = 10 ** (-3 / 20)
LEAD_IN = 0.003    # silence before the first sound
FADE_IN = 0.002
FADE_OUT = 0.08


class Mix:
    def __init__(self, seconds):
        self.data = [0.0] * int(round(seconds * RATE))

    def add(self, start, samples, gain=1.0):
        i0 = int(round((start + LEAD_IN) * RATE))
        n = min(len(samples), len(self.data) - i0)
        if n <= 0:
            return
        segment = self.data[i0:i0 + n]
        self.data[i0:i0 + n] = [a + b * gain for a, b in zip(segment, samples)]


def damped(freq, seconds, amp=1.0, decay=None, attack=0.002):
    """A sine that dies away exponentially (decay: seconds to fall by 1/e),
    by the two-term recurrence of a damped oscillator."""
    n = int(seconds * RATE)
    if freq >= RATE / 2 * 0.95 or n <= 0:
        return [0.0] * max(n, 0)
    w = 2 * math.pi * freq / RATE
    r = math.exp(-1 / (decay * RATE)) if decay else 1.0
    c1, c2 = 2 * r * math.cos(w), -r * r
    y1, y2 = amp * math.sin(-w) / r, amp * math.sin(-2 * w) / (r * r)
    out = [0.0] * n
    for i in range(n):
        y = c1 * y1 + c2 * y2
        out[i] = y
        y2, y1 = y1, y
    ramp = int(attack * RATE)
    for i in range(min(ramp, n)):
        out[i] *= i / ramp
    return out


def swept(f0, f1, seconds, amp=1.0, harmonics=(1.0,), curve=1.0):
    """A tone gliding from f0 to f1 with the given harmonic amplitudes."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = (i / n) ** curve
        f = f0 + (f1 - f0) * t
        phase += 2 * math.pi * f / RATE
        s = 0.0
        for k, a in enumerate(harmonics, 1):
            if f * k < RATE * 0.45:
                s += a * math.sin(k * phase)
        out[i] = amp * s
    return out


def envelope(samples, attack, release):
    n = len(samples)
    a, r = int(attack * RATE), int(release * RATE)
    out = list(samples)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def noise(seed, amp=1.0, decay=0.01, highpass=0.0, lowpass=1.0):
    """A burst of seeded white noise, shaped by one-pole filters
    (coefficients 0..1), dying away exponentially into silence."""
    rng = random.Random(seed)
    n = int(decay * 7 * RATE)
    out = [0.0] * n
    low = 0.0
    prev_in = prev_out = 0.0
    k = math.exp(-1 / (decay * RATE))
    env = amp
    for i in range(n):
        x = rng.uniform(-1, 1)
        low += lowpass * (x - low)
        hp = highpass * (prev_out + low - prev_in) if highpass else low
        prev_in, prev_out = low, hp
        out[i] = hp * env
        env *= k
    return out


def note(name):
    """'A4' style note names to frequency."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semitone += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semitone -= 1
        rest = rest[1:]
    return 440.0 * 2 ** ((semitone + 12 * (int(rest) - 4)) / 12)


# ---------------------------------------------------------------------------
# Voices

# Bending modes of a small metal disc, above its lowest ring.
CLINK_PARTIALS = [(1.0, 1.0, 0.16), (2.32, 0.55, 0.09), (4.25, 0.35, 0.05), (6.63, 0.22, 0.03), (9.38, 0.12, 0.02)]


def clink(mix, start, base, amp, seed, ring=1.0):
    for ratio, a, decay in CLINK_PARTIALS:
        mix.add(start, damped(base * ratio, decay * ring * 6, a * amp, decay * ring, attack=0.0005))
    mix.add(start, noise(seed, amp * 0.5, decay=0.002, highpass=0.9))


def bell(mix, start, freq, amp, length=1.0):
    for ratio, a, decay in ((1.0, 1.0, 0.5), (2.0, 0.5, 0.3), (3.0, 0.25, 0.18), (4.2, 0.18, 0.1), (5.4, 0.1, 0.06)):
        mix.add(start, damped(freq * ratio, decay * length * 6, a * amp, decay * length))


def square(mix, start, freq, seconds, amp, release=0.03):
    """A soft band-limited square: odd harmonics falling as 1/n."""
    tone = swept(freq, freq, seconds, amp, harmonics=(1, 0, 1 / 3, 0, 1 / 5, 0, 1 / 7, 0, 1 / 9))
    mix.add(start, envelope(tone, 0.004, release))


def brass(mix, start, freq, seconds, amp, vibrato=True):
    """A brassy note: rich harmonics that brighten after the attack, with a
    slow vibrato."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + (0.006 * math.sin(2 * math.pi * 5.5 * t) * min(1, t / 0.25) if vibrato else 0))
        phase += 2 * math.pi * f / RATE
        bright = min(1.0, t / 0.05)
        s = 0.0
        for k in range(1, 9):
            if freq * k > RATE * 0.45:
                break
            s += math.sin(k * phase) / k * (bright if k > 2 else 1.0)
        out[i] = s * amp
    mix.add(start, envelope(out, 0.02, min(0.12, seconds / 3)))


def thump(mix, start, freq, amp, seed):
    tone = swept(freq * 1.6, freq, 0.2, amp, curve=0.4)
    mix.add(start, envelope([s * math.exp(-i / (0.05 * RATE)) for i, s in enumerate(tone)], 0.002, 0.02))
    mix.add(start, noise(seed, amp * 0.4, decay=0.015, lowpass=0.08))


# ---------------------------------------------------------------------------
# The sounds


def coin_drop(pattern, base, seed):
    def make(mix):
        for i, (t, gain, pitch) in enumerate(pattern):
            clink(mix, t, base * pitch, gain, seed + i)
    return make


def coin_spin_down(mix):
    """A heavy coin: a thud, then the rim chattering as it settles."""
    clink(mix, 0, 2100, 1.0, 31, ring=1.3)
    thump(mix, 0, 180, 0.5, 32)
    t, gap, gain = 0.12, 0.075, 0.45
    i = 0
    while gap > 0.012 and t < 0.7:
        clink(mix, t, 2100 * (1.02 if i % 2 else 0.98), gain, 40 + i, ring=0.5)
        t += gap
        gap *= 0.8
        gain *= 0.88
        i += 1


def sparkle(mix):
    """Special coin for the shower and the wall: a rising sparkle and a
    shimmering chord."""
    for i, n in enumerate(["C6", "E6", "G6", "C7", "E7", "G7"]):
        bell(mix, i * 0.055, note(n), 0.5, 0.6)
    for n in ("C7", "E7", "G7"):
        tone = damped(note(n), 0.45 * 6, 0.35, decay=0.45)
        shimmer = [s * (0.75 + 0.25 * math.sin(2 * math.pi * 9 * i / RATE)) for i, s in enumerate(tone)]
        mix.add(0.33, shimmer)


def chime_turn(mix):
    for i, n in enumerate(["G6", "E6", "C6", "G5"]):
        bell(mix, i * 0.09, note(n), 0.55, 0.7)
    for n in ("C6", "G6", "C7"):
        bell(mix, 0.42, note(n), 0.45, 1.2)


def spin_bonus(mix):
    """Bronze coin (thirty spins): a quick climbing run, then two dings."""
    for i, n in enumerate(["C6", "D6", "E6", "F6", "G6", "A6", "B6", "C7"]):
        square(mix, i * 0.045, note(n), 0.05, 0.3, release=0.015)
    bell(mix, 0.42, note("C7"), 0.7, 0.9)
    bell(mix, 0.6, note("G7"), 0.6, 1.0)


INSERTS = [
    ("sweep", 300, 900),
    ("blips", "E5", "B5"),
    ("sweep", 420, 1260),
    ("blips", "C5", "G5", "C6"),
    ("sweep", 900, 450),
    ("coin", 2900),
    ("blips", "G5", "B5", "D6", "G6"),
]


def insert(variant):
    """A reel start: the lever's clunk, then the reels winding up."""
    def make(mix):
        thump(mix, 0, 110, 0.8, 50 + variant)
        mix.add(0, noise(60 + variant, 0.5, decay=0.012, lowpass=0.3))
        kind = INSERTS[variant]
        if kind[0] == "sweep":
            tone = swept(kind[1], kind[2], 0.32, 0.35, harmonics=(1, 0.5, 0.25, 0.12), curve=0.7)
            tremolo = [s * (0.7 + 0.3 * math.sin(2 * math.pi * 24 * i / RATE)) for i, s in enumerate(tone)]
            mix.add(0.08, envelope(tremolo, 0.02, 0.1))
        elif kind[0] == "blips":
            for i, n in enumerate(kind[1:]):
                square(mix, 0.08 + i * 0.07, note(n), 0.06, 0.3, release=0.02)
        else:
            clink(mix, 0.1, kind[1], 0.8, 70 + variant)
            clink(mix, 0.19, kind[1] * 1.05, 0.4, 80 + variant)
    return make


def jingle(lead, chord, step):
    """A win jingle: a square-wave tune over a bass, ending on a rung chord."""
    def make(mix):
        t = 0.0
        for n, beats in lead:
            if n:
                square(mix, t, note(n), beats * step * 0.9, 0.32)
                bell(mix, t, note(n), 0.12, 0.3)
            t += beats * step
        for n in chord:
            bell(mix, t, note(n), 0.35, 1.0)
            square(mix, t, note(n), 0.5, 0.12, release=0.3)
        root = note(chord[0]) / 2
        for i in range(int(t / (step * 2))):
            square(mix, i * step * 2, root if i % 2 == 0 else root * 1.5, step * 1.6, 0.16)
    return make


def fanfare(mix):
    """Sevens: a brass fanfare over drum rolls, then a long held chord."""
    beat = 0.16
    tune = [("G4", 1), ("G4", 1), ("G4", 1), ("C5", 3), ("G4", 1), ("C5", 1), ("E5", 3), ("D5", 1), ("E5", 1),
            ("F5", 1), ("G5", 5)]
    t = 0.0
    for n, beats in tune:
        brass(mix, t, note(n), beats * beat * 0.92, 0.3, vibrato=beats > 2)
        brass(mix, t, note(n) / 2, beats * beat * 0.92, 0.14, vibrato=False)
        t += beats * beat
    for i in range(int(t / beat)):
        thump(mix, i * beat, 70 if i % 4 == 0 else 95, 0.45 if i % 4 == 0 else 0.25, 100 + i)
    for n in ("C4", "E4", "G4", "C5", "E5", "G5"):
        brass(mix, t, note(n), 1.3, 0.13)
    for i, n in enumerate(["C6", "E6", "G6", "C7"]):
        bell(mix, t + i * 0.06, note(n), 0.25, 1.2)
    thump(mix, t, 60, 0.7, 200)


def attention(mix):
    """Three of a kind: an alarm of two alternating tones and a ding."""
    for i in range(8):
        square(mix, i * 0.085, 1318.5 if i % 2 else 1046.5, 0.075, 0.3, release=0.01)
    bell(mix, 0.7, note("C7"), 0.6, 1.0)


def shower(mix):
    """One coin of the shower: a short patter of small clinks."""
    rng = random.Random(7)
    for i in range(6):
        t = 0.0 if i == 0 else rng.uniform(0.02, 0.2)
        clink(mix, t, rng.uniform(2500, 4200), rng.uniform(0.35, 1.0), 300 + i, ring=0.45)


# path under the game folder -> (length in seconds, recipe filling a Mix)
SOUNDS = {
    "sound/se/coin/coin-drop-1.mp3": (0.7, coin_drop([(0, 1.0, 1.0), (0.11, 0.6, 1.0), (0.19, 0.4, 1.0),
                                                      (0.245, 0.25, 1.0), (0.28, 0.15, 1.0)], 2600, 10)),
    "sound/se/coin/coin-drop-2.mp3": (0.65, coin_drop([(0, 1.0, 1.0), (0.05, 0.7, 0.72), (0.14, 0.45, 1.0),
                                                       (0.17, 0.35, 0.72), (0.22, 0.2, 1.0)], 3100, 20)),
    "sound/se/coin/coin-drop-3.mp3": (0.9, coin_spin_down),
    "sound/se/special_coin1.mp3": (1.9, sparkle),
    "sound/se/special_coin2.mp3": (1.8, chime_turn),
    "sound/se/special_coin3.mp3": (1.8, spin_bonus),
}
for _v in range(7):
    SOUNDS["sound/se/slot/insert/insert%d.ogg" % (_v + 1)] = (0.6, insert(_v))
SOUNDS.update({
    "sound/se/slot/hitted1.mp3": (2.2, jingle([("C5", 1), ("E5", 1), ("G5", 1), ("C6", 2), ("G5", 1)],
                                              ["C5", "E5", "G5", "C6"], 0.12)),
    "sound/se/slot/hitted2.mp3": (2.2, jingle([("G4", 0.5), ("C5", 0.5), ("E5", 0.5), ("G5", 0.5), ("E5", 0.5),
                                               ("G5", 0.5), ("C6", 2)], ["C5", "G5", "C6", "E6"], 0.12)),
    "sound/se/slot/hitted3.mp3": (2.3, jingle([("F5", 1), ("A5", 1), ("C6", 1), ("F6", 1), ("E6", 1), ("C6", 1)],
                                              ["F5", "A5", "C6", "F6"], 0.11)),
    "sound/se/slot/hitted4.mp3": (2.3, jingle([("E5", 1), ("E5", 1), ("E5", 1), ("C6", 3)],
                                              ["C5", "E5", "G5", "C6"], 0.13)),
    "sound/se/slot/seven_hitted.mp3": (4.8, fanfare),
    "sound/se/slot/attention.mp3": (1.8, attention),
    "sound/se/slot/shower.mp3": (0.35, shower),
})


def finish(mix):
    """Peak at -3 dBFS, fade both ends, 16-bit samples."""
    data = mix.data
    peak = max(abs(v) for v in data) or 1.0
    gain = PEAK / peak
    n = len(data)
    lead, fade_in, fade_out = int(LEAD_IN * RATE), int(FADE_IN * RATE), int(FADE_OUT * RATE)
    out = bytearray()
    for i, v in enumerate(data):
        v *= gain
        if i < lead:
            v = 0.0
        elif i < lead + fade_in:
            v *= (i - lead) / fade_in
        if i >= n - fade_out:
            v *= math.sin(math.pi / 2 * (n - 1 - i) / fade_out) ** 2
        out += struct.pack("<h", int(round(v * 32767)))
    return bytes(out)


def write_wav(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def encode(wav, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if target.endswith(".mp3"):
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "-q", "2", wav, target], check=True)
    else:
        subprocess.run(["oggenc", "-Q", "-q", "4", "--serial", "1", "-o", target, wav], check=True)


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        for path, (seconds, recipe) in SOUNDS.items():
            mix = Mix(seconds)
            recipe(mix)
            wav = os.path.join(scratch, os.path.basename(path) + ".wav")
            write_wav(wav, finish(mix))
            encode(wav, os.path.join(out, path))


if __name__ == "__main__":
    main()
