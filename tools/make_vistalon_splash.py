#!/usr/bin/env python3
"""Draws Vistalon's start-up picture (bitmap 1199): a rutile-like cell of lit
spheres joined by bonds on a dark blue ground, 320 x 200 pixels, written as a
PNG of our own.

    python3 tools/make_vistalon_splash.py resources/vistalon/splash.png
"""
import math
import struct
import sys
import zlib

W, H = 320, 200
BG = (16, 24, 64)


def png(path, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# Ti at the corners and the centre, O around the centre (fractional), seen
# turned a little so that depth shows.
ti = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)] + [(0.5, 0.5, 0.5)]
u = 0.305
o = [(u, u, 0), (1 - u, 1 - u, 0), (u, u, 1), (1 - u, 1 - u, 1), (0.5 + u, 0.5 - u, 0.5), (0.5 - u, 0.5 + u, 0.5)]
cell = (4.59, 4.59, 2.96)


def view(p):
    x, y, z = ((p[0] - 0.5) * cell[0], (p[1] - 0.5) * cell[1], (p[2] - 0.5) * cell[2])
    a, b = math.radians(35), math.radians(-20)
    x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
    y, z = y * math.cos(b) - z * math.sin(b), y * math.sin(b) + z * math.cos(b)
    s = 26.0
    return (W / 2 + s * x, H / 2 - s * y, z)


rows = [[BG] * W for _ in range(H)]
depth = [[-1e9] * W for _ in range(H)]


def plot(x, y, z, col):
    if 0 <= x < W and 0 <= y < H and z > depth[y][x]:
        depth[y][x] = z
        rows[y][x] = col


def sphere(c, r, col):
    cx, cy, cz = c
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            dx, dy = (x - cx) / r, (y - cy) / r
            q = dx * dx + dy * dy
            if q > 1:
                continue
            nz = math.sqrt(1 - q)
            lit = max(0.0, -0.4 * dx - 0.5 * dy + 0.77 * nz)
            spec = lit ** 24
            shade = tuple(min(255, int(v * (0.25 + 0.75 * lit) + 255 * 0.6 * spec)) for v in col)
            plot(x, y, cz + nz * r / 26.0, shade)


def bond(p, q, col):
    n = int(max(abs(p[0] - q[0]), abs(p[1] - q[1]))) * 2 + 1
    for k in range(n + 1):
        t = k / n
        x, y, z = (p[i] + t * (q[i] - p[i]) for i in range(3))
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                plot(int(x) + dx, int(y) + dy, z - 0.5, col)


pt = [view(p) for p in ti]
po = [view(p) for p in o]
edges = [(i, j) for i in range(8) for j in range(i + 1, 8) if sum(a != b for a, b in zip(ti[i], ti[j])) == 1]
for i, j in edges:
    bond(pt[i], pt[j], (150, 150, 170))
for a, pa in zip(ti, pt):
    for b, pb in zip(o, po):
        d = math.dist([a[k] * cell[k] for k in range(3)], [b[k] * cell[k] for k in range(3)])
        if d < 2.1:
            bond(pa, pb, (200, 200, 200))
for p in pt:
    sphere(p, 11, (90, 150, 230))
for p in po:
    sphere(p, 8, (230, 60, 50))
png(sys.argv[1], rows)
