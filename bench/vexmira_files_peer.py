#!/usr/bin/python3
"""Peer of vexmira_files_bench: numpy.savetxt of 15 x 50,000 rows of X, Y,
sigma in the plot file's layout (3F15.7), then numpy.loadtxt of that file.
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
    path = os.path.join(sys.argv[1], "numpy_peer.txt")
    x = (np.float32(5) + np.float32(0.0025) * np.arange(50000, dtype=np.float32)).astype(np.float32)
    rows = []
    for n in range(1, 16):
        y = 100 + 900 * np.exp(-((np.fmod(x, 3) - 1.5) ** 2) * 40) + n
        rows.append(np.column_stack([x, y, np.sqrt(y)]))
    data = np.vstack(rows)

    def save():
        np.savetxt(path, data, fmt="%15.7f%15.7f%15.7f")

    def load():
        return np.loadtxt(path, dtype=np.float32)

    print("%.1f %.1f" % (best(save), best(load)))


if __name__ == "__main__":
    main()
