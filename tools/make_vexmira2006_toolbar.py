#!/usr/bin/env python3
"""Writes resources/vexmira-2006/toolbar.png: the 16 x 16 pictures of
Vexmira-2006's tool-bar buttons side by side, in the order of
resources/vexmira-2006/toolbar_order.txt (tools/gen_vexmira2006_tables.py
writes it), drawn here pixel by pixel: arrows for the navigation bar, small
glyphs and letters for the rest.

    python3 tools/make_vexmira2006_toolbar.py resources/vexmira-2006
"""
import pathlib
import struct
import sys
import zlib

folder = pathlib.Path(sys.argv[1])
order = [int(l) for l in (folder / "toolbar_order.txt").read_text().split()]
N = len(order)
W, H = 16 * N, 16
img = [[(0, 0, 0, 0)] * W for _ in range(H)]

# A 3 x 5 font for the letters of the programs' buttons.
FONT = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "K": "101101110101101", "L": "100100100100111", "M": "101111111101101",
    "P": "110101110100100", "Q": "010101101110011", "R": "110101110101101", "S": "011100010001110",
    "T": "111010010010010", "V": "101101101101010", "X": "101101010101101", "Z": "111001010100111",
    "2": "110001010100111", "3": "110001010001110", "D2": "", "?": "110001010000010", "C1": "",
}
black, white, blue, yellow, grey, red, green, navy = (0, 0, 0), (255, 255, 255), (30, 60, 200), (230, 190, 40), \
    (120, 120, 120), (200, 30, 30), (30, 150, 60), (20, 30, 110)


def put(b, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        img[y][16 * b + x] = c + (255,)


def rect(b, x1, y1, x2, y2, c, fill=None):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            if x in (x1, x2) or y in (y1, y2):
                put(b, x, y, c)
            elif fill:
                put(b, x, y, fill)


def line(b, x1, y1, x2, y2, c):
    n = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(n + 1):
        put(b, round(x1 + (x2 - x1) * i / n), round(y1 + (y2 - y1) * i / n), c)


def letters(b, s, c, x0=None, y0=5):
    w = 4 * len(s) - 1
    x = (16 - w) // 2 if x0 is None else x0
    for ch in s:
        bits = FONT[ch]
        for k, bit in enumerate(bits):
            if bit == "1":
                put(b, x + k % 3, y0 + k // 3, c)
        x += 4


def badge(b, s, bg, fg=white):
    rect(b, 1, 2, 14, 13, black, bg)
    letters(b, s, fg)


def arrow(b, dx, dy, c=navy, bar=False):
    # A filled triangle pointing along (dx, dy), with a stop bar when asked.
    for t in range(6):
        for s in range(-t, t + 1):
            if dx:
                put(b, 8 + dx * (3 - t), 8 + s, c)
            else:
                put(b, 8 + s, 8 + dy * (3 - t), c)
    if bar:
        if dx:
            line(b, 8 + dx * 5, 2, 8 + dx * 5, 14, c)
        else:
            line(b, 2, 8 + dy * 5, 14, 8 + dy * 5, c)


def curve(b, c, pts):
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
        line(b, x1, y1, x2, y2, c)


peak = [(1, 13), (4, 12), (6, 4), (8, 12), (10, 10), (12, 6), (14, 13)]
PICTURES = {
    40014: lambda b: (rect(b, 1, 5, 14, 13, black, yellow), rect(b, 1, 3, 6, 5, black, yellow)),
    40044: lambda b: (rect(b, 1, 1, 14, 14, black, blue), rect(b, 4, 2, 11, 6, black, white),
                      rect(b, 5, 10, 10, 14, black, grey)),
    40122: lambda b: (rect(b, 4, 1, 11, 6, black, white), rect(b, 1, 6, 14, 12, black, grey),
                      rect(b, 4, 10, 11, 14, black, white)),
    40104: lambda b: badge(b, "ED", green), 40117: lambda b: badge(b, "P", blue), 40129: lambda b: badge(b, "K", red),
    40134: lambda b: badge(b, "D", navy), 40142: lambda b: badge(b, "I", green), 40135: lambda b: badge(b, "Q", red),
    40016: lambda b: (rect(b, 1, 1, 14, 14, black, white), curve(b, red, peak)),
    40108: lambda b: badge(b, "V", navy), 40112: lambda b: badge(b, "C", grey), 40161: lambda b: badge(b, "QS", red),
    40155: lambda b: badge(b, "S", grey), 40160: lambda b: badge(b, "B", blue), 40140: lambda b: badge(b, "X", grey),
    40128: lambda b: (rect(b, 1, 2, 14, 13, grey, black), letters(b, "C", white, 3)),
    40132: lambda b: (rect(b, 1, 5, 14, 13, black, yellow), letters(b, "E", black, 6, 7)),
    40107: lambda b: (rect(b, 3, 1, 12, 14, black, white), line(b, 5, 4, 10, 4, grey), line(b, 5, 7, 10, 7, grey),
                      line(b, 5, 10, 9, 10, grey)),
    40130: lambda b: (rect(b, 2, 2, 13, 13, blue, (120, 170, 240)), line(b, 2, 8, 13, 8, white),
                      line(b, 8, 2, 8, 13, white)),
    40019: lambda b: (curve(b, red, [(3, 4), (12, 4), (12, 12), (3, 12)]), arrow(b, -1, 0, red)),
    40005: lambda b: (rect(b, 2, 1, 11, 14, black, (200, 160, 110)), put(b, 9, 8, black), arrow(b, 1, 0, red)),
    40095: lambda b: badge(b, "F", green), 40099: lambda b: badge(b, "F", grey),
    40096: lambda b: badge(b, "P", green), 40097: lambda b: badge(b, "P", grey),
    40138: lambda b: badge(b, "B", green), 40139: lambda b: badge(b, "B", grey),
    40110: lambda b: (rect(b, 1, 1, 14, 14, black, white), rect(b, 6, 1, 10, 14, grey, (192, 192, 192))),
    40027: lambda b: (rect(b, 1, 1, 14, 14, black, white), curve(b, blue, peak)),
    40031: lambda b: (rect(b, 1, 1, 14, 14, black, white), rect(b, 4, 4, 11, 11, red), rect(b, 6, 6, 9, 9, blue)),
    40028: lambda b: (curve(b, blue, [(1, 14), (4, 13), (6, 8), (8, 13), (14, 14)]),
                      curve(b, red, [(3, 10), (6, 9), (8, 3), (10, 9), (15, 10)])),
    40125: lambda b: (curve(b, green, [(1, 12), (8, 4), (15, 12)]), curve(b, green, [(1, 12), (8, 15), (15, 12)]),
                      line(b, 8, 4, 8, 15, green)),
    40022: lambda b: badge(b, "3D" if False else "G", navy),
    40153: lambda b: badge(b, "R", grey), 40143: lambda b: badge(b, "CI" if False else "C", blue),
    40133: lambda b: arrow(b, -1, 0, navy, True), 40106: lambda b: arrow(b, -1, 0), 40109: lambda b: arrow(b, 1, 0),
    40116: lambda b: arrow(b, 1, 0, navy, True), 40118: lambda b: arrow(b, 0, -1), 40119: lambda b: arrow(b, 0, 1),
    40136: lambda b: (arrow(b, -1, 0, green), line(b, 1, 8, 14, 8, green)),
    40137: lambda b: (rect(b, 2, 4, 13, 12, green), line(b, 1, 8, 14, 8, green)),
    40113: lambda b: (rect(b, 2, 2, 13, 13, red), line(b, 2, 2, 13, 13, red)),
    40105: lambda b: (line(b, 8, 1, 8, 14, navy), line(b, 1, 8, 14, 8, navy), arrow(b, 1, 0)),
    40021: lambda b: (rect(b, 2, 2, 13, 13, black), rect(b, 5, 5, 10, 10, red, red)),
}
missing = [c for c in order if c not in PICTURES]
if missing:
    sys.exit("no picture for %s" % missing)
for b, c in enumerate(order):
    PICTURES[c](b)

raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
(folder / "toolbar.png").write_bytes(png)
print("%d pictures" % N)
