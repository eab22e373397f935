#!/usr/bin/python3
"""Draws the window icon of each GUI program into resources/<program>/: a
32 x 32 PNG (a rounded square of the program's colour with its initial in
white) and icon.kres, which names it as the program's icon.

    tools/gen_program_icons.py [project root]
"""
import os
import struct
import sys
import zlib

# program: (initial, red, green, blue)
PROGRAMS = {
    "bextral": ("B", 0x1f, 0x5f, 0xa8),
    "dunsolo": ("D", 0x6a, 0x3d, 0x9a),
    "irvantex": ("I", 0x2a, 0x7f, 0x62),
    "kelvarox": ("K", 0xa8, 0x3a, 0x32),
    "muldex": ("M", 0x8a, 0x5a, 0x10),
    "pendrask": ("P", 0x2f, 0x4f, 0x7f),
    "plinnar": ("P", 0x1f, 0x7a, 0x8c),
    "quorbar": ("Q", 0x55, 0x55, 0x55),
    "seraphy": ("S", 0x7a, 0x2f, 0x6e),
    "sorvanex": ("S", 0x3a, 0x6e, 0x1f),
    "spagorn": ("S", 0xb0, 0x60, 0x10),
    "vexmira": ("V", 0x10, 0x3c, 0x78),
    "vexmira-2006": ("V", 0x0c, 0x6c, 0xb0),
    "vistalon": ("V", 0x8c, 0x1f, 0x3f),
}

# 5 x 7 letters, one string a row.
GLYPHS = {
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
}

SIZE, SCALE, RADIUS = 32, 4, 6
ICON_BITMAP = 32001  # above every bitmap number the programs use


def pixels(letter, rgb):
    rows = []
    glyph = GLYPHS[letter]
    x0, y0 = (SIZE - 5 * SCALE) // 2, (SIZE - 7 * SCALE) // 2
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            # Outside the rounded corners: transparent.
            cx = min(max(x, RADIUS), SIZE - 1 - RADIUS)
            cy = min(max(y, RADIUS), SIZE - 1 - RADIUS)
            if (x - cx) ** 2 + (y - cy) ** 2 > RADIUS * RADIUS:
                row += bytes((0, 0, 0, 0))
                continue
            gx, gy = (x - x0) // SCALE, (y - y0) // SCALE
            if 0 <= gx < 5 and 0 <= gy < 7 and x >= x0 and y >= y0 and glyph[gy][gx] == "1":
                row += bytes((255, 255, 255, 255))
            else:
                row += bytes((*rgb, 255))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for program, (letter, r, g, b) in sorted(PROGRAMS.items()):
        folder = os.path.join(root, "resources", program)
        os.makedirs(folder, exist_ok=True)
        name = program + "_icon.png"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(pixels(letter, (r, g, b))))
        with open(os.path.join(folder, "icon.kres"), "w") as f:
            f.write("# The program's window icon (drawn by tools/gen_program_icons.py).\n")
            f.write('bitmap %d "%s"\n' % (ICON_BITMAP, name))
            f.write("icon %d\n" % ICON_BITMAP)
    print("%d icons written" % len(PROGRAMS))


if __name__ == "__main__":
    main()
