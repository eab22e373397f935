#!/usr/bin/python3
"""Checks the instrumental widths of resolution files against numpy.

    resolution_oracle.py DUMP MODE

DUMP is the resolution_dump program; MODE is one of:
  table  the widths of Res 4 and Res 8 tables against numpy.interp (the same
         clamping at both ends): the Gaussian width squared, the Lorentzian
         width, S_L and D_L;
  rows   the Res 1, 2 and 3 formulas against numpy.float32 evaluations;
  tof    alpha and beta of a d-spacing list against numpy.interp.
Exits non-zero and prints the failures when anything disagrees.
"""
import subprocess
import sys

import numpy as np

f32 = np.float32


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    out = subprocess.run([dump, mode], capture_output=True, text=True, check=True).stdout.splitlines()
    fails = []
    rows = [l.split() for l in out]
    if not rows:
        print("no values from the dump")
        return 1
    if mode == "table":
        lists = {}
        for r in rows:
            if r[0] == "L":
                lists.setdefault(int(r[1]), []).append([float(x) for x in r[2:]])
        for r in rows:
            if r[0] != "W":
                continue
            n, tt, g, c, sl, dl = int(r[1]), float(r[2]), float(r[3]), float(r[4]), float(r[5]), float(r[6])
            L = np.array(lists[n])
            want = [np.interp(tt, L[:, 0], L[:, k]) for k in range(1, 5)]
            got = [np.sqrt(g), c] + ([sl, dl] if n == 2 else [])
            for a, b in zip(got, want):
                if abs(a - b) > 2e-6 * max(1.0, abs(b)):
                    fails.append("table %d at %g: %g against %g" % (n, tt, a, b))
    elif mode == "rows":
        U, V, W, X, Y, Z = [f32(x) for x in rows[0][1:]]
        for r in rows[1:]:
            res = int(r[1])
            tt, t2, t, c, g, l = [f32(x) for x in r[2:]]
            if res == 1:
                wg, wl = U * t2 + V * t + W, X * t + Y / c + Z
            elif res == 2:
                wg, wl = U * t2 + V * t + W, (X * tt + Y) * tt + Z
            else:
                wg, wl = (U * tt + V) * tt + W, (X * tt + Y) * tt + Z
            if f32(wg).tobytes() != g.tobytes() or f32(wl).tobytes() != l.tobytes():
                fails.append("Res %d at %g: %r %r against %r %r" % (res, tt, g, l, wg, wl))
    elif mode == "tof":
        L = np.array([[float(x) for x in r[1:]] for r in rows if r[0] == "L"])
        for r in rows:
            if r[0] != "T":
                continue
            d, a, b = float(r[1]), float(r[2]), float(r[3])
            wa, wb = np.interp(d, L[:, 0], L[:, 1]), np.interp(d, L[:, 0], L[:, 2])
            if abs(a - wa) > 2e-6 or abs(b - wb) > 2e-6:
                fails.append("d %g: %g %g against %g %g" % (d, a, b, wa, wb))
    for f in fails[:20]:
        print("FAIL:", f)
    print("%d lines, %d failures" % (len(rows), len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
