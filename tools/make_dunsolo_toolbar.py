#!/usr/bin/env python3
"""Writes resources/dunsolo/toolbar_main.png: the eight 16 x 16 pictures of
Dunsolo's main tool bar side by side (New, Open, Save, Dunsil, Output, Plot,
Help, Quit), drawn here pixel by pixel.

    python3 tools/make_dunsolo_toolbar.py resources/dunsolo/toolbar_main.png
"""
import math
import struct
import sys
import zlib

N = 8
W, H = 16 * N, 16
img = [[(0, 0, 0, 0)] * W for _ in range(H)]


def put(b, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        img[y][16 * b + x] = c + (255,)


def rect(b, x1, y1, x2, y2, c, fill=None):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            edge = x in (x1, x2) or y in (y1, y2)
            if edge:
                put(b, x, y, c)
            elif fill:
                put(b, x, y, fill)


def line(b, x1, y1, x2, y2, c):
    n = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(n + 1):
        put(b, round(x1 + (x2 - x1) * i / n), round(y1 + (y2 - y1) * i / n), c)


black, white, blue, yellow, grey, red, green = (0, 0, 0), (255, 255, 255), (30, 60, 200), (230, 190, 40), \
    (120, 120, 120), (200, 30, 30), (30, 150, 60)
# New: a blank page with a folded corner.
rect(0, 3, 1, 12, 14, black, white)
line(0, 9, 1, 12, 4, black)
# Open: a yellow folder.
rect(1, 1, 5, 14, 13, black, yellow)
rect(1, 1, 3, 6, 5, black, yellow)
# Save: a blue disk with its label.
rect(2, 1, 1, 14, 14, black, blue)
rect(2, 4, 2, 11, 6, black, white)
rect(2, 5, 10, 10, 14, black, grey)
# Dunsil: the Fourier sum, a sigma over a wave.
for x in range(1, 15):
    put(3, x, 12 - round(2.5 * math.sin(x / 14 * 2 * math.pi)), green)
line(3, 4, 2, 11, 2, black)
line(3, 4, 2, 8, 5, black)
line(3, 8, 5, 4, 8, black)
line(3, 4, 8, 11, 8, black)
# Output: a page of lines.
rect(4, 3, 1, 12, 14, black, white)
for y in (4, 6, 8, 10, 12):
    line(4, 5, y, 10, y, grey)
# Plot: contour rings.
for r, c in ((6.5, blue), (4.5, green), (2.5, red)):
    for t in range(64):
        a = t / 64 * 2 * math.pi
        put(5, round(7.5 + r * math.cos(a)), round(7.5 + r * math.sin(a)), c)
# Help: a question mark.
for t in range(24):
    a = math.pi * (1.0 - t / 16)
    put(6, round(7.5 + 3.5 * math.cos(a)), round(5 - 3 * math.sin(a)), blue)
line(6, 8, 7, 8, 10, blue)
put(6, 8, 13, blue)
put(6, 7, 13, blue)
# Quit: a red cross.
line(7, 3, 3, 12, 12, red)
line(7, 4, 3, 13, 12, red)
line(7, 12, 3, 3, 12, red)
line(7, 13, 3, 4, 12, red)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in img)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
