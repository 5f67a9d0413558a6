#!/usr/bin/env python3
"""Writes the coin sound of the cash balance card.

Two short bell-like tones (B5 then E6, the classic "coin" interval), each a
sine with a few quiet overtones and an exponential decay, mono 16-bit PCM at
22 050 Hz, about 0.45 s long. Run it from this folder to rebuild the file:

    python3 make_coin_sound.py
"""
import math
import struct
import wave

RATE = 22050
NAME = "mixkit-magical-coin-win-1936.wav"


def tone(freq, start, length, samples):
    for i in range(int(length * RATE)):
        t = i / RATE
        envelope = math.exp(-t * 9.0) * min(1.0, t * 400.0)
        value = (math.sin(2 * math.pi * freq * t)
                 + 0.35 * math.sin(2 * math.pi * freq * 2 * t)
                 + 0.12 * math.sin(2 * math.pi * freq * 3.01 * t))
        samples[int(start * RATE) + i] += 0.42 * envelope * value


def main():
    total = 0.46
    samples = [0.0] * int(total * RATE + 1)
    tone(987.77, 0.0, 0.09, samples)    # B5
    tone(1318.51, 0.075, 0.38, samples)  # E6
    peak = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(32767 * 0.8 * s / peak)) for s in samples)
    with wave.open(NAME, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main()
