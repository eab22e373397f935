"""Reads the shared peak-list set (peak_lists.txt beside this file) for the
indexing programs' oracle scripts: one dict a list, with its name, LATTICE,
VARIANT, GROUP, CELL, NIGGLI, WAVE, ZERO and its lines (2-theta, intensity)."""
import os


def load_peak_lists():
    """The peak lists of known cells, in file order."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peak_lists.txt")
    lists, cur = [], None
    for line in open(path):
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "LIST":
            cur = {"name": f[1], "lines": []}
        elif f[0] in ("LATTICE", "VARIANT", "GROUP"):
            cur[f[0]] = " ".join(f[1:])
        elif f[0] in ("CELL", "NIGGLI"):
            cur[f[0]] = [float(x) for x in f[1:]]
        elif f[0] in ("WAVE", "ZERO"):
            cur[f[0]] = float(f[1])
        elif f[0] == "END":
            lists.append(cur)
        elif f[0] != "LINES":
            cur["lines"].append(float(f[0]))
    return lists
