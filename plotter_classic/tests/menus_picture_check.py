"""Checks the pictures of the open menus that vexmira_menus_person wrote in
its folder: menu_1.png to menu_<n>.png, each a light ground carrying lines of
item texts one above the other (a blank, one-coloured or cut-off picture
fails). The lines are told apart by their ink: dark for an enabled item, only
grey for a greyed one (separators, one or two rows high, are no lines). After
a profile file the greyed lines of the menus are those of its items there
(submenus' items are not on the pictures): File: select section, save Sup
file; Plot: error bars, excluded regions, selected (hkl) reflexion; Options:
none; Points Selection: automatic peak search and the three of the points on
screen; X space: the wavelength, the four microstructure items, the change of
wavelength; Rietveld plot options: the equi-F2 line; Text: none.

    python3 menus_picture_check.py <folder> <n>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from start_picture_check import pixels  # noqa: E402

folder, count = sys.argv[1], int(sys.argv[2])
problems = []
# Menu: its greyed lines.
greyed_lines = {1: 2, 2: 3, 3: 0, 4: 4, 5: 6, 7: 1, 8: 0}


def text_lines(name):
    """The ground's share of light pixels, and the lines of text: dark, grey."""
    w, h, bpp, rows = pixels(os.path.join(folder, name))
    light = 0
    lines = []          # [height, any dark pixel]
    inside = False
    edge = 4            # the menu's frame
    for r in rows[edge:h - edge]:
        dark = grey = 0
        for x in range(edge * bpp, (w - edge) * bpp, bpp):
            m = max(r[x], r[x + 1], r[x + 2])
            if m >= 215:
                light += 1
            elif m < 110:
                dark += 1
            elif m < 200:
                grey += 1
        if dark or grey:
            if not inside:
                lines.append([0, False])
            lines[-1][0] += 1
            lines[-1][1] = lines[-1][1] or dark > 0
        inside = bool(dark or grey)
    lines = [d for height, d in lines if height > 2]
    return w, h, light, sum(lines), len(lines) - sum(lines)


for n in range(1, count + 1):
    name = "menu_%d.png" % n
    if not os.path.exists(os.path.join(folder, name)):
        problems.append("%s is missing" % name)
        continue
    w, h, light, dark, grey = text_lines(name)
    if light < 0.5 * (w - 8) * (h - 8):
        problems.append("%s: the ground is not light (%d of %d pixels)" % (name, light, w * h))
    if dark + grey < 2:
        problems.append("%s: %d lines of text" % (name, dark + grey))
    if n in greyed_lines and grey != greyed_lines[n]:
        problems.append("%s: %d greyed lines, not %d" % (name, grey, greyed_lines[n]))
    print("%s: %dx%d, %d lines of dark text, %d greyed" % (name, w, h, dark, grey))

if problems:
    print("\n".join(problems))
    sys.exit(1)
