#!/usr/bin/env python3
"""Reads a Y4M file VLC wrote and prints: frames, distinct frames (VLC
shows a picture again when no new one comes for 80 ms; those repeats
are not counted), black frames, and the smallest number of bytes by
which two distinct consecutive frames differ."""
import sys

data = open(sys.argv[1], "rb").read()
header_end = data.index(b"\n")
fields = data[:header_end].split()
width = int(next(f[1:] for f in fields if f.startswith(b"W")))
height = int(next(f[1:] for f in fields if f.startswith(b"H")))
size = width * height * 3 // 2
frames, distinct, black, least_change = 0, 0, 0, None
previous = None
at = header_end + 1
while at < len(data):
    line_end = data.index(b"\n", at)
    picture = data[line_end + 1:line_end + 1 + size]
    at = line_end + 1 + size
    frames += 1
    if picture == previous:
        continue
    distinct += 1
    # Black in limited-range luma: nothing brighter than 16 (+ rounding).
    if max(picture[:width * height]) <= 18:
        black += 1
    if previous is not None:
        changed = sum(1 for a, b in zip(picture[:width * height], previous[:width * height]) if a != b)
        least_change = changed if least_change is None else min(least_change, changed)
    previous = picture
print(frames, distinct, black, least_change if least_change is not None else 0)
