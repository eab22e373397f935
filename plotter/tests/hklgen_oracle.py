#!/usr/bin/python3
"""The hkl generator's markers against cctbx miller.build_set and gemmi
make_miller_array: for seven groups and cells from 5 to 30 A, the number of
markers in a 2theta window and the multiset of their d-spacings (the
representatives' indices differ between asymmetric units, so only d is
compared); no marker is a systematic absence (gemmi GroupOps); the windows
are chosen with no reflection within 1E-3 degrees of their edges.

    hklgen_oracle.py TOOL"""
import math
import subprocess
import sys

import gemmi
import numpy as np
from cctbx import crystal, miller

LAMBDA = 1.5406
CASES = [
    ("P b m n", "P b m n", (5, 5, 5, 90, 90, 90), (10, 90)),
    ("P b m n", "P b m n", (20, 21, 22, 90, 90, 90), (5, 60)),
    ("P -1", "P -1", (5.1, 6.2, 7.3, 80, 95, 105), (10, 70)),
    ("P 21/c", "P 1 21/c 1", (7.5, 9.1, 11.3, 90, 104.5, 90), (8, 60)),
    ("I 41/a m d", "I 41/a m d :1", (6.8, 6.8, 14.2, 90, 90, 90), (10, 100)),
    ("F d -3 m", "F d -3 m :1", (5.4309, 5.4309, 5.4309, 90, 90, 90), (20, 140)),
    ("P 63/m m c", "P 63/m m c", (3.21, 3.21, 5.21, 90, 90, 120), (20, 120)),
    ("R -3 c", "R -3 c :H", (4.76, 4.76, 12.99, 90, 90, 120), (20, 110)),
    ("F d -3 m", "F d -3 m :1", (30, 30, 30, 90, 90, 90), (5, 40)),
]


def two_theta(d):
    return 2 * math.degrees(math.asin(LAMBDA / (2 * d)))


def main():
    tool = sys.argv[1]
    bad = 0
    for ours, ref, cell, (lo, hi) in CASES:
        name = "%s %s" % (ours, cell)
        dmax, dmin = LAMBDA / (2 * math.sin(math.radians(lo / 2))), LAMBDA / (2 * math.sin(math.radians(hi / 2)))
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=ref)
        ms = miller.build_set(cs, anomalous_flag=False, d_min=dmin * (1 - 1e-6), d_max=dmax * (1 + 1e-6))
        d_cctbx = sorted(ms.d_spacings().data())
        g_cell = gemmi.UnitCell(*cell)
        g_sg = gemmi.SpaceGroup(ref)
        hkl = gemmi.make_miller_array(g_cell, g_sg, dmin * (1 - 1e-6), dmax * (1 + 1e-6), unique=True)
        d_gemmi = sorted(g_cell.calculate_d_array(hkl))
        if len(d_cctbx) != len(d_gemmi) or not np.allclose(d_cctbx, d_gemmi, rtol=1e-9):
            print("FAIL %s: the oracles disagree (%d, %d)" % (name, len(d_cctbx), len(d_gemmi)))
            bad += 1
            continue
        edges = [two_theta(d) for d in d_cctbx]
        if any(abs(t - lo) < 1e-3 or abs(t - hi) < 1e-3 for t in edges):
            print("FAIL %s: a reflection on the window's edge; choose another window" % name)
            bad += 1
            continue
        text = "%s\n%s\n%r\n%r %r\n" % (ours, " ".join(repr(float(v)) for v in cell), LAMBDA, float(lo), float(hi))
        out = subprocess.run([tool], input=text, capture_output=True, text=True)
        if out.returncode != 0:
            print("FAIL %s: %s" % (name, out.stderr.strip()))
            bad += 1
            continue
        rows = [line.split() for line in out.stdout.splitlines()]
        xs = sorted(float(r[0]) for r in rows)
        want = sorted(two_theta(d) for d in d_cctbx)
        ops = g_sg.operations()
        absent = [r for r in rows if ops.is_systematically_absent([int(r[1]), int(r[2]), int(r[3])])]
        if len(xs) != len(want):
            print("FAIL %s: %d markers, %d reflections" % (name, len(xs), len(want)))
            bad += 1
        elif max(abs(a - b) for a, b in zip(xs, want)) > 2e-3:
            print("FAIL %s: marker positions off by %.3g degrees" % (name, max(abs(a - b) for a, b in zip(xs, want))))
            bad += 1
        elif absent:
            print("FAIL %s: absent reflections marked: %s" % (name, absent[:3]))
            bad += 1
        else:
            print("%-40s %5d markers" % (name, len(xs)))
    print("%d failures" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
