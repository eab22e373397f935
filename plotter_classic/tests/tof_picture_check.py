"""Checks the result window of the time-of-flight fit that vexmira_tof_person
wrote: a text window on a light ground with many rows of dark text (the
report's lines).

    python3 tof_picture_check.py tof_fit_window.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

w, h, bpp, rows = pixels(sys.argv[1])
light = dark = 0
text_rows = 0
for r in rows:
    in_row = 0
    for x in range(0, w * bpp, bpp):
        m = max(r[x], r[x + 1], r[x + 2])
        if min(r[x], r[x + 1], r[x + 2]) > 220:
            light += 1
        elif m < 90:
            dark += 1
            in_row += 1
    text_rows += in_row >= 3
problems = []
if light < w * h // 3:
    problems.append(f"the light ground covers {light} of {w * h} pixels")
if text_rows < 40:
    problems.append(f"{text_rows} rows hold text")
if problems:
    sys.exit("tof_fit_window.png: " + "; ".join(problems))
print(f"tof_fit_window.png: {w}x{h}, light {light}, text {dark} pixels in {text_rows} rows")
