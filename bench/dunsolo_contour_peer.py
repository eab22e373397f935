#!/usr/bin/python3
"""Times matplotlib's contour on a section written by dunsolo_bench.

usage: dunsolo_contour_peer.py <section> nh nv level...
The section is raw float32, its first index (horizontal) fastest. Prints the
best of three seconds for contour(...) and its segments (allsegs) at the
levels, and the number of lines.
"""
import sys
import time

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    path, nh, nv = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    levels = [float(v) for v in sys.argv[4:]]
    z = np.fromfile(path, dtype=np.float32).reshape(nv, nh)
    h, v = np.linspace(0, 1, nh), np.linspace(0, 1, nv)
    fig = plt.figure()
    best, lines = None, 0
    for _ in range(3):
        t0 = time.perf_counter()
        cs = plt.contour(h, v, z, levels=levels)
        segs = cs.allsegs
        t = time.perf_counter() - t0
        lines = sum(len(s) for s in segs)
        best = t if best is None else min(best, t)
        plt.cla()
    plt.close(fig)
    print("%.6f %d" % (best, lines))


if __name__ == "__main__":
    main()
