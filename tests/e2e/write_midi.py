#!/usr/bin/env python3
"""Writes a Standard MIDI File as sequencers write them, for the end-to-end tests.

  write_midi.py OUT --seconds S [--track-name-cp1252 TEXT] [--per-beat P] [--voices V]
                [--running-status-after-meta]

One track at 120 beats a minute (--bpm): a tune walking up and down a C major scale for S seconds, P notes
a beat (default 1), each sounded in V voices (from three octaves below, a whole tone apart) (default 1), so a large
file has V * P * 2 * S notes. --track-name-cp1252 stores the track name in Windows-1252, as older
sequencers do; --running-status-after-meta lets the notes run on the status of the note before a
text event between them, as some sequencers write it.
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
    p.add_argument("--track-name-cp1252", default=None)
    p.add_argument("--per-beat", type=int, default=1)
    p.add_argument("--bpm", type=int, default=120)
    p.add_argument("--voices", type=int, default=1)
    p.add_argument("--running-status-after-meta", action="store_true")
    a = p.parse_args()

    tpq = 480
    events = bytearray()
    events += var_len(0) + b"\xff\x51\x03" + (60_000_000 // a.bpm).to_bytes(3, "big")
    if a.track_name_cp1252 is not None:
        name = a.track_name_cp1252.encode("cp1252")
        events += var_len(0) + b"\xff\x03" + var_len(len(name)) + name
    scale = [60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62]
    step = tpq // a.per_beat
    gap = 0
    for i in range(int(a.seconds * a.bpm / 60 * a.per_beat)):
        keys = [scale[i % len(scale)] - 36 + (v % 40) * 2 for v in range(a.voices)]
        for v, key in enumerate(keys):
            if a.running_status_after_meta and i > 0 and v == 0:
                # A marker, then the note-on without its status byte: the last one was a note-off
                # (9x with velocity 0), so the running status is the note-on's.
                events += var_len(gap) + b"\xff\x06\x01m" + var_len(0) + bytes([key, 96])
            else:
                events += var_len(gap if v == 0 else 0) + bytes([0x90, key, 96])
        for v, key in enumerate(keys):
            events += var_len(step - 10 if v == 0 else 0) + bytes([0x90, key, 0])
        gap = 10
    events += var_len(0) + b"\xff\x2f\x00"
    with open(a.out, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


if __name__ == "__main__":
    main()
