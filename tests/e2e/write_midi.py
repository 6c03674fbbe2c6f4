#!/usr/bin/env python3
"""Writes a Standard MIDI File as sequencers write them, for the end-to-end tests.

  write_midi.py OUT --seconds S [--track-name-latin1 TEXT]

One track at 120 beats a minute: a tune of quarter notes walking up and down a C major scale for S
seconds. --track-name-latin1 stores the track name in Latin-1, as older sequencers do.
"""
import argparse
import struct


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--seconds", type=float, required=True)
    p.add_argument("--track-name-latin1", default=None)
    a = p.parse_args()

    tpq = 480
    events = bytearray()
    events += var_len(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")  # 120 bpm
    if a.track_name_latin1 is not None:
        name = a.track_name_latin1.encode("latin-1")
        events += var_len(0) + b"\xff\x03" + var_len(len(name)) + name
    scale = [60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62]
    gap = 0
    for i in range(int(a.seconds * 2)):
        key = scale[i % len(scale)]
        events += var_len(gap) + bytes([0x90, key, 96])
        events += var_len(tpq - 40) + bytes([0x80, key, 0])
        gap = 40
    events += var_len(0) + b"\xff\x2f\x00"
    with open(a.out, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


if __name__ == "__main__":
    main()
