"""Checks d-spacings, B matrices and cells from UB of sxtal_geom against cctbx.

Usage: oracle_sxtal_geom.py <sxtal_geom_dump executable>

For a table of cells (fixed ones of every crystal family and random triclinic
ones) with one reflection each, the executable's SxtalOracle.Dump case writes
dspace (wavelength 1.5406), the B matrix of genb, and the direct and reciprocal
cells that cell_fr_ub deduces from a rotated U.B. cctbx.uctbx gives the
reference: unit_cell.d(hkl), the reciprocal metrical matrix (B must be upper
triangular with B^T B equal to it), and the cell parameters. Tolerances are
those of single-precision arithmetic.
"""
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import uctbx

WAVE = 1.5406
FIXED = [
    ((5.43, 5.43, 5.43, 90, 90, 90), (1, 1, 1)),
    ((4.2, 4.2, 9.8, 90, 90, 90), (1, 0, 3)),
    ((5, 6, 7, 90, 90, 90), (2, -1, 1)),
    ((3.2, 3.2, 5.2, 90, 90, 120), (1, 1, 0)),
    ((5.4, 5.4, 5.4, 55.3, 55.3, 55.3), (1, 0, 0)),
    ((7.1, 5.2, 9.3, 90, 104.5, 90), (-2, 1, 3)),
    ((7.3, 8.9, 11.2, 101.2, 94.7, 117.6), (3, -2, 1)),
    ((45.1, 61.3, 102.7, 90, 97.3, 90), (5, 7, -9)),
]


def cells():
    rng = random.Random(11)
    out = list(FIXED)
    while len(out) < 200:
        p = tuple([rng.uniform(3, 15) for _ in range(3)] + [rng.uniform(65, 115) for _ in range(3)])
        try:
            uctbx.unit_cell(p)
        except Exception:
            continue
        h = (rng.randint(-5, 5), rng.randint(-5, 5), rng.randint(1, 5))
        out.append((p, h))
    return out


def main():
    exe = sys.argv[1]
    table = cells()
    with tempfile.TemporaryDirectory() as tmp:
        inp, out = os.path.join(tmp, "in.txt"), os.path.join(tmp, "out.txt")
        with open(inp, "w") as f:
            for p, h in table:
                f.write(" ".join(repr(float(x)) for x in p + h) + "\n")
        env = dict(os.environ, SXTAL_GEOM_INPUT=inp, SXTAL_GEOM_DUMP=out)
        subprocess.run([exe], env=env, check=True, stdout=subprocess.DEVNULL)
        rows = [list(map(float, line.split())) for line in open(out)]
    if len(rows) != len(table):
        sys.exit(f"dump has {len(rows)} rows for {len(table)} cells")
    failures = []

    def check(label, got, want, tol):
        got, want = np.asarray(got, float), np.asarray(want, float)
        scale = max(1.0, float(np.max(np.abs(want))))
        err = float(np.max(np.abs(got - want))) / scale
        if not np.all(np.isfinite(got)) or err > tol:
            failures.append(f"{label}: got {got.tolist()} want {want.tolist()} ({err:.1e} > {tol:.0e})")

    for (p, h), r in zip(table, rows):
        uc = uctbx.unit_cell(p)
        ds, th, ierr = r[0], r[1], int(r[2])
        b = np.array(r[3:12]).reshape(3, 3, order="F")
        dcel, rcel = r[12:18], r[18:24]
        d = uc.d(h)
        s = WAVE / (2 * d)
        if ierr != 0:
            if s <= 1:
                failures.append(f"{p} {h}: code {ierr} for a reachable reflection")
            continue
        check(f"{p} {h} d", [ds / d], [1.0], 2e-6)
        check(f"{p} {h} theta", [th], [math.degrees(math.asin(s))], 2e-5)
        if b[1, 0] != 0 or b[2, 0] != 0 or b[2, 1] != 0:
            failures.append(f"{p}: B not upper triangular {b.tolist()}")
        g = uc.reciprocal().metrical_matrix()  # a*^2, b*^2, c*^2, a*b*, a*c*, b*c*
        gr = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
        check(f"{p} B^T B", (b.T @ b).ravel() / np.max(np.abs(gr)), gr.ravel() / np.max(np.abs(gr)), 2e-6)
        check(f"{p} direct cell", dcel, uc.parameters(), 3e-5)
        check(f"{p} reciprocal cell", rcel[:3], uc.reciprocal_parameters()[:3], 3e-6)
        check(f"{p} reciprocal angles", rcel[3:], uc.reciprocal_parameters()[3:], 3e-5)
    for f in failures[:30]:
        print("FAIL", f)
    if failures:
        sys.exit(f"{len(failures)} failures")
    print(f"sxtal_geom: {len(table)} cells agree with cctbx")


if __name__ == "__main__":
    main()
