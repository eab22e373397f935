"""The INSTRM_0 counts the plotter resamples by spline against scipy's
CubicSpline with the end-chord slopes (the plotter's clamped spline) on the
same points, and its X,Y file against the points (files written by
vexmira_tests)."""
import os
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicSpline

tests, out_dir = sys.argv[1], sys.argv[2]
subprocess.run([tests, "--gtest_filter=exports.FilesForTheSplineOracle"], check=True, stdout=subprocess.DEVNULL)
d = os.path.join(out_dir, "export")
pts = np.loadtxt(os.path.join(d, "curve_points.txt"), dtype=np.float64)
x, y = pts[:, 0].astype(np.float32).astype(np.float64), pts[:, 1].astype(np.float32).astype(np.float64)
lines = open(os.path.join(d, "curve_INSTRM0.dat"), encoding="latin-1").read().splitlines()
body = [l for l in lines if not l.startswith("!") and l.strip()]
start, step, end = (float(body[0][15 * k:15 * k + 15]) for k in range(3))   # 3(1X,F14.6), then the title
counts = np.array([int(v) for l in body[1:] for v in l.split()])
n = int(np.float32((np.float32(29.6) - np.float32(10.3)) / np.float32(0.037)) + np.float32(1.5))
failed = False
if counts.size != n:
    print(f"{counts.size} counts, expected {n}")
    failed = True
cs = CubicSpline(x, y, bc_type=((1, (y[1] - y[0]) / (x[1] - x[0])), (1, (y[-1] - y[-2]) / (x[-1] - x[-2]))))
at = np.float32(10.3) + np.arange(n, dtype=np.float32) * np.float32(0.037)
ref = np.floor(cs(at.astype(np.float64)) + 0.5)
diff = np.abs(counts[:n] - ref[: counts.size])
# single precision against double: a count may sit on the other side of a half
if diff.max() > 1 or np.count_nonzero(diff) > n // 50:
    print(f"counts differ from scipy: largest {diff.max()}, {np.count_nonzero(diff)} of {n}")
    failed = True
if abs(start - 10.3) > 1e-6 or abs(step - 0.037) > 1e-6 or abs(end - float(at[-1])) > 2e-6:
    print(f"range line {body[0]!r}")
    failed = True
xy = np.loadtxt(os.path.join(d, "curve_dat.XY"))
if xy.shape[0] != np.count_nonzero((x >= np.float32(10.3)) & (x <= np.float32(29.6))):
    print(f"X,Y file: {xy.shape[0]} points")
    failed = True
elif np.abs(xy[:, 1] - y[(x >= np.float32(10.3)) & (x <= np.float32(29.6))]).max() > 5e-7 * y.max() + 1e-6:
    print("X,Y file: intensities differ")
    failed = True
print(f"{n} counts checked against scipy CubicSpline")
sys.exit(1 if failed else 0)
