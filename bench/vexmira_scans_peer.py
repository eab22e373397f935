#!/usr/bin/python3
"""The constant-time normalisation of vexmira_scans_bench in numpy, for scale:
15 scans of 50,000 single-precision points brought to the mean counting
time, pooled, sorted by a stable argsort, points within 1e-6 merged into
their mean (sigma of the mean), and written as text lines. Prints the best of
three times in milliseconds."""
import io
import time

import numpy as np

S, N = 15, 50000
k = np.arange(1, S + 1)
i = np.arange(1, N + 1)
X = (np.float32(5) + np.float32(0.0011) * (k[:, None] % 3).astype(np.float32)
     + np.float32(0.0033) * (i[None, :] - 1).astype(np.float32)).astype(np.float32)
Y = (100 + (i[None, :] * 7919 + k[:, None] * 104729) % 5000).astype(np.float32)
t = (1 + k % 3).astype(np.float64)


def normalise():
    tbar = (t * N).sum() / (S * N)
    f = np.repeat(tbar / t, N)
    c = Y.astype(np.float64).ravel()
    x = X.astype(np.float64).ravel()
    y, s = c * f, np.sqrt(np.abs(c)) * f
    o = np.argsort(x, kind="stable")
    x, y, s = x[o], y[o], s[o]
    new = np.concatenate(([True], np.abs(np.diff(x)) >= 1e-6))
    g = np.cumsum(new) - 1
    count = np.bincount(g)
    my = np.bincount(g, y) / count
    ms = np.sqrt(np.bincount(g, s * s)) / count
    last = np.flatnonzero(np.concatenate((new[1:], [True])))
    mx = np.where(count > 1, x[np.maximum(last - 1, 0)], x[last])
    out = io.StringIO()
    np.savetxt(out, np.column_stack((mx, my, ms)).astype(np.float32), fmt=" %15.5f %15.5f %15.5f")
    return out.getvalue()


best = 1e30
for _ in range(3):
    t0 = time.perf_counter()
    normalise()
    best = min(best, (time.perf_counter() - t0) * 1000)
print(f"{best:.3f}")
