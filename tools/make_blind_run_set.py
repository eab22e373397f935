#!/usr/bin/python3
"""Writes the blind-run set of Bextral's benchmark: peak lists of small cells, cubic to
orthorhombic, with Cu and Mo radiation, as a user meets them when the crystal system is not
known (every system searched). cctbx gives the reflections of a space group of each lattice
and their d-spacings; lines closer than 0.03 degree 2-theta are one line; the first 20 lines
to 140 degrees are kept (exact positions, 0.0001 degree). Same file layout as the peak-list
set of the indexing tests (LIST / LATTICE / GROUP / CELL / WAVE / LINES n, then n lines / END).

    make_blind_run_set.py [output]    (default indexing/data/blind_runs.txt)
    make_blind_run_set.py --check     (the committed file is what the script writes)
"""
import math
import os
import sys

from cctbx import crystal, miller

NLINES = 20
MERGE = 0.03
TTH_MAX = 140.0
WAVES = [("cu", 1.540598), ("mo", 0.709300)]

CELLS = [
    ("cP", "P m -3 m", (2.8700, 2.8700, 2.8700, 90, 90, 90)),
    ("cI", "I m -3 m", (3.3065, 3.3065, 3.3065, 90, 90, 90)),
    ("cF", "F m -3 m", (3.6150, 3.6150, 3.6150, 90, 90, 90)),
    ("cF", "F m -3 m", (4.0500, 4.0500, 4.0500, 90, 90, 90)),
    ("tP", "P 4/m m m", (3.1000, 3.1000, 4.2000, 90, 90, 90)),
    ("tI", "I 4/m m m", (3.2000, 3.2000, 5.1000, 90, 90, 90)),
    ("hP", "P 6/m m m", (2.9500, 2.9500, 4.6800, 90, 90, 120)),
    ("hP", "P 6/m m m", (3.2500, 3.2500, 5.2100, 90, 90, 120)),
    ("hR", "R -3 m :H", (2.9000, 2.9000, 11.2000, 90, 90, 120)),
    ("oP", "P m m m", (2.9000, 3.6000, 4.4000, 90, 90, 90)),
    ("oC", "C m m m", (3.1000, 5.2000, 3.9000, 90, 90, 90)),
    ("oI", "I m m m", (2.8000, 3.9000, 4.7000, 90, 90, 90)),
]


def lines_of(cell, group, wave):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    ms = miller.build_set(sym, anomalous_flag=False, d_min=wave / (2 * math.sin(math.radians(TTH_MAX / 2))))
    tth = sorted(2 * math.degrees(math.asin(wave / (2 * d))) for d in ms.d_spacings().data())
    out = []
    for t in tth:
        if not out or t - out[-1] >= MERGE:
            out.append(t)
    return out[:NLINES]


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "indexing", "data", "blind_runs.txt")
    check = len(sys.argv) > 1 and sys.argv[1] == "--check"
    out = sys.argv[1] if len(sys.argv) > 1 and not check else default
    text = ["# Blind runs of Bextral (small cells, every system searched); written by tools/make_blind_run_set.py.",
            "# LIST name / LATTICE / GROUP / CELL / WAVE / LINES n, then n lines of 2-theta (degrees) / END."]
    count = 0
    seen = {}
    for lattice, group, cell in CELLS:
        seen[lattice] = seen.get(lattice, 0) + 1
        for rad, wave in WAVES:
            lines = lines_of(cell, group, wave)
            text.append("LIST %s_%d_%s" % (lattice, seen[lattice], rad))
            text.append("LATTICE " + lattice)
            text.append("GROUP " + group)
            text.append("CELL " + " ".join("%.4f" % x for x in cell))
            text.append("WAVE %.6f" % wave)
            text.append("LINES %d" % len(lines))
            text.extend("%9.4f" % t for t in lines)
            text.append("END")
            count += 1
    if count != 2 * len(CELLS):
        raise SystemExit("wrong number of lists")
    body = "\n".join(text) + "\n"
    if check:
        with open(out) as f:
            if f.read() != body:
                raise SystemExit("%s differs from what the script writes" % out)
        print("%s: %d lists, as the script writes them" % (out, count))
        return
    with open(out, "w") as f:
        f.write(body)
    print("%d lists written to %s" % (count, out))


if __name__ == "__main__":
    main()
