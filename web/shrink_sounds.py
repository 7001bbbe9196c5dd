#!/usr/bin/env python3
"""Copies the game's WAV files for the page at a size a phone downloads quickly: mono 8-bit, at half
the rate, and a quarter for the long music tracks (named music_*)."""
import array
import sys
import wave
from pathlib import Path


def shrink(src: Path, dst: Path, factor: int) -> None:
    with wave.open(str(src), "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2:
        raise SystemExit(f"{src}: expected 16-bit samples")
    s = array.array("h", frames)
    if sys.byteorder == "big":
        s.byteswap()
    step = channels * factor
    # Averaging every channel of `factor` frames mixes down and filters before dropping the rate.
    n = len(s) // step
    out = [sum(s[i * step:(i + 1) * step]) // step for i in range(n)]
    with wave.open(str(dst), "wb") as w:
        w.setnchannels(1)
        w.setframerate(rate // factor)
        w.setsampwidth(1)
        w.writeframes(bytes((v >> 8) + 128 for v in out))


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: shrink_sounds.py SOURCE_DIR OUTPUT_DIR", file=sys.stderr)
        return 2
    src, dst = Path(sys.argv[1]), Path(sys.argv[2])
    dst.mkdir(parents=True, exist_ok=True)
    for f in sorted(src.glob("*.wav")):
        target = dst / f.name
        if target.exists() and target.stat().st_mtime >= f.stat().st_mtime:
            continue
        shrink(f, target, 4 if f.name.startswith("music_") else 2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
