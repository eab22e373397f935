#!/usr/bin/python3
"""The peer of vexmira_peak_search_bench: scipy's find_peaks and a CubicSpline
build on the same 50,000 points (the background task: the spline and its
derivative on the half-step grid, then the interval minima).

usage: vexmira_peak_search_peer.py peaks|background
Prints the best of five times in milliseconds.
"""
import sys
import time

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import find_peaks

N = 50000
rng = np.random.default_rng(87)
x = (10 + 0.002 * np.arange(N)).astype(np.float32)
y = (200 + 0.5 * x + rng.uniform(0, 10, N)).astype(np.float32)
for k in range(40):
    t = (x - (12 + 2.2 * k)) / 0.08
    y += (2000 + 100 * k) * (0.5 * np.exp(-2.7726 * t * t) + 0.5 / (1 + 4 * t * t))
y = y.astype(np.float32)


def peaks():
    s = CubicSpline(x, y)
    grid = np.linspace(x[0], x[-1], 2 * N - 1)
    d = s(grid, 1)
    found, _ = find_peaks(y, prominence=0.02 * (y.max() - y.min()))
    return d, found


def background():
    s = CubicSpline(x, y)
    grid = np.linspace(x[0], x[-1], 2 * N - 1)
    d = s(grid, 1)
    m = int(np.sqrt(N))
    cut = len(y) // m * m
    return d, y[:cut].reshape(m, -1).argmin(axis=1)


task = {"peaks": peaks, "background": background}[sys.argv[1]]
best = 1e30
for _ in range(5):
    t0 = time.perf_counter()
    task()
    best = min(best, (time.perf_counter() - t0) * 1000)
print("%.3f" % best)
