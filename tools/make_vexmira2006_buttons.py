#!/usr/bin/env python3
"""Writes the 16 x 16 pictures of Vexmira-2006's animation buttons into
resources/vexmira-2006/: play.png (2002), stop.png (2003), pause.png (2004),
close.png (2005) and step.png (2006), drawn here pixel by pixel.

    python3 tools/make_vexmira2006_buttons.py resources/vexmira-2006
"""
import pathlib
import struct
import sys
import zlib

folder = pathlib.Path(sys.argv[1])
green, navy, red = (30, 150, 60), (20, 30, 110), (200, 30, 30)


def picture(draw):
    img = [[(0, 0, 0, 0)] * 16 for _ in range(16)]

    def put(x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            img[y][x] = c + (255,)

    draw(put)
    return img


def box(put, x1, y1, x2, y2, c):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            put(x, y, c)


def triangle(put, x0, x1, c):
    # Pointing right: from a full column at x0 to a point at x1, rows 2..13.
    for x in range(x0, x1 + 1):
        half = round(5.5 * (x1 - x) / max(x1 - x0, 1))
        for y in range(8 - half - 1, 8 + half + 1):
            put(x, y, c)


def cross(put, c):
    for i in range(3, 13):
        for d in (0, 1):
            put(i + d, i, c)
            put(15 - i - d, i, c)


PICTURES = {
    "play.png": lambda put: triangle(put, 4, 12, green),
    "stop.png": lambda put: box(put, 3, 3, 12, 12, navy),
    "pause.png": lambda put: (box(put, 4, 3, 6, 12, navy), box(put, 9, 3, 11, 12, navy)),
    "close.png": lambda put: cross(put, red),
    "step.png": lambda put: (triangle(put, 3, 9, green), box(put, 11, 2, 12, 13, navy)),
}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


for name, draw in PICTURES.items():
    img = picture(draw)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    (folder / name).write_bytes(png)
print("%d pictures" % len(PICTURES))
