#!/usr/bin/env python3
"""Writes the save reader's seed corpus and its regression inputs (run from this folder)."""
import os
import struct

LIB = b"Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
LIST = (b"System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
        b"PublicKeyToken=b77a5c561934e089]]")


def i32(v):
    return struct.pack("<i", v)


def text(s):
    out, n = b"", len(s)
    while True:
        b = n & 0x7F
        n >>= 7
        out += bytes([b | (0x80 if n else 0)])
        if not n:
            return out + s


def save(level, skin, default, bought, capacity, version, end_game):
    out = b"\x00" + i32(1) + i32(-1) + i32(1) + i32(0)
    out += b"\x0c" + i32(2) + text(LIB)
    names = [b"currentLevelId", b"currentSkinSetId", b"defaultSkinSetId", b"boughtSkinSetIds", b"endGameSkinSetData"]
    out += b"\x05" + i32(1) + text(b"UserData") + i32(5) + b"".join(text(n) for n in names)
    out += bytes([0, 0, 0, 3, 7]) + b"\x08\x08\x08" + text(LIST) + b"\x08" + i32(2)
    items_id = 4 if end_game is None else 5
    out += i32(level) + i32(skin) + i32(default) + b"\x09" + i32(3)
    out += b"\x0a" if end_game is None else b"\x09" + i32(4)
    out += b"\x04" + i32(3) + text(LIST) + i32(3) + text(b"_items") + text(b"_size") + text(b"_version")
    out += bytes([7, 0, 0, 8, 8, 8]) + b"\x09" + i32(items_id) + i32(len(bought)) + i32(version)
    if end_game is not None:
        out += b"\x0f" + i32(4) + i32(len(end_game)) + b"\x08" + b"".join(i32(v) for v in end_game)
    items = bought + [0] * (capacity - len(bought))
    out += b"\x0f" + i32(items_id) + i32(len(items)) + b"\x08" + b"".join(i32(v) for v in items)
    return out + b"\x0b"


def amplification(name_length, copies):
    # One class, then many nine-byte records that each copy its long name.
    out = b"\x00" + i32(1) + i32(-1) + i32(1) + i32(0)
    out += b"\x02" + i32(1) + text(b"C" * name_length) + i32(0)
    for object_id in range(2, copies + 2):
        out += b"\x01" + i32(object_id) + i32(1)
    return out + b"\x0b"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


write("save_corpus/fresh.vp", save(0, 0, 0, [0], 4, 1, None))
write("save_corpus/progress.vp", save(12, 3, 0, [0, 3, 5], 4, 3, [6, 25]))
write("save_corpus/all_done.vp", save(38, 7, 0, [0, 1, 2, 3, 4, 5, 6, 7], 8, 8, [-1, 0]))
# Asks the reader for about 2 GB from 280 KB: far over the fuzzing memory limit unless it has a budget.
write("regressions/save/amplification.vp", amplification(100000, 20000))
