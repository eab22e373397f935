#!/usr/bin/python3
"""Peer of vexmira2006_files_bench: 2000 x 10,000 points from 2theta to Q in
numpy float32, and numpy.loadtxt on the 1000 files of the bench's list.
Prints the two times in milliseconds (best of three)."""
import os
import sys
import time

import numpy as np


def best(fn, n=3):
    t = []
    for _ in range(n):
        a = time.perf_counter()
        fn()
        t.append(time.perf_counter() - a)
    return 1000 * min(t)


def main():
    folder = sys.argv[1]
    x = (np.float32(5) + np.float32(0.0125) * np.arange(10000, dtype=np.float32)).astype(np.float32)
    xs = np.tile(x, (2000, 1))
    lam = np.float32(1.5406)

    def conv():
        d = lam / (np.float32(2) * np.sin(np.radians(xs * np.float32(0.5)), dtype=np.float32))
        q = (6.283185307179586 / d.astype(np.float64)).astype(np.float32)
        return q[:, ::-1].copy()

    names = [os.path.join(folder, "scan_%d.xy" % n) for n in range(1000)]

    def load():
        return [np.loadtxt(n, dtype=np.float32) for n in names]

    print("%.1f %.1f" % (best(conv), best(load, 1)))


if __name__ == "__main__":
    main()
