#!/usr/bin/python3
"""The X-space conversions against cctbx and numpy:
  2theta -> d against uctbx.two_theta_as_d for three wavelengths, 2theta
  from 1 to 179 degrees on a half-degree grid, and back;
  TOF -> d against the root of DTT2 d^2 + DTT1 d - t that numpy.roots
  finds nearest t / DTT1, and back;
  d -> Q -> s -> d against numpy float32 arithmetic.

    xspace_oracle.py TOOL"""
import math
import subprocess
import sys

import numpy as np
from cctbx import uctbx


def main():
    tool = sys.argv[1]
    requests, checks = [], []
    for lam in (0.5, 1.5406, 2.5):
        for k in range(2, 359):
            tt = 0.5 * k
            requests.append("tt %r %r" % (float(np.float32(lam)), float(np.float32(tt))))
            checks.append(("tt", float(np.float32(lam)), float(np.float32(tt))))
    for c1 in (1000.0, 5000.0, 20000.0):
        for c2 in (-10.0, 0.0, 5.0, 50.0):
            for t in (1000.0, 5000.0, 10000.0, 25000.0, 50000.0):
                requests.append("tof %r %r %r" % (c1, c2, t))
                checks.append(("tof", c1, c2, t))
    for d in (0.3, 0.5, 1.0, 1.0894, 2.0, 3.7, 12.5):
        d32 = float(np.float32(d))
        requests.append("dqs %r" % d32)
        checks.append(("dqs", d32))
    out = subprocess.run([tool], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True).stdout
    rows = [list(map(float, l.split())) for l in out.splitlines()]
    assert len(rows) == len(checks), (len(rows), len(checks))
    bad = 0
    for c, r in zip(checks, rows):
        if c[0] == "tt":
            lam, tt = c[1], c[2]
            want = uctbx.two_theta_as_d(tt, lam, deg=True)
            if abs(r[0] - want) > 2e-6 * want:
                print("2theta %g lambda %g: d %r, cctbx %r" % (tt, lam, r[0], want)); bad += 1
            # Back: within what a float32 d allows (the map flattens near 180).
            back = uctbx.d_star_sq_as_two_theta(1.0 / (r[0] * r[0]), lam, deg=True)
            slack = 2e-4 + abs(uctbx.d_star_sq_as_two_theta(1.0 / (r[0] * (1 + 4e-7)) ** 2, lam, deg=True) - back)
            if abs(r[1] - tt) > slack + abs(back - tt):
                print("2theta %g lambda %g: back %r" % (tt, lam, r[1])); bad += 1
        elif c[0] == "tof":
            c1, c2, t = c[1], c[2], c[3]
            if c2 == 0.0:
                want = t / c1
            else:
                roots = np.roots([c2, c1, -t])
                roots = [x.real for x in roots if abs(x.imag) < 1e-12 and x.real > 0]
                if not roots:
                    # No real root: the value stays what the arithmetic gives.
                    if r[0] == r[0]:
                        print("tof %g dtt1 %g dtt2 %g: %r without a root" % (t, c1, c2, r[0])); bad += 1
                    continue
                want = min(roots, key=lambda x: abs(x - t / c1))
            if abs(r[0] - want) > 2e-6 * want:
                print("tof %g dtt1 %g dtt2 %g: d %r, numpy %r" % (t, c1, c2, r[0], want)); bad += 1
            if abs(r[1] - t) > 2e-6 * t:
                print("tof %g dtt1 %g dtt2 %g: back %r" % (t, c1, c2, r[1])); bad += 1
        else:
            d = np.float32(c[1])
            q = np.float32(6.283185307179586 / np.float64(d))
            s = np.float32(np.float64(q) * 0.15915494309189535)
            dd = np.float32(1) / s
            if (np.float32(r[0]), np.float32(r[1]), np.float32(r[2])) != (q, s, dd):
                print("d %r: Q s d %r, numpy %r" % (float(d), r, (q, s, dd))); bad += 1
    print("%d conversions, %d differ" % (len(checks), bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
