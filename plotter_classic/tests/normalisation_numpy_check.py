"""The constant-time normalisation of UXD scans (the file written by
vexmira_tests) against a numpy reference: every scan's counts brought to the
mean counting time t = T / N, pooled, sorted by angle with a stable sort, and
points within 1e-6 of the one before merged into their mean, with the sigma
of that mean sqrt(sum sigma^2) / k and the angle of the next-to-last point.
The same file read as counts and as counts per second gives the same result."""
import os
import subprocess
import sys

import numpy as np

test_program, dump_dir = sys.argv[1], sys.argv[2]
subprocess.run([test_program, "--gtest_filter=normalisation.FilesForTheNumpyCheck"], check=True,
               stdout=subprocess.DEVNULL)
folder = os.path.join(dump_dir, "normalisation")

# The scans of the UXD file, parsed here.
scans = []
with open(os.path.join(folder, "pooled.uxd")) as f:
    cur = None
    for line in f:
        line = line.strip()
        if line.startswith(";"):
            cur = {"counts": []}
            scans.append(cur)
        elif line.startswith("_STEPTIME="):
            cur["time"] = np.float32(line.split("=")[1])
        elif line.startswith("_STEPSIZE="):
            cur["step"] = np.float32(line.split("=")[1])
        elif line.startswith("_START="):
            cur["start"] = np.float32(line.split("=")[1])
        elif line and not line.startswith("_"):
            cur["counts"] += [float(v) for v in line.split()]

T = sum(float(s["time"]) * len(s["counts"]) for s in scans)
N = sum(len(s["counts"]) for s in scans)
tbar = T / N
xs, ys, ss = [], [], []
for s in scans:
    n = len(s["counts"])
    x = s["start"] + np.arange(n, dtype=np.float32) * s["step"]
    c = np.array(s["counts"], dtype=np.float64)
    f = tbar / float(s["time"])
    xs.append(x.astype(np.float64))
    ys.append(c * f)
    ss.append(np.sqrt(np.abs(c)) * f)
x, y, sg = np.concatenate(xs), np.concatenate(ys), np.concatenate(ss)
order = np.argsort(x, kind="stable")
x, y, sg = x[order], y[order], sg[order]
rows = []
g = 0
while g < len(x):
    e = g + 1
    while e < len(x) and abs(x[e] - x[e - 1]) < 1e-6:
        e += 1
    k = e - g
    if k == 1:
        rows.append((x[g], y[g], sg[g]))
    else:
        rows.append((x[e - 2], y[g:e].mean(), np.sqrt((sg[g:e] ** 2).sum()) / k))
    g = e
ref = np.array(rows)

failed = False
for name in ("counts_INSTRM10.dat", "cps_INSTRM10.dat"):
    path = os.path.join(folder, name)
    lines = open(path).read().splitlines()
    header = [l for l in lines if l.startswith("!")]
    data = np.array([[float(v) for v in l.split()] for l in lines if not l.startswith("!")])
    want = "! data are normalised to a constant acquisition time: " + f"{tbar:8.2f}" + " sec."
    if want not in header:
        print(f"{name}: no header line {want!r}")
        failed = True
    if data.shape[0] != ref.shape[0]:
        print(f"{name}: {data.shape[0]} points, numpy {ref.shape[0]}")
        failed = True
        continue
    # Written in F15.5 from single precision.
    for k, what in enumerate(("X", "Y", "sigma")):
        tol = 1e-5 + 2e-6 * np.abs(ref[:, k])
        bad = np.nonzero(np.abs(data[:, k] - ref[:, k]) > tol)[0]
        if bad.size:
            i = bad[0]
            print(f"{name}: {what} of line {i + 1} is {data[i, k]!r}, numpy {ref[i, k]!r} ({bad.size} differ)")
            failed = True
    merged = len(x) - ref.shape[0]
    print(f"{name}: {data.shape[0]} points, {merged} merged, t = {tbar:.4f} s")
sys.exit(1 if failed else 0)
