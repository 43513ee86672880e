#!/usr/bin/env python3
"""Writes the notch's fourteen built-in sounds as WAV files into a folder.

Every sound is made here from nothing but arithmetic: sine partials with
exponential decays (some gliding in pitch) and, for the clicks, a noise
source from a fixed-seed generator. The output is the same on every run:
PCM, one channel, 44 100 Hz, 16 bits, peak at about -1 dBFS, a 10 ms fade
at the end.

    gen_sounds.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys

RATE = 44100
PEAK = 32767 * 10 ** (-1 / 20)  # -1 dBFS
FADE = int(RATE * 0.010)


class Noise:
    """A 32-bit linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def tone(buf, start, freq, amp, decay, glide_to=None, glide_time=0.0, attack=0.002):
    """Adds a decaying sine from start (seconds); the pitch may glide."""
    first = int(start * RATE)
    phase = 0.0
    for i in range(first, len(buf)):
        t = (i - first) / RATE
        f = freq
        if glide_to is not None and glide_time > 0:
            k = min(t / glide_time, 1.0)
            f = freq + (glide_to - freq) * (1 - (1 - k) ** 2)
        phase += 2 * math.pi * f / RATE
        env = math.exp(-decay * t)
        if t < attack:
            env *= t / attack
        if env < 1e-5 and t > attack:
            break
        buf[i] += amp * env * math.sin(phase)


def noise(buf, start, amp, decay, seed, lowpass=0.5):
    """Adds a decaying burst of smoothed noise from start (seconds)."""
    gen = Noise(seed)
    first = int(start * RATE)
    last = 0.0
    for i in range(first, len(buf)):
        t = (i - first) / RATE
        env = math.exp(-decay * t)
        if env < 1e-5:
            break
        last += lowpass * (gen.next() - last)
        buf[i] += amp * env * last


def chord(buf, start, freqs, amp, decay):
    for f in freqs:
        tone(buf, start, f, amp, decay)
        tone(buf, start, f * 2, amp * 0.25, decay * 1.8)


def gota(b):
    tone(b, 0.0, 620, 1.0, 7.0, glide_to=1450, glide_time=0.09)
    tone(b, 0.0, 1240, 0.2, 14.0, glide_to=2900, glide_time=0.09)


def campanilla(b):
    for ratio, amp, decay in ((1.0, 1.0, 1.6), (2.0, 0.5, 2.2), (2.76, 0.35, 3.0), (5.4, 0.2, 4.5)):
        tone(b, 0.0, 1046.5 * ratio, amp, decay)


def marimba(b):
    tone(b, 0.0, 523.25, 1.0, 5.5)
    tone(b, 0.0, 2093.0, 0.35, 14.0)
    tone(b, 0.0, 523.25 * 9.9, 0.08, 40.0)


def burbuja(b):
    tone(b, 0.0, 280, 1.0, 6.0, glide_to=980, glide_time=0.12)


def doble(b):
    for start in (0.0, 0.16):
        tone(b, start, 1046.5, 1.0, 9.0)
        tone(b, start, 2093.0, 0.3, 16.0)


def cristal(b):
    for f, amp, decay in ((1568.0, 1.0, 1.3), (2349.3, 0.6, 1.6), (3136.0, 0.4, 2.0), (4186.0, 0.2, 2.6)):
        tone(b, 0.0, f, amp, decay)
        tone(b, 0.0, f * 1.003, amp * 0.5, decay)  # a slow beat, like glass


def pulso(b):
    for k, start in enumerate((0.0, 0.45, 0.9)):
        tone(b, start, 440.0, 1.0 - 0.25 * k, 3.2)
        tone(b, start, 660.0, 0.3 - 0.07 * k, 4.5)


def arpeggio(b, freqs, step, decay):
    for k, f in enumerate(freqs):
        tone(b, k * step, f, 1.0, decay)
        tone(b, k * step, f * 2, 0.2, decay * 2)


def ascenso(b):
    arpeggio(b, (523.25, 659.25, 783.99, 1046.5), 0.22, 2.2)


def descenso(b):
    arpeggio(b, (1046.5, 783.99, 659.25, 523.25), 0.22, 2.4)


def teclado(b):
    noise(b, 0.0, 1.0, 90.0, seed=0x5EED01, lowpass=0.7)
    tone(b, 0.0, 3200.0, 0.4, 120.0, attack=0.0005)


def obturador(b):
    noise(b, 0.0, 1.0, 45.0, seed=0x5EED02, lowpass=0.45)
    noise(b, 0.11, 0.8, 35.0, seed=0x5EED03, lowpass=0.35)
    tone(b, 0.11, 180.0, 0.3, 40.0, attack=0.001)


def acorde(b):
    chord(b, 0.0, (261.63, 329.63, 392.0, 493.88), 0.5, 1.4)


def radar(b):
    for start in (0.0, 0.55, 1.1):
        tone(b, start, 1318.5, 1.0, 6.5)
        tone(b, start, 2637.0, 0.2, 12.0)


def madera(b):
    tone(b, 0.0, 820.0, 1.0, 22.0, attack=0.0008)
    tone(b, 0.0, 1930.0, 0.5, 40.0, attack=0.0008)
    noise(b, 0.0, 0.2, 120.0, seed=0x5EED04)


# id, length in hundredths of a second, maker.
SOUNDS = [
    ("gota", 117, gota),
    ("campanilla", 272, campanilla),
    ("marimba", 113, marimba),
    ("burbuja", 120, burbuja),
    ("doble", 120, doble),
    ("cristal", 326, cristal),
    ("pulso", 201, pulso),
    ("ascenso", 295, ascenso),
    ("descenso", 276, descenso),
    ("teclado", 8, teclado),
    ("obturador", 26, obturador),
    ("acorde", 280, acorde),
    ("radar", 191, radar),
    ("madera", 84, madera),
]


def render(hundredths, maker):
    count = hundredths * RATE // 100  # round(L * 44100) exactly: 441 divides it
    buf = [0.0] * count
    maker(buf)
    top = max((abs(x) for x in buf), default=0.0)
    scale = PEAK / top if top > 0 else 0.0
    out = bytearray()
    for i, x in enumerate(buf):
        left = count - i
        if left <= FADE:
            x *= (left - 1) / FADE
        v = int(round(x * scale))
        out += struct.pack("<h", max(-32768, min(32767, v)))
    return bytes(out)


def wav(data):
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return header + fmt + b"data" + struct.pack("<I", len(data)) + data


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_sounds.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, hundredths, maker in SOUNDS:
        path = os.path.join(folder, name + ".wav")
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(wav(render(hundredths, maker)))
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
