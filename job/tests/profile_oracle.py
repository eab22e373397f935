#!/usr/bin/python3
"""The cell completion of the profile reader and the rigid-body coordinate
conversions, against independent libraries.

usage: profile_oracle.py <profile_dump> cells|kinds

cells: random triclinic cells and axes through a written and read profile
block; A..F against cctbx uctbx.unit_cell(p).reciprocal_metrical_matrix()
(A = G*11, B = G*22, C = G*33, D = 2G*23, E = 2G*13, F = 2G*12), and the
squared lengths of the preferred-orientation, March-Dollase, shift, strain
and size axes against gemmi UnitCell.calculate_1_d2.
kinds: the KIND conversions against numpy's spherical and cylindrical
formulas, in degrees and radians, with the round trips -1 then -10, -10 then
-1, -12 then -21, -21 then -12, and the two-step kinds -2 and -20.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import uctbx
import gemmi


def run(dump, mode, lines):
    with tempfile.TemporaryDirectory() as d:
        out = subprocess.run([dump, mode], input="\n".join(lines) + "\n", capture_output=True, text=True, cwd=d,
                             check=True).stdout
    return [l.split() for l in out.splitlines()]


def close(a, b, rel):
    return abs(a - b) <= rel * max(abs(b), 1e-6)


def cells(dump):
    rng = np.random.default_rng(7)
    cases = []
    for _ in range(200):
        abc = np.round(rng.uniform(3.0, 25.0, 3), 4)
        while True:
            ang = np.round(rng.uniform(60.0, 120.0, 3), 3)
            if cell_ok(ang):
                break
        hkl = rng.integers(-4, 5, 3)
        if not hkl.any():
            hkl[2] = 1
        cases.append((list(abc) + list(ang), [int(x) for x in hkl]))
    rows = run(dump, "cells", ["%.4f %.4f %.4f %.3f %.3f %.3f %d %d %d" % tuple(c + h) for c, h in cases])
    fails = []
    for (cell, hkl), r in zip(cases, rows):
        if r[0] != "C":
            fails.append("%s: %s" % (cell, " ".join(r)))
            continue
        got = [float(x) for x in r[1:]]
        g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # a*^2 b*^2 c*^2 G12 G13 G23
        want = [g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]]
        for name, x, w in zip("ABCDEF", got[:6], want):
            if abs(x - w) > 2e-5 * max(abs(w), max(want[:3])):
                fails.append("%s %s: %g against %g" % (cell, name, x, w))
        d2 = gemmi.UnitCell(*cell).calculate_1_d2(hkl)
        for name, x in zip(("Pr axis", "MD axis", "shift axis", "strain axis", "size vector"), got[6:]):
            if not close(x, d2, 5e-5):
                fails.append("%s %s %s: %g against %g" % (cell, hkl, name, x, d2))
    return len(cases), fails


def cell_ok(ang):
    c = np.cos(np.radians(ang))
    return 1 - (c ** 2).sum() + 2 * c.prod() > 0.05


def spher_to_cart(r, t, p):
    return np.array([r * np.sin(t) * np.cos(p), r * np.sin(t) * np.sin(p), r * np.cos(t)])


def cart_to_spher(v):
    r = np.linalg.norm(v)
    t = np.arccos(np.clip(v[2] / r, -1, 1))
    p = np.arctan2(v[1], v[0])
    return np.array([r, t, p])


def cyl_to_cart(rho, p, z):
    return np.array([rho * np.cos(p), rho * np.sin(p), z])


def cart_to_cyl(v):
    return np.array([np.hypot(v[0], v[1]), np.arctan2(v[1], v[0]), v[2]])


def kinds(dump):
    rng = np.random.default_rng(11)
    cases = []
    for _ in range(100):
        r = round(float(rng.uniform(0.5, 3.0)), 4)
        t = round(float(rng.uniform(5.0, 175.0)), 3)
        p = round(float(rng.uniform(-175.0, 175.0)), 3)
        x = [round(float(v), 4) for v in rng.uniform(-3.0, 3.0, 3)]
        for deg in (1, 0):
            u = 1.0 if deg else np.pi / 180.0
            cases.append((-1, deg, [r, t * u, p * u]))
            cases.append((-10, deg, x))
            cases.append((-12, deg, x))
            cases.append((-21, deg, [r, p * u, x[2]]))
            cases.append((-2, deg, [r, t * u, p * u]))
            cases.append((-20, deg, [r, p * u, x[2]]))
    rows = run(dump, "kinds", ["%d %d %.9g %.9g %.9g" % (k, d, *c) for k, d, c in cases])
    got = {i: np.array([float(v) for v in r[1:]]) for i, r in enumerate(rows)}
    fails = []
    for i, (k, deg, c) in enumerate(cases):
        u = np.pi / 180.0 if deg else 1.0
        a = np.array(c, dtype=float)
        if k == -1:
            want = spher_to_cart(a[0], a[1] * u, a[2] * u)
        elif k == -10:
            want = cart_to_spher(a) / np.array([1, u, u])
        elif k == -12:
            want = cart_to_cyl(a) / np.array([1, u, 1])
        elif k == -21:
            want = cyl_to_cart(a[0], a[1] * u, a[2])
        elif k == -2:
            want = cart_to_cyl(spher_to_cart(a[0], a[1] * u, a[2] * u)) / np.array([1, u, 1])
        else:
            want = cart_to_spher(cyl_to_cart(a[0], a[1] * u, a[2])) / np.array([1, u, u])
        tol = np.array([2e-5, 2e-3 if deg else 4e-5, 2e-3 if deg else 4e-5]) * np.maximum(1, np.abs(want))
        if k in (-1, -21):
            tol = 2e-5 * np.maximum(1, np.abs(want))
        if np.any(np.abs(got[i] - want) > tol):
            fails.append("KIND %d DEG %d %s: %s against %s" % (k, deg, c, got[i], want))
    # Round trips through the program's own conversions.
    back = []
    pairs = [(-1, -10), (-10, -1), (-12, -21), (-21, -12)]
    for i, (k, deg, c) in enumerate(cases):
        for a, b in pairs:
            if k == a:
                back.append((b, deg, list(got[i]), c, a))
    rows = run(dump, "kinds", ["%d %d %.9g %.9g %.9g" % (b, d, *g) for b, d, g, _, _ in back])
    for (b, deg, g, c, a), r in zip(back, rows):
        v = np.array([float(x) for x in r[1:]])
        w = np.array(c, dtype=float)
        scale = np.maximum(1, np.abs(w))
        d = np.abs(v - w)
        if a in (-1, -21):  # angles come back: compare modulo a turn
            turn = 360.0 if deg else 2 * np.pi
            d[1] = min(d[1], abs(d[1] - turn))
            if a == -1:
                d[2] = min(d[2], abs(d[2] - turn))
        if np.any(d > (3e-3 if deg else 5e-5) * scale):
            fails.append("%d then %d, DEG %d: %s back as %s" % (a, b, deg, c, v))
    return len(cases) + len(back), fails


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("cells", "kinds"):
        print(__doc__)
        return 2
    n, fails = (cells if sys.argv[2] == "cells" else kinds)(os.path.abspath(sys.argv[1]))
    for f in fails[:20]:
        print("FAIL:", f)
    print("%d cases, %d failures" % (n, len(fails)))
    return 1 if fails or n == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
