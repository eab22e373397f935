#!/usr/bin/python3
"""The treatments of vexmira_treatment_bench in numpy, for scale.

usage: vexmira_treatment_peer.py convert|smooth|filter|sum|sort
Prints the best of five times in milliseconds for the task on 15 patterns of
50,000 single-precision points (the filter and the sort on one pattern).
"""
import sys
import time

import numpy as np
from scipy import ndimage

P, N = 15, 50000
rng = np.random.default_rng(5)
x = (5 + 0.0033 * np.arange(1, N + 1, dtype=np.float32)).astype(np.float32)
X = np.tile(x, (P, 1))
Y = (1000 * np.exp(-0.5 * ((X - 60) / 0.1) ** 2) + rng.uniform(0, 50, (P, N))).astype(np.float32)
lam = np.float32(1.5406)
w = np.array([1, 5, 10, 0, 10, 5, 1], np.float32) / np.float32(32)


def convert():
    t = X.copy()
    d = lam / (2 * np.sin(t * np.float32(np.pi / 360)))
    return np.where(np.abs(t) <= 0.1, np.float32(99), d)


def smooth():
    y = Y.copy()
    for _ in range(10):
        y = ndimage.correlate1d(y, w, axis=1, mode="constant")
    return y


def filt():
    z = np.zeros(65536, np.float32)
    z[:N] = Y[0]
    f = np.fft.rfft(z)
    j = np.arange(f.size)
    g = np.maximum(0, 1 - (50 * j / 131072.0) ** 2)
    return np.fft.irfft(f * g, 65536)[:N]


def total():
    same = np.all(np.abs(X - X[0]) < 0.005, axis=0)
    return np.where(same, Y, 0).sum(axis=0)


def sort():
    k = rng.permutation(N).astype(np.float32) * np.float32(0.01)
    v = np.arange(N, dtype=np.float32)
    o = np.argsort(k, kind="quicksort")
    return k[o], v[o]


task = {"convert": convert, "smooth": smooth, "filter": filt, "sum": total, "sort": sort}[sys.argv[1]]
best = 1e30
for _ in range(5):
    t0 = time.perf_counter()
    task()
    best = min(best, time.perf_counter() - t0)
print("%.4f" % (1e3 * best))
