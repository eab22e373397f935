#!/usr/bin/python3
"""Writes the Dunsil example job: rutile (TiO2, P 42/m n m) with structure
factors from cctbx, as examples/dunsil/rutile.inp, rutile.fou, rutile.atm.

    make_dunsil_example.py [OUTPUT_FOLDER]

The reflections file has a title line, a header line and one line per
reflection of the asymmetric unit to d = 0.6 A: h k l Fo Fc phase, with Fo
the |Fc| of the model perturbed by 3 % (fixed seed).
"""
import os
import random
import sys

from cctbx import crystal, xray


def rutile():
    cs = crystal.symmetry(unit_cell=(4.594, 4.594, 2.959, 90, 90, 90), space_group_symbol="P 42/m n m")
    scatterers = [
        xray.scatterer("Ti", site=(0.0, 0.0, 0.0), u=0.006),
        xray.scatterer("O", site=(0.3049, 0.3049, 0.0), u=0.008),
    ]
    xs = xray.structure(crystal_symmetry=cs)
    for sc in scatterers:
        xs.add_scatterer(sc)
    return xs


def write_job(folder, xs, name="rutile", d_min=0.6, seed=7):
    rng = random.Random(seed)
    fc = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    amplitudes = fc.amplitudes().data()
    phases = fc.phases(deg=True).data()
    with open(os.path.join(folder, name + ".fou"), "w") as f:
        f.write("Rutile TiO2, structure factors of the model\n")
        f.write("    h    k    l        Fo        Fc     Phase\n")
        for h, a, p in zip(fc.indices(), amplitudes, phases):
            fo = a * (1.0 + 0.03 * rng.gauss(0.0, 1.0))
            f.write("%5d%5d%5d%10.3f%10.3f%10.2f\n" % (h[0], h[1], h[2], fo, a, p % 360.0))
    with open(os.path.join(folder, name + ".atm"), "w") as f:
        for sc in xs.scatterers():
            f.write("%-6s %9.5f %9.5f %9.5f\n" % ((sc.label,) + tuple(sc.site)))
    uc = xs.unit_cell().parameters()
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write("! Fourier map of rutile from the observed amplitudes and the model phases\n")
        f.write("TITLE Rutile TiO2: Fobs synthesis\n")
        f.write("CELL %.4f %.4f %.4f %.2f %.2f %.2f\n" % uc)
        f.write("SPGR P 42/m n m\n")
        f.write("FOURIER FOBS\n")
        f.write("FILE ATOM %s.atm\n" % name)
        f.write("FILE FOU %s.fou\n" % name)
        f.write("FILE BIN\n")
        f.write("SCAN 6\n")
        f.write("LIST ATOM\n")
        f.write("LIST DIST 1.0 2.2\n")
        f.write("END\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "dunsil")
    os.makedirs(folder, exist_ok=True)
    write_job(folder, rutile())


if __name__ == "__main__":
    main()
