#!/usr/bin/python3
"""Writes the peak-list set shared by the indexing programs' tests and benchmarks.

Every list comes from a known cell: cctbx gives the reflections of a space group
of the lattice (systematic absences left out), their d-spacings and, for a small
random structure, their intensities. Each cell gives five lists: exact positions
(0.001 degree), positions with 2-theta errors of 0.01 to 0.03 degree, a zero
shift of 0.03 to 0.08 degree, the weakest lines missing, and one or two
impurity lines. The file holds, per list, the lattice, the group, the true cell
and its Niggli cell, the wavelength, the zero shift and the lines (2-theta,
relative intensity); each program's harness writes its own input from it.

    make_indexing_peak_set.py [output]    (default indexing/data/peak_lists.txt)
    make_indexing_peak_set.py --check     (the committed file is what the script writes)
"""
import math
import os
import random
import sys

from cctbx import crystal, miller, uctbx
from cctbx import xray
from cctbx.array_family import flex

WAVE = 1.540598
NLINES = 30          # lines kept per list
MERGE = 0.03         # lines closer than this (degrees 2-theta) are one line
TTH_MAX = 90.0

# lattice, space group, cells (a, b, c, alpha, beta, gamma)
LATTICES = [
    ("cP", "P m -3 m", [(4.2130, 4.2130, 4.2130, 90, 90, 90), (7.4512, 7.4512, 7.4512, 90, 90, 90)]),
    ("cI", "I m -3 m", [(3.3065, 3.3065, 3.3065, 90, 90, 90), (9.0412, 9.0412, 9.0412, 90, 90, 90)]),
    ("cF", "F m -3 m", [(5.6402, 5.6402, 5.6402, 90, 90, 90), (10.7820, 10.7820, 10.7820, 90, 90, 90)]),
    ("tP", "P 4/m m m", [(4.5937, 4.5937, 2.9587, 90, 90, 90), (6.8810, 6.8810, 9.1204, 90, 90, 90)]),
    ("tI", "I 4/m m m", [(3.9120, 3.9120, 9.5307, 90, 90, 90), (8.2034, 8.2034, 5.4416, 90, 90, 90)]),
    ("hP", "P 6/m m m", [(4.7589, 4.7589, 12.9910, 90, 90, 120), (9.4215, 9.4215, 3.8850, 90, 90, 120)]),
    ("hR", "R -3 m :H", [(4.9134, 4.9134, 17.0511, 90, 90, 120), (7.6213, 7.6213, 9.8032, 90, 90, 120)]),
    ("oP", "P m m m", [(5.2031, 6.1044, 7.3018, 90, 90, 90), (4.4216, 8.9931, 10.4127, 90, 90, 90)]),
    ("oC", "C m m m", [(5.7344, 8.1122, 6.2051, 90, 90, 90), (9.8813, 11.0215, 4.1034, 90, 90, 90)]),
    ("oI", "I m m m", [(4.8851, 6.9412, 9.8823, 90, 90, 90), (7.1032, 7.8844, 5.3319, 90, 90, 90)]),
    ("mP", "P 1 2/m 1", [(6.0123, 7.1044, 8.2031, 90, 104.52, 90), (5.3349, 9.8122, 7.2240, 90, 97.13, 90)]),
    ("mC", "C 1 2/m 1", [(9.6021, 5.5544, 6.8109, 90, 112.31, 90), (12.1034, 6.9127, 5.4438, 90, 101.75, 90)]),
    ("aP", "P -1", [(5.1013, 6.2044, 7.3027, 85.12, 97.34, 102.41), (6.4419, 7.0231, 8.1152, 101.23, 93.71, 89.42)]),
]


def lines_of(symmetry, seed):
    """Merged lines (2-theta, intensity) of the first NLINES reflections."""
    ms = miller.build_set(symmetry, anomalous_flag=False, d_min=WAVE / (2 * math.sin(math.radians(TTH_MAX / 2))))
    random.seed(seed)
    # Two atoms at random sites (moved onto special positions when close to one).
    scat = flex.xray_scatterer([xray.scatterer(label=e + str(k), scattering_type=e,
                                               site=(random.random(), random.random(), random.random()), u=0.01)
                                for k, e in enumerate(["Fe", "O"])])
    xs = xray.structure(crystal_symmetry=symmetry, scatterers=scat)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    mult = ms.multiplicities().data()
    d = ms.d_spacings().data()
    peaks = []
    for i in range(ms.size()):
        tth = 2 * math.degrees(math.asin(WAVE / (2 * d[i])))
        th = math.radians(tth / 2)
        lp = (1 + math.cos(2 * th) ** 2) / (math.sin(th) ** 2 * math.cos(th))
        peaks.append((tth, abs(fc.data()[i]) ** 2 * mult[i] * lp))
    peaks.sort()
    merged = []
    for t, inten in peaks:
        if merged and t - merged[-1][0] < MERGE:
            w = merged[-1][1] + inten
            merged[-1] = ((merged[-1][0] * merged[-1][1] + t * inten) / w if w > 0 else t, w)
        else:
            merged.append((t, inten))
    top = max(i for _, i in merged) or 1.0
    return [(t, 100.0 * i / top) for t, i in merged[:NLINES]]


def fmt_cell(c):
    return " ".join("%.4f" % x for x in c)


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "indexing", "data", "peak_lists.txt")
    check = len(sys.argv) > 1 and sys.argv[1] == "--check"
    out = sys.argv[1] if len(sys.argv) > 1 and not check else default
    rng = random.Random(1968)
    text = ["# Peak lists of known cells for the indexing programs; written by tools/make_indexing_peak_set.py.",
            "# LIST name / LATTICE / GROUP / CELL / NIGGLI / WAVE / ZERO / VARIANT / LINES n, then n lines",
            "# of 2-theta (degrees) and relative intensity / END."]
    count = 0
    for lattice, group, cells in LATTICES:
        for ci, cell in enumerate(cells):
            sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
            base = lines_of(sym, 1000 + 10 * count + ci)
            nig = uctbx.unit_cell(cell).niggli_cell().parameters()
            shift = rng.choice([-1, 1]) * rng.uniform(0.03, 0.08)
            variants = {
                "exact": [(round(t, 3), i) for t, i in base],
                "errors": [(t + rng.choice([-1, 1]) * rng.uniform(0.01, 0.03), i) for t, i in base],
                "zero": [(t + shift, i) for t, i in base],
                "weak": [(t, i) for t, i in base if i >= sorted(x for _, x in base)[len(base) // 5]],
            }
            imp = list(base)
            for _ in range(1 + ci % 2):
                t = rng.uniform(base[2][0], base[-3][0])
                imp.append((t, rng.uniform(5, 30)))
            variants["impurity"] = sorted(imp)
            for name, lst in variants.items():
                text.append("LIST %s_%d_%s" % (lattice, ci + 1, name))
                text.append("LATTICE " + lattice)
                text.append("GROUP " + group)
                text.append("CELL " + fmt_cell(cell))
                text.append("NIGGLI " + fmt_cell(nig))
                text.append("WAVE %.6f" % WAVE)
                text.append("ZERO %.4f" % (shift if name == "zero" else 0.0))
                text.append("VARIANT " + name)
                text.append("LINES %d" % len(lst))
                text.extend("%9.4f %7.2f" % (t, i) for t, i in lst)
                text.append("END")
            count += 1
    if count != sum(len(c) for _, _, c in LATTICES) or count < 26:
        raise SystemExit("wrong number of cells")
    body = "\n".join(text) + "\n"
    if check:
        with open(out) as f:
            if f.read() != body:
                raise SystemExit("%s differs from what the script writes" % out)
        print("%s: %d lists, as the script writes them" % (out, count * 5))
        return
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        f.write(body)
    print("%d cells, %d lists written to %s" % (count, count * 5, out))


if __name__ == "__main__":
    main()
