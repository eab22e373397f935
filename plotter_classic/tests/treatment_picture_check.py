"""Checks the window that vexmira_treatment_shot wrote: the white plot frame,
the pattern's line in its blue and the derivative curve drawn over it in a
colour of its own (neither grey nor the pattern's blue).

    python3 treatment_picture_check.py treated.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

w, h, bpp, rows = pixels(sys.argv[1])
white = blue = other = 0
for r in rows:
    for x in range(0, w * bpp, bpp):
        red, green, b = r[x], r[x + 1], r[x + 2]
        if red == green == b:
            white += red == 255
        elif b > 150 and red < 100 and green < 100:
            blue += 1
        elif max(red, green, b) - min(red, green, b) > 80:
            other += 1
problems = []
if white < w * h // 4:
    problems.append(f"the white frame covers {white} of {w * h} pixels")
if blue < 100:
    problems.append(f"{blue} pixels of the pattern's line")
if other < 200:
    problems.append(f"{other} pixels of the derivative's colour")
if problems:
    sys.exit("treated.png: " + "; ".join(problems))
print(f"treated.png: {w}x{h}, frame {white}, pattern {blue}, derivative {other} pixels")
