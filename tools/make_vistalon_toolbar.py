#!/usr/bin/env python3
"""Draws Vistalon's tool-bar pictures (16 x 16, of our own): a tile in the
colour of the button's group with one or two letters; a button that hides
something has a red stroke across its tile. gen_vistalon_resources.py calls
write_strip with each tool bar's commands in order; alone:

    python3 tools/make_vistalon_toolbar.py strip.png 40120 40115 ...
"""
import struct
import sys
import zlib

# command: (letters, group, hides)
PICTURES = {
    40120: ("NW", 0, False), 40115: ("OP", 0, False), 40122: ("RL", 0, False), 40117: ("SV", 0, False),
    40118: ("SA", 0, False), 40121: ("ED", 0, False), 40108: ("BG", 1, False),
    40103: ("C", 2, True), 40104: ("C1", 2, False), 40102: ("CM", 2, False), 40101: ("CC", 2, False),
    40107: ("AX", 3, True), 40105: ("AX", 3, False),
    40106: ("AT", 4, True), 40110: ("AT", 4, False), 40116: ("H", 4, False), 40111: ("H", 4, True),
    40109: ("BD", 5, True), 40112: ("BD", 5, False), 40114: ("MM", 6, True), 40113: ("MM", 6, False),
}
COLOURS = [(70, 110, 170), (120, 120, 120), (90, 90, 150), (60, 140, 80), (170, 90, 50), (130, 100, 60),
           (150, 60, 130)]
FONT = {  # 3 x 5
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "G": "011100101101011", "H": "101101111101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010", "P": "110101110100100",
    "R": "110101110101101", "S": "011100010001110", "T": "111010010010010", "V": "101101101101010",
    "W": "101101111111101", "X": "101101010101101", "1": "010110010010111",
}


def draw(letters, group, hides):
    tile = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    c = COLOURS[group]
    for y in range(1, 15):
        for x in range(1, 15):
            edge = x in (1, 14) or y in (1, 14)
            tile[y][x] = (tuple(v // 2 for v in c) if edge else c) + (255,)
    x0 = (16 - (4 * len(letters) - 1)) // 2
    for k, ch in enumerate(letters):
        bits = FONT[ch]
        for r in range(5):
            for col in range(3):
                if bits[3 * r + col] == "1":
                    tile[5 + r][x0 + 4 * k + col] = (255, 255, 255, 255)
    if hides:
        for i in range(2, 14):
            for d in (0, 1):
                if i + d < 15:
                    tile[i + d][15 - i] = (220, 30, 30, 255)
    return tile


def write_strip(path, commands):
    tiles = [draw(*PICTURES[c]) for c in commands]
    rows = [[px for t in tiles for px in t[y]] for y in range(16)]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16 * len(tiles), 16, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_strip(sys.argv[1], [int(a) for a in sys.argv[2:]])
