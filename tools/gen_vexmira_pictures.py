#!/usr/bin/env python3
"""Draws the tool-bar pictures of Vexmira (16 x 16 PNG files of our own) and
writes resources/vexmira/vexmira.kres, which names them as bitmaps 1 to 34
(the named pictures, in the order of the tool-bar description) and 106, 108,
109, 110, 113, 115 (the six standard pictures: delete, open, save, preview,
find, print).

    python3 tools/gen_vexmira_pictures.py resources/vexmira
"""
import pathlib
import struct
import sys
import zlib

NAMES = ["frame_increase", "frame_decrease", "left_stop", "left_arrow", "right_arrow", "right_stop", "right_left",
         "left_right", "xmin_xmax", "bas_haut", "haut_bas", "ymin_ymax", "up_arrow", "down_arrow", "profile_fit",
         "edit_pcr", "pendrask", "kelvarox", "dunsolo", "quorvel", "open_PRF", "vistalon", "view_cif", "zqp_cyc",
         "zqp_seq", "zqp_cyc_hkl", "bextral", "hkl_moins", "hkl_plus", "PRF_moins", "PRF_plus", "DOS",
         "run_explorer", "RESET"]
STANDARD = {6: "delete", 8: "open", 9: "save", 10: "preview", 13: "find", 15: "print"}

# A 3 x 5 font for the labels.
FONT = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "H": "101101111101101", "I": "111010010010111",
    "K": "101101110101101", "L": "100100100100111", "M": "101111111101101", "N": "110101101101101",
    "O": "010101101101010", "P": "110101110100100", "Q": "010101101110011", "R": "110101110101101",
    "S": "011100010001110", "T": "111010010010010", "V": "101101101101010", "X": "101101010101101",
    "U": "101101101101111", "Y": "101101010010010", "Z": "111001010100111", "+": "000010111010000", "-": "000000111000000",
}


def canvas():
    return [[(0, 0, 0, 0)] * 16 for _ in range(16)]


def put(c, x, y, col):
    if 0 <= x < 16 and 0 <= y < 16:
        c[y][x] = col


def box(c, x0, y0, x1, y1, col, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(c, x, y, col)
            elif fill:
                put(c, x, y, fill)


def label(c, text, y, col):
    w = 4 * len(text) - 1
    x = (16 - w) // 2
    for ch in text:
        bits = FONT[ch]
        for i, b in enumerate(bits):
            if b == "1":
                put(c, x + i % 3, y + i // 3, col)
        x += 4


def arrow(c, direction, col, x0=8, stop=False):
    # A filled triangle pointing left, right, up or down, with a bar for "stop".
    for i in range(6):
        for j in range(-i, i + 1):
            if direction in ("left", "right"):
                x = 3 + i if direction == "left" else 12 - i
                put(c, x, 8 + j, col)
            else:
                y = 3 + i if direction == "up" else 12 - i
                put(c, 8 + j, y, col)
    if stop:
        for k in range(2, 14):
            if direction == "left":
                put(c, 1, k, col)
            elif direction == "right":
                put(c, 14, k, col)


BLUE, RED, GREEN, DARK, GREY = (20, 60, 190, 255), (200, 30, 30, 255), (20, 140, 40, 255), (30, 30, 30, 255), \
    (120, 120, 120, 255)
PAPER = (250, 250, 235, 255)


def picture(name):
    c = canvas()
    n = name.lower()
    if n in ("frame_increase", "frame_decrease"):
        box(c, 1, 3, 14, 12, DARK)
        label(c, "+" if n.endswith("increase") else "-", 5, BLUE)
    elif n in ("left_arrow", "right_arrow", "up_arrow", "down_arrow"):
        arrow(c, n.split("_")[0], BLUE)
    elif n in ("left_stop", "right_stop"):
        arrow(c, n.split("_")[0], BLUE, stop=True)
    elif n in ("right_left", "left_right", "bas_haut", "haut_bas"):
        horizontal = n in ("right_left", "left_right")
        inward = n in ("right_left", "haut_bas")
        for k in range(2, 14):
            put(c, k, 8, GREY) if horizontal else put(c, 8, k, GREY)
        for i in range(4):
            for j in range(-i, i + 1):
                a, b = (1 + i, 14 - i) if not inward else (6 - i, 9 + i)
                if horizontal:
                    put(c, a, 8 + j, BLUE), put(c, b, 8 + j, BLUE)
                else:
                    put(c, 8 + j, a, BLUE), put(c, 8 + j, b, BLUE)
    elif n in ("xmin_xmax", "ymin_ymax"):
        box(c, 1, 1, 14, 14, GREY)
        label(c, "X" if n[0] == "x" else "Y", 2, BLUE)
        label(c, "+-", 9, RED)
    elif n == "profile_fit":
        for x in range(16):
            h = int(11 * 2.718 ** (-((x - 7.5) / 2.5) ** 2))
            for y in range(14 - h, 15):
                put(c, x, y, GREEN if y > 13 - h else RED)
    elif n == "run_explorer":
        box(c, 1, 4, 14, 13, (180, 140, 30, 255), (240, 200, 80, 255))
        box(c, 1, 2, 6, 4, (180, 140, 30, 255), (240, 200, 80, 255))
    else:
        text = {"edit_pcr": "PCR", "pendrask": "PEN", "kelvarox": "KEL", "dunsolo": "DUN", "quorvel": "Q",
                "open_prf": "PRF", "vistalon": "VIS", "view_cif": "CIF", "zqp_cyc": "CYC", "zqp_seq": "SEQ",
                "zqp_cyc_hkl": "HKL", "bextral": "BEX", "hkl_moins": "HK-", "hkl_plus": "HK+", "prf_moins": "PR-",
                "prf_plus": "PR+", "dos": "DOS", "reset": "RST"}[n]
        box(c, 0, 1, 15, 14, DARK, PAPER)
        label(c, text[:3], 6, RED if n in ("reset", "quorvel") else BLUE)
    return c


def standard(kind):
    c = canvas()
    if kind == "delete":
        for k in range(3, 13):
            put(c, k, k, RED), put(c, 15 - k, k, RED), put(c, k + 1, k, RED), put(c, 16 - k, k, RED)
    elif kind == "open":
        box(c, 1, 4, 14, 13, (180, 140, 30, 255), (240, 200, 80, 255))
        arrow(c, "up", GREEN)
    elif kind == "save":
        box(c, 2, 2, 13, 13, DARK, BLUE)
        box(c, 4, 2, 11, 6, DARK, PAPER)
    elif kind == "preview":
        box(c, 3, 1, 12, 14, DARK, PAPER)
        for y in (4, 7, 10):
            for x in range(5, 11):
                put(c, x, y, GREY)
    elif kind == "find":
        box(c, 2, 2, 9, 9, DARK)
        for k in range(9, 15):
            put(c, k, k, DARK), put(c, k, k - 1, DARK)
    elif kind == "print":
        box(c, 4, 1, 11, 6, DARK, PAPER)
        box(c, 1, 6, 14, 12, DARK, GREY)
        box(c, 4, 10, 11, 14, DARK, PAPER)
    return c


def png(c):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in c)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
lines = ["# Written by tools/gen_vexmira_pictures.py; do not edit.",
         "# The tool-bar pictures: the named ones 1 to 34, the standard ones 100 + their number."]
assert len(NAMES) == 34
for i, name in enumerate(NAMES, 1):
    (out / f"{name}.png").write_bytes(png(picture(name)))
    lines.append(f'bitmap {i} "{name}.png"')
for k, kind in STANDARD.items():
    (out / f"standard_{kind}.png").write_bytes(png(standard(kind)))
    lines.append(f'bitmap {100 + k} "standard_{kind}.png"')
(out / "vexmira.kres").write_text("\n".join(lines) + "\n")
print(f"{len(NAMES) + len(STANDARD)} pictures in {out}")
