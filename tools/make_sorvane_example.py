#!/usr/bin/python3
"""Writes the data-reduction example examples/sorvane/: the control file
p21n.red and its reflection file p21n.hkl (SHELX-like, kind 0),
made with cctbx from a random P 21/n structure (fixed seed): every reflection
to 1.2 A measured two to four times with Gaussian noise, Friedel mates among
them, the systematic absences measured too, and one group whose members
disagree (a dubious reflection).

    make_sorvane_example.py [FOLDER]     (default: examples/sorvane beside tools/)
"""
import os
import random
import sys

from cctbx import crystal, miller
from cctbx.array_family import flex
from cctbx.development import random_structure
from cctbx import sgtbx

CELL = (7.31, 11.62, 8.94, 90, 97.4, 90)
LAMBDA = 0.71073


def main(folder):
    random.seed(18)
    flex.set_random_seed(18)
    sgi = sgtbx.space_group_info("P 1 21/n 1")
    xs = random_structure.xray_structure(space_group_info=sgi, unit_cell=CELL, elements=["C"] * 8 + ["N"] * 2 + ["O"] * 2,
                                         use_u_iso=True, u_iso=0.025, min_distance=1.3)
    p1 = miller.build_set(crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1"), anomalous_flag=True, d_min=1.2)
    ms = miller.set(xs.crystal_symmetry(), p1.indices(), anomalous_flag=True)
    absent = ms.sys_absent_flags().data()
    f = ms.select(~absent).structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    true = {h: abs(v) ** 2 for h, v in zip(f.indices(), f.data())}
    scale = 5000.0 / max(true.values())
    rnd = random.Random(19)
    lines = []
    dubious_done = False
    for h, a in zip(p1.indices(), absent):
        if rnd.random() < 0.5:
            continue  # about half of the cell's reflections are measured
        i0 = 0.8 if a else true[h] * scale + 100.0
        for n in range(rnd.randint(2, 4)):
            sigma = 0.02 * i0 + 0.5
            i = i0 + rnd.gauss(0, sigma)
            if not a and not dubious_done and i0 > 1000 and n == 1:
                i *= 1.6  # one member far from the others: a dubious group
                dubious_done = True
            lines.append("%4d%4d%4d%8.2f%8.2f" % (h[0], h[1], h[2], max(min(i, 9999.99), -99.99), sigma))
    rnd.shuffle(lines)
    lines.append("%4d%4d%4d%8.2f%8.2f" % (0, 0, 0, 0, 0))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "p21n.hkl"), "w") as o:
        o.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "p21n.red"), "w") as o:
        o.write("Random P 21/n structure, synthetic data with absences and redundancy\n")
        o.write("INPFIL p21n.hkl\nOUTFIL p21n\n")
        o.write("! a b c alpha beta gamma, then the wavelength\n")
        o.write("CELL %.4f %.4f %.4f %.2f %.2f %.2f\n" % CELL)
        o.write("WAVE %.5f\n" % LAMBDA)
        o.write("SPGR P 21/n\nHKL_T 0\nWARN 0.25\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "sorvane"))
