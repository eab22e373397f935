"""Checks the window that vexmira_profile_shot wrote: the white plot frame,
the reflection ticks in green on two rows (one a phase, the second below the
first), the difference curve in its blue and the dark (hkl) labels.

    python3 profile_picture_check.py profile.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

w, h, bpp, rows = pixels(sys.argv[1])
white = blue = dark = 0
tops = {}
green = 0
for y, r in enumerate(rows):
    for x in range(0, w * bpp, bpp):
        red, g, b = r[x], r[x + 1], r[x + 2]
        if red == g == b:
            white += red == 255
            dark += red < 60
        elif g > 100 and red < 80 and b < 80:
            green += 1
            tops.setdefault(x // bpp, y)
        elif b > 150 and red < 100 and g < 100:
            blue += 1
# Tick rows: the tops of the ticks fall on one height a phase.
runs = []
for y in sorted(set(tops.values())):
    if runs and y - runs[-1][1] <= 2:
        runs[-1][1] = y
    else:
        runs.append([y, y])
problems = []
if white < w * h // 4:
    problems.append(f"the white frame covers {white} of {w * h} pixels")
if green < 40:
    problems.append(f"{green} pixels of reflection ticks")
if len(runs) < 2:
    problems.append(f"ticks on {len(runs)} rows, not one a phase")
if blue < 100:
    problems.append(f"{blue} pixels of the difference curve")
if dark < 2000:
    problems.append(f"{dark} dark pixels: no labels")
if problems:
    sys.exit("profile.png: " + "; ".join(problems))
print(f"profile.png: {w}x{h}, frame {white}, ticks {green} on rows {runs}, difference {blue}, dark {dark} pixels")
