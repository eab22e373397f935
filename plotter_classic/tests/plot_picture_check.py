"""Checks the plot that vexmira_plot_shot wrote: the window with the white
plot frame and the pattern's line in its colour, the zoomed window with more
of the line (one peak across the frame), and the PostScript page, which
Ghostscript must read whole (nullpage device).

    python3 plot_picture_check.py plot.png zoom.png plot.ps
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402


def counts(path):
    w, h, bpp, rows = pixels(path)
    c = {}
    for r in rows:
        for x in range(0, w * bpp, bpp):
            px = r[x:x + 3]
            c[px] = c.get(px, 0) + 1
    return w, h, c


def line_pixels(c):
    # The first pattern's colour of the default plot options is blue.
    return sum(n for px, n in c.items() if px[2] > 150 and px[0] < 100 and px[1] < 100)


problems = []
w, h, c = counts(sys.argv[1])
white = c.get(bytes((255, 255, 255)), 0)
if white < w * h // 4:
    problems.append(f"plot: the white frame covers {white} of {w * h} pixels")
plot_line = line_pixels(c)
if plot_line < 500:
    problems.append(f"plot: {plot_line} pixels of the pattern's line")
zw, zh, zc = counts(sys.argv[2])
zoom_line = line_pixels(zc)
if zoom_line < 500:
    problems.append(f"zoom: {zoom_line} pixels of the pattern's line")
gs = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", sys.argv[3]],
                    capture_output=True, text=True)
if gs.returncode != 0 or gs.stderr.strip():
    problems.append(f"PostScript: gs says {gs.returncode} {gs.stderr.strip()[:200]}")
if problems:
    sys.exit("; ".join(problems))
print(f"plot {w} x {h}: frame and {plot_line} line pixels; zoom {zoom_line} line pixels; PostScript read by gs")
