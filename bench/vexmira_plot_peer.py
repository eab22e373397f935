#!/usr/bin/env python3
"""The peer of vexmira_plot_bench: the same work in numpy and matplotlib (Agg,
1600 x 1200 pixels): a 1,000,000-point X Y file read with numpy.loadtxt and
drawn as a line; the view zoomed to a tenth and panned by half a window, each
redrawn; 15 patterns of 50,000 points drawn. Prints one line of milliseconds:

    peer open_draw_1M <ms> zoom <ms> pan <ms> draw_15x50000 <ms>

    /usr/bin/python3 bench/vexmira_plot_peer.py FILE_1M
"""
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

if len(sys.argv) != 2:
    sys.exit(__doc__)


def best(f, n=3):
    t = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        t.append((time.perf_counter() - t0) * 1000)
    return min(t)


fig = plt.figure(figsize=(16, 12), dpi=100)
ax = fig.add_axes([0.15, 0.15, 0.7, 0.7])


def open_draw():
    ax.clear()
    d = np.loadtxt(sys.argv[1], dtype=np.float32)
    ax.plot(d[:, 0], d[:, 1], linewidth=1)
    fig.canvas.draw()
    return d


d = open_draw()
t_open = best(open_draw, 2)
x0, x1 = float(d[0, 0]), float(d[-1, 0])
w = (x1 - x0) / 10
ax.set_xlim(x0 + 4 * w, x0 + 5 * w)
t_zoom = best(fig.canvas.draw)
ax.set_xlim(x0 + 4.5 * w, x0 + 5.5 * w)
t_pan = best(fig.canvas.draw)

ax.clear()
xs = np.linspace(10, 110, 50000, dtype=np.float32)
for k in range(15):
    ax.plot(xs, 100 + 50 * k + 40 * np.sin(0.7 * xs + k), linewidth=1)
t_15 = best(fig.canvas.draw)
print(f"peer open_draw_1M {t_open:.1f} zoom {t_zoom:.2f} pan {t_pan:.2f} draw_15x50000 {t_15:.1f}")
