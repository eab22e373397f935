#!/usr/bin/python3
"""The redraws of vexmira2006_bench in matplotlib's Agg, for scale.

usage: vexmira2006_peer.py <points> [ps | contourf]
Draws the same pattern (a line with circle markers, as the first profile
style draws it) into a 1600 x 1200 figure three times: whole, zoomed to a
tenth of its X range and panned by half that window; prints the milliseconds
of each redraw (best of three) on one line. With "ps": the view zoomed to
40..50 saved as PostScript (savefig), the milliseconds of the best of three.
With "contourf": 50 profiles of <points> points filled at 12 levels into the
same figure (contourf and the draw), the milliseconds of the best of three.
"""
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main():
    n = int(sys.argv[1])
    k = np.arange(n, dtype=np.float32)
    x = 10 + 100 * k / n
    y = 50 + 40 * np.sin(0.7 * x) + 900 * np.exp(-((x - 43) / 0.2) ** 2) + (k * 7919 % 97) * 0.3
    fig = plt.figure(figsize=(16, 12), dpi=100)
    if len(sys.argv) > 2 and sys.argv[2] == "contourf":
        ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
        z = np.stack([y + i for i in range(1, 51)])
        best = 1e9
        for _ in range(3):
            ax.cla()
            t = time.perf_counter()
            ax.contourf(x, np.arange(1, 51), z, levels=12)
            fig.canvas.draw()
            best = min(best, time.perf_counter() - t)
        print("%.2f" % (best * 1000))
        return
    ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])
    ax.plot(x, y, color="red", linewidth=1, marker="o", markersize=3)
    fig.canvas.draw()
    if len(sys.argv) > 2 and sys.argv[2] == "ps":
        import os
        import tempfile

        ax.set_xlim(40.0, 50.0)
        path = os.path.join(tempfile.gettempdir(), "vexmira2006_peer_%d.ps" % os.getpid())
        best = 1e9
        for _ in range(3):
            t = time.perf_counter()
            fig.savefig(path, format="ps")
            best = min(best, time.perf_counter() - t)
        os.remove(path)
        print("%.2f" % (best * 1000))
        return
    times = []
    w = 10.0
    for lo in (None, 40.0, 45.0):
        if lo is None:
            ax.set_xlim(float(x[0]), float(x[-1]))
        else:
            ax.set_xlim(lo, lo + w)
        best = 1e9
        for _ in range(3):
            t = time.perf_counter()
            fig.canvas.draw()
            best = min(best, time.perf_counter() - t)
        times.append(best * 1000)
    print(" ".join("%.2f" % t for t in times))


main()
