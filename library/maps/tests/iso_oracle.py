#!/usr/bin/python3
"""Checks iso_surfaces against independent libraries.

usage: iso_oracle.py <iso_dump> volume|contour

volume: triangle-form meshes of spheres, ellipsoids and tori sampled on grids
  of 24 to 48 points: the volume they enclose (divergence theorem over the
  triangles, which must face outwards) within a tenth of a grid step times the
  surface area (seen: under 0.04) of the analytic volume and of the volume
  enclosed by skimage.measure.marching_cubes on the same grid at the same level.
contour: CONREC contours of f = x + y, x^2 + y^2 and a smooth random field:
  the total length per level against matplotlib's contour (allsegs), exact
  for the linear field and within the grid's error otherwise.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import matplotlib  # a missing oracle fails the test
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from skimage import measure

FAILS = []


def fail(msg):
    FAILS.append(msg)
    print("FAIL", msg)


class Dump:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line, width):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        head = self.p.stdout.readline().split()
        n = int(head[0])
        rows = [list(map(float, self.p.stdout.readline().split())) for _ in range(n)]
        return head, np.array(rows).reshape(n, width)


def write_grid(a, tmp):
    path = os.path.join(tmp, "grid.bin")
    np.asarray(a, dtype=np.float32).ravel(order="F").tofile(path)
    return path


def volume_of(tri):
    """Signed volume enclosed by triangles (n, 3, 3)."""
    return float(np.einsum("ij,ij->i", tri[:, 0], np.cross(tri[:, 1], tri[:, 2])).sum() / 6.0)


def check_volume(dump, tmp):
    shapes = []
    for n in (24, 36, 48):
        c = np.array([0.47, 0.52, 0.49]) * n
        r = 0.3 * n
        shapes.append(("sphere n=%d" % n, n, lambda x, y, z, c=c, r=r: r - np.sqrt((x - c[0]) ** 2 + (y - c[1]) ** 2 + (z - c[2]) ** 2),
                       4 / 3 * math.pi * r ** 3, 4 * math.pi * r ** 2))
        ax = np.array([0.33, 0.25, 0.18]) * n

        def ell(x, y, z, c=c, ax=ax):
            return 1.0 - np.sqrt(((x - c[0]) / ax[0]) ** 2 + ((y - c[1]) / ax[1]) ** 2 + ((z - c[2]) / ax[2]) ** 2)
        p = 1.6075
        area = 4 * math.pi * (((ax[0] * ax[1]) ** p + (ax[0] * ax[2]) ** p + (ax[1] * ax[2]) ** p) / 3) ** (1 / p)
        shapes.append(("ellipsoid n=%d" % n, n, ell, 4 / 3 * math.pi * ax.prod(), area))
        R, rr = 0.27 * n, 0.11 * n

        def torus(x, y, z, c=c, R=R, rr=rr):
            q = np.sqrt((x - c[0]) ** 2 + (y - c[1]) ** 2) - R
            return rr - np.sqrt(q * q + (z - c[2]) ** 2)
        shapes.append(("torus n=%d" % n, n, torus, 2 * math.pi ** 2 * R * rr ** 2, 4 * math.pi ** 2 * R * rr))
    for name, n, f, vol, area in shapes:
        i = np.arange(n, dtype=np.float64)
        x, y, z = np.meshgrid(i, i, i, indexing="ij")
        rho = f(x, y, z).astype(np.float32)
        path = write_grid(rho, tmp)
        head, pts = dump.ask("mesh %s %d %d %d 0 TR" % (path, n, n, n), 4)
        if head[1] != "0":
            fail(name + ": truncated")
        if np.any(pts[:, 3] != 1):
            fail(name + ": codes other than 1 in the triangle form")
        tri = (pts[:, :3] * n).reshape(-1, 3, 3)
        ours = volume_of(tri)
        verts, faces, _, _ = measure.marching_cubes(rho, level=0.0)
        sk = abs(volume_of(verts[faces]))
        tol = 0.1 * area  # a tenth of a grid step over the surface
        print("%-16s ours %10.2f  skimage %10.2f  analytic %10.2f  (tolerance %.1f)" % (name, ours, sk, vol, tol))
        if ours <= 0:
            fail(name + ": the triangles face inwards")
        if abs(ours - vol) > tol:
            fail("%s: volume %.2f, analytic %.2f" % (name, ours, vol))
        if abs(ours - sk) > tol:
            fail("%s: volume %.2f, skimage %.2f" % (name, ours, sk))


def lengths(segs):
    return sum(float(np.linalg.norm(np.diff(s, axis=0), axis=1).sum()) for s in segs)


def check_contour(dump, tmp):
    rng = np.random.default_rng(7)
    ni, nj = 61, 47
    x0, dx, y0, dy = -1.5, 0.05, -1.1, 0.05
    xs = x0 + dx * np.arange(ni)
    ys = y0 + dy * np.arange(nj)
    X, Y = np.meshgrid(xs, ys, indexing="ij")
    waves = sum(rng.normal() * np.cos(a * X + b * Y + p) for a, b, p in rng.uniform(0.5, 3.0, (5, 3)))
    cases = [("x + y", X + Y, [-1.5, -0.4, 0.0, 0.7, 1.9], 1e-4),
             ("x^2 + y^2", X ** 2 + Y ** 2, [0.1, 0.4, 0.9, 1.6], 0.01),
             ("waves", waves, list(np.linspace(waves.min() + 0.3, waves.max() - 0.3, 6)), 0.03)]
    for name, F, levels, rel in cases:
        F = F.astype(np.float32)
        levels = [float(np.float32(v)) for v in levels]
        path = write_grid(F, tmp)
        _, pts = dump.ask("contour %s %d %d %.9g %.9g %.9g %.9g %d %s" %
                          (path, ni, nj, x0, dx, y0, dy, len(levels), " ".join("%.9g" % v for v in levels)), 3)
        cs = plt.contour(xs, ys, F.T.astype(np.float64), levels=levels)
        for k, level in enumerate(levels):
            mine = pts[pts[:, 2] == k + 1]
            # A level through grid points gives a segment along a side shared
            # by two triangles once from each: count each segment once.
            seen = set()
            ours = 0.0
            for a, b in zip(mine[0::2, :2], mine[1::2, :2]):
                key = tuple(sorted((tuple(np.round(a, 5)), tuple(np.round(b, 5)))))
                if key in seen or key[0] == key[1]:
                    continue
                seen.add(key)
                ours += float(np.linalg.norm(a - b))
            theirs = lengths(cs.allsegs[k])
            print("%-10s level %8.4f  ours %9.4f  matplotlib %9.4f" % (name, level, ours, theirs))
            if abs(ours - theirs) > rel * theirs + 1e-4:
                fail("%s level %g: length %.5f, matplotlib %.5f" % (name, level, ours, theirs))
        plt.close("all")


def main():
    dump, mode = Dump(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        {"volume": lambda: check_volume(dump, tmp), "contour": lambda: check_contour(dump, tmp)}[mode]()
    if FAILS:
        sys.exit("%d failures" % len(FAILS))
    print("ok")


if __name__ == "__main__":
    main()
