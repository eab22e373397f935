#!/usr/bin/python3
"""Writes examples/spagorn/: p21c.hkl, a single-crystal list in the Shelx layout
(3I4,2F8.2, closing 0 0 0 line) of a made-up molecular crystal in P 1 21/c 1
(cell 7.31 5.12 12.94 A, beta 97.4 deg, ten atoms on general positions), and
its control file p21c.zkf. Intensities are cctbx's F squared on the unique
reflections of the Laue class P 1 2/m 1 to d = 0.85 A, the absent ones
included, with counting noise; cctbx (python3-cctbx) is the only source."""
import math
import os
import random

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "examples", "spagorn")
rng = random.Random(2026)
cell = (7.31, 5.12, 12.94, 90.0, 97.4, 90.0)
sym = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/c 1")
atoms = [("O1", "O", (0.1213, 0.2041, 0.0610)), ("O2", "O", (0.3650, 0.4410, 0.1322)),
         ("N1", "N", (0.0742, 0.7735, 0.2104)), ("C1", "C", (0.2280, 0.3895, 0.0805)),
         ("C2", "C", (0.1810, 0.5940, 0.1560)), ("C3", "C", (0.3195, 0.7810, 0.1911)),
         ("C4", "C", (0.2790, 0.9655, 0.2702)), ("C5", "C", (0.0960, 0.9770, 0.3033)),
         ("C6", "C", (-0.0370, 0.8010, 0.2688)), ("Cl1", "Cl", (0.4585, 1.1780, 0.3210))]
xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer([
    xray.scatterer(label=l, site=s, u=0.025, scattering_type=t) for l, t, s in atoms]))
# Every unique reflection of the Laue class, the absent ones of P 1 21/c 1 too.
laue = miller.build_set(crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 2/m 1"),
                        anomalous_flag=False, d_min=0.85)
p1 = xs.expand_to_p1()
f2 = miller.set(p1.crystal_symmetry(), laue.indices(), anomalous_flag=False).structure_factors_from_scatterers(
    p1, algorithm="direct").f_calc().intensities()
scale = 30000.0 / max(f2.data())
lines = []
for hkl, i in zip(f2.indices(), f2.data()):
    i *= scale
    sigma = math.sqrt(4.0 + i + (0.02 * i) ** 2)
    obs = i + rng.gauss(0.0, sigma)
    lines.append("%4d%4d%4d%8.2f%8.2f\n" % (hkl[0], hkl[1], hkl[2], obs, sigma))
lines.append("%4d%4d%4d%8.2f%8.2f\n" % (0, 0, 0, 0.0, 0.0))
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "p21c.hkl"), "w") as f:
    f.writelines(lines)
with open(os.path.join(out, "p21c.zkf"), "w") as f:
    f.write("! Spagorn's control file: a made-up P 21/c crystal, the Shelx layout\n"
            "TITL Made-up molecular crystal, P 21/c, 0.85 A data from cctbx\n"
            "FILE p21c.hkl\n"
            "HKL_ 0\n"
            "SYST M\n"
            "CENT Y\n"
            "THRE 3.0\n"
            "NSIG 3.0\n"
            "CELL 7.31 5.12 12.94 90.0 97.4 90.0\n")
print("wrote %d reflections to %s" % (len(lines) - 1, os.path.normpath(out)))
