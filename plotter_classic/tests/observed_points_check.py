"""Checks that a plot window's picture shows its observed points: the red of
the open markers in the left part of the plot (the legend, where the word
"Yobs" is red too, stands on the right), at least as many pixels as given.

    python3 observed_points_check.py <picture.png> <least red pixels>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

path, least = sys.argv[1], int(sys.argv[2])
w, h, bpp, rows = pixels(path)
red = 0
for y in range(h // 8, h * 7 // 8):
    r = rows[y]
    for x in range(int(w * 0.16), int(w * 0.45)):
        v, g, b = r[bpp * x], r[bpp * x + 1], r[bpp * x + 2]
        red += v > 180 and g < 90 and b < 90
if red < least:
    sys.exit(f"{path}: {red} red pixels of observed points in the plot's left part, fewer than {least}")
print(f"{path}: {w}x{h}, {red} red pixels of observed points")
