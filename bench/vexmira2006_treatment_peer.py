#!/usr/bin/python3
"""The peer of vexmira2006_treatment_bench: scipy's find_peaks and a
CubicSpline with its derivative on the half-step grid of the same 100,000
points (peaks); cctbx's miller.build_set of the hkl generator's cell (hkl).

usage: vexmira2006_treatment_peer.py peaks|hkl
Prints the best of five times in milliseconds.
"""
import sys
import time

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import find_peaks

N = 100000
rng = np.random.default_rng(97)
x = (10 + 0.001 * np.arange(N)).astype(np.float32)
y = (200 + 0.5 * x + rng.uniform(0, 10, N)).astype(np.float32)
for k in range(40):
    t = (x - (12 + 2.4 * k)) / 0.08
    y += (2000 + 100 * k) * (0.5 * np.exp(-2.7726 * t * t) + 0.5 / (1 + 4 * t * t))
y = y.astype(np.float32)


def peaks():
    s = CubicSpline(x, y)
    grid = np.linspace(x[0], x[-1], 2 * N - 1)
    d = s(grid, 1)
    found, _ = find_peaks(y, prominence=0.02 * (y.max() - y.min()))
    return d, found


def hkl():
    # The hkl generator's slider move: P -1, a = 20.2, b = c = 20 A, 2theta up to 90 at 1.5406 A.
    from cctbx import crystal, miller
    lam = 1.5406
    cs = crystal.symmetry(unit_cell=(20.2, 20, 20, 90, 90, 90), space_group_symbol="P -1")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=lam / (2 * np.sin(np.radians(45))))
    d = np.array(ms.d_spacings().data())
    return 2 * np.degrees(np.arcsin(lam / (2 * d)))


tasks = {"peaks": peaks, "hkl": hkl}
if len(sys.argv) != 2 or sys.argv[1] not in tasks:
    sys.exit(2)
best = 1e30
for _ in range(5):
    t0 = time.perf_counter()
    tasks[sys.argv[1]]()
    best = min(best, (time.perf_counter() - t0) * 1000)
print("%.3f" % best)
