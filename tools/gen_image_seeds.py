#!/usr/bin/env python3
"""Writes the seed pictures of the image readers' fuzz target: a 5 x 3 PNG of
each colour type the reader takes, with each row filter, and 24- and 32-bit
BMP files (bottom-up and top-down).

    tools/gen_image_seeds.py fuzz/corpus/images
"""
import struct
import sys
import zlib
from pathlib import Path


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(raw, prev, bpp, filt):
    out = []
    for i, v in enumerate(raw):
        a = raw[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = (0, a, b, (a + b) // 2, paeth(a, b, c))[filt]
        out.append((v - pred) & 255)
    return bytes(out)


def png(width, height, colour_type, channels, filt, palette=None):
    # Pixel bytes (x * 40 + y * 70 + c * 25) mod 256, written through the given row filter.
    rows = b""
    prev = [0] * (width * channels)
    for y in range(height):
        raw = [((x * 40 + y * 70 + c * 25) & 255) for x in range(width) for c in range(channels)]
        rows += bytes([filt]) + filtered(raw, prev, channels, filt)
        prev = raw
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def bmp(width, height, bits, top_down):
    stride = (width * bits // 8 + 3) & ~3
    pixels = b""
    for y in range(height):
        row = b"".join(bytes([(x * 50) & 255, (y * 80) & 255, 200] + ([255] if bits == 32 else [])) for x in range(width))
        pixels += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 54) + header + pixels


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for kind, channels in ((0, 1), (2, 3), (4, 2), (6, 4)):
        for filt in range(5):
            (out / f"png_{kind}_{filt}.png").write_bytes(png(5, 3, kind, channels, filt))
    (out / "png_palette.png").write_bytes(png(5, 3, 3, 1, 0, bytes(v for i in range(256) for v in (i, i, i))))
    (out / "bmp24.bmp").write_bytes(bmp(5, 3, 24, False))
    (out / "bmp32_top_down.bmp").write_bytes(bmp(5, 3, 32, True))


if __name__ == "__main__":
    main()
