#!/usr/bin/env python3
"""Writes resources/dunsolo/toolbar_main.png: the eight 16 x 16 pictures of
Dunsolo's main tool bar side by side (New, Open, Save, Dunsil, Output, Plot,
Help, Quit), drawn here pixel by pixel; and, given a second name, the 24
pictures of the plot window's two tool-bar rows (toolbar_plot.png).

    python3 tools/make_dunsolo_toolbar.py resources/dunsolo/toolbar_main.png \
        resources/dunsolo/toolbar_plot.png
"""
import math
import struct
import sys
import zlib

N = 8
W, H = 16 * N, 16
img = [[(0, 0, 0, 0)] * W for _ in range(H)]


def new_strip(n):
    global N, W, img
    N, W = n, 16 * n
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


def save(name):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in img)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(name, "wb").write(png)


save(sys.argv[1])
if len(sys.argv) < 3:
    sys.exit(0)


def ring(b, r, c, cx=7.5, cy=7.5, fill=False):
    for t in range(96):
        a = t / 96 * 2 * math.pi
        if fill:
            for q in range(int(r * 4) + 1):
                put(b, round(cx + q / 4 * math.cos(a)), round(cy + q / 4 * math.sin(a)), c)
        else:
            put(b, round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), c)


def letter(b, text, x, y, c):
    # Letters of a 3 x 5 font.
    font = {"X": ["101", "101", "010", "101", "101"], "Y": ["101", "101", "010", "010", "010"],
            "Z": ["111", "001", "010", "100", "111"], "+": ["000", "010", "111", "010", "000"],
            "-": ["000", "000", "111", "000", "000"], "W": ["101", "101", "101", "111", "101"],
            "P": ["110", "101", "110", "100", "100"], "S": ["011", "100", "010", "001", "110"],
            "A": ["010", "101", "111", "101", "101"], "I": ["111", "010", "010", "010", "111"],
            "L": ["100", "100", "100", "100", "111"], "B": ["110", "101", "110", "101", "110"],
            "F": ["111", "100", "110", "100", "100"], "1": ["010", "110", "010", "010", "111"]}
    for n, ch in enumerate(text):
        for r, row in enumerate(font[ch]):
            for q, bit in enumerate(row):
                if bit == "1":
                    put(b, x + 4 * n + q, y + r, c)


# The plot window: first row 40072 40074 40075 40076 | 40034 40036 40037 40048
# 40004 | 40030 40032 | 40040 40041 40042 40043 | 40044 | 40033, then the
# second row 40035 40038 40047 40006 | 40049 | 40002 40003.
new_strip(24)
orange, cyan, magenta = (240, 140, 20), (20, 180, 200), (180, 40, 160)
for r, c in ((6.5, blue), (4.5, green), (2.5, red)):          # 0 contour lines
    ring(0, r, c)
for r, c in ((6.5, blue), (4.5, green), (2.5, red)):          # 1 filled contours
    ring(1, r, c, fill=True)
for x in range(16):                                             # 2 a surface
    put(2, x, 12 - round(5 * math.exp(-((x - 7.5) / 3.5) ** 2)), blue)
line(2, 0, 15, 6, 12, black)
line(2, 6, 12, 15, 12, black)
ring(3, 6, orange, fill=True)                                   # 3 isosurface
ring(3, 6, black)
letter(4, "XYZ", 2, 5, black)                                   # 4 view direction
letter(5, "+", 2, 5, green)                                     # 5, 6 layer up, down
rect(5, 8, 2, 13, 13, black, white)
letter(6, "-", 2, 5, red)
rect(6, 8, 2, 13, 13, black, white)
for y in (3, 6, 9, 12):                                         # 7 adding layers
    line(7, 3, y, 12, y - 2, blue)
letter(7, "+", 12, 10, green)
for k in range(3):                                              # 8 simulation
    rect(8, 2 + 3 * k, 3 + 2 * k, 9 + 3 * k, 10 + 2 * k, black, white)
line(9, 7, 1, 7, 14, red)                                       # 9 pointer
line(9, 1, 7, 14, 7, red)
ring(10, 3, magenta, 5, 5, fill=True)                           # 10 atoms
ring(10, 3, cyan, 10, 10, fill=True)
rect(11, 1, 6, 14, 12, black, grey)                             # 11 print
rect(11, 4, 2, 11, 6, black, white)
letter(12, "W", 6, 5, blue)                                     # 12 metafile
rect(12, 2, 1, 13, 14, black)
letter(13, "PS", 4, 5, blue)                                    # 13 PostScript
rect(13, 2, 1, 13, 14, black)
letter(14, "A", 6, 5, blue)                                     # 14 ASCII
rect(14, 2, 1, 13, 14, black)
letter(15, "I", 6, 5, black)                                    # 15 initialise
ring(15, 6, black)
line(16, 3, 3, 12, 12, red)                                     # 16 exit
line(16, 12, 3, 3, 12, red)
rect(17, 2, 2, 13, 13, black)                                   # 17 limits
rect(17, 5, 5, 10, 10, red)
line(18, 1, 12, 6, 3, blue)                                     # 18 plane
line(18, 6, 3, 14, 5, blue)
line(18, 14, 5, 9, 14, blue)
line(18, 9, 14, 1, 12, blue)
for k, c in enumerate((blue, green, orange, red)):              # 19 levels
    line(19, 2, 3 + 3 * k, 13, 3 + 3 * k, c)
letter(20, "L", 6, 5, grey)                                     # 20 perspective
rect(21, 2, 2, 13, 13, black)                                   # 21 legends
for k, c in enumerate((blue, green, red)):
    line(21, 4, 5 + 3 * k, 6, 5 + 3 * k, c)
    line(21, 8, 5 + 3 * k, 11, 5 + 3 * k, black)
rect(22, 2, 2, 13, 13, black, (20, 20, 20))                     # 22 background
letter(22, "B", 6, 5, white)
rect(23, 2, 2, 13, 13, black, white)                            # 23 foreground
letter(23, "F", 6, 5, black)
save(sys.argv[2])
