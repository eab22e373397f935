"""Checks the pictures that vexmira_modes_person wrote in its folder: the
zoom dialog (its white edit fields and dark captions), the identification pop-up (two wide lines of dark text on a light
ground) and the window after the mouse modes (the plot's white frame, the
pattern in blue, the selected points in their green).

    python3 modes_picture_check.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

folder = sys.argv[1]
problems = []


def counts(name):
    w, h, bpp, rows = pixels(os.path.join(folder, name))
    c = {"white": 0, "dark": 0, "blue": 0, "green": 0, "white_rows": 0}
    for r in rows:
        whites = 0
        for x in range(0, w * bpp, bpp):
            red, g, b = r[x], r[x + 1], r[x + 2]
            if red == g == b == 255:
                c["white"] += 1
                whites += 1
            elif max(red, g, b) < 90:
                c["dark"] += 1
            elif b > 150 and red < 100 and g < 100:
                c["blue"] += 1
            elif 100 <= g <= 160 and red < 60 and b < 60:
                c["green"] += 1
        c["white_rows"] += whites > w // 10
    return w, h, c


w, h, c = counts("zoom_dialog.png")
# The edit fields: white runs in many rows (at least five fields of some
# twenty rows are in view); captions and the buttons' text dark.
if not (h > 300 and w > 200):
    problems.append(f"zoom_dialog.png is {w}x{h}")
if c["white_rows"] < 100:
    problems.append(f"zoom_dialog.png: {c['white_rows']} rows cross an edit field")
if c["dark"] < 500:
    problems.append(f"zoom_dialog.png: {c['dark']} pixels of text")
print(f"zoom_dialog.png: {w}x{h}, {c['white_rows']} rows through edit fields, text {c['dark']}")

w, h, c = counts("identification_popup.png")
if not (w > 3 * h and h > 20):
    problems.append(f"identification_popup.png is {w}x{h}: not two wide lines")
if c["dark"] < 200:
    problems.append(f"identification_popup.png: {c['dark']} pixels of text")
print(f"identification_popup.png: {w}x{h}, text {c['dark']}")

w, h, c = counts("modes.png")
if c["white"] < w * h // 4:
    problems.append(f"modes.png: the white frame covers {c['white']} of {w * h} pixels")
if c["blue"] < 100:
    problems.append(f"modes.png: {c['blue']} pixels of the pattern")
if c["green"] < 20:
    problems.append(f"modes.png: {c['green']} pixels of the selected points")
print(f"modes.png: {w}x{h}, frame {c['white']}, pattern {c['blue']}, selected points {c['green']}")
if problems:
    sys.exit("; ".join(problems))
