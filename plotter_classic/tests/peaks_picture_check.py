"""Checks the window that vexmira_peaks_shot wrote: the white plot frame,
the pattern's line in its blue and the found peaks as green bars over it.

    python3 peaks_picture_check.py peaks.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

w, h, bpp, rows = pixels(sys.argv[1])
white = blue = green = 0
columns = set()
for r in rows:
    for x in range(0, w * bpp, bpp):
        red, g, b = r[x], r[x + 1], r[x + 2]
        if red == g == b:
            white += red == 255
        elif b > 150 and red < 100 and g < 100:
            blue += 1
        elif g > 150 and red < 100 and b < 100:
            green += 1
            columns.add(x // bpp)
problems = []
if white < w * h // 4:
    problems.append(f"the white frame covers {white} of {w * h} pixels")
if blue < 100:
    problems.append(f"{blue} pixels of the pattern's line")
if green < 50 or len(columns) < 3:
    problems.append(f"{green} green pixels in {len(columns)} columns for the peaks")
if problems:
    sys.exit("peaks.png: " + "; ".join(problems))
print(f"peaks.png: {w}x{h}, frame {white}, pattern {blue}, peaks {green} pixels in {len(columns)} columns")
