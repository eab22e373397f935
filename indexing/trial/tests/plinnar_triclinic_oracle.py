"""Plinnar's triclinic stage end to end on the triclinic (aP) lists of the
shared peak-list set (indexing/data/peak_lists.txt), judged with cctbx.

    plinnar_triclinic_oracle.py <plinnar_run program>

Each list is written as a Plinnar input (25 lines, the triclinic test only:
TRIC=1, MONO=0, cells to 1000 A**3 in the negative-volume mode; wider
tolerances for 2-theta errors and zero shifts) and run by the console
program. Judged from the condensed listing:
- the FIRST refined cell (the "  A =", "  B =", "  C =" lines of the first
  refined block) is the true lattice: its Niggli cell and the true Niggli cell
  are similar (uctbx is_similar_to, 0.5 % and 0.5 deg; 1 % and 1 deg for the
  zero-shift lists, since the program refines no zero shift and the shifted
  lines bias the cell);
- the lattice class of the reduction (the conventional cell's heading, e.g.
  "TRICLINIC P") is cctbx's Bravais type of the reported cell
  (lattice_symmetry.group in the reference setting, the reduction's tolerance
  in degrees);
- the reduced cell's volume is the refined cell's volume (a primitive cell
  keeps its volume through the reduction).
Every aP list must give the true lattice first. The one expected exception
is computed here, not listed: when an impurity line (an observed line that no
line of the true lattice explains, by cctbx) lies among lines 1 to 9, which
every line set of the search uses, the list may also end without a solution.
"""
import itertools
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile

from cctbx import sgtbx, uctbx
from cctbx.sgtbx import bravais_types, lattice_symmetry

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent.parent
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "indexing" / "data"))
from make_plinnar_example import plinnar_input  # noqa: E402
from peak_lists import load_peak_lists  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
failures = []

# sin2 tolerances (D1, D2) by variant, as for the other Plinnar lists.
TOLERANCES = {"exact": (0.0002, 0.0004), "weak": (0.0002, 0.0004), "impurity": (0.0002, 0.0004),
              "errors": (0.0003, 0.0006), "zero": (0.0005, 0.0010)}

CLASSES = {("TRICLINIC", "P"): "aP", ("MONOCLINIC", "P"): "mP", ("MONOCLINIC", "C"): "mC",
           ("ORTHORHOMBIC", "P"): "oP", ("ORTHORHOMBIC", "C"): "oC", ("ORTHORHOMBIC", "I"): "oI",
           ("ORTHORHOMBIC", "F"): "oF", ("TETRAGONAL", "P"): "tP", ("TETRAGONAL", "I"): "tI",
           ("HEXAGONAL", "P"): "hP", ("RHOMBOHEDRAL", "R"): "hR", ("CUBIC", "P"): "cP",
           ("CUBIC", "I"): "cI", ("CUBIC", "F"): "cF"}


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def first_refined_cell(cnd):
    """The cell of the first refined block: a, b, c, alpha, beta, gamma."""
    cell = {}
    for line in cnd.splitlines():
        for edge, angle in (("A", 3), ("B", 4), ("C", 5)):
            if line.startswith("   %s =" % edge) and edge not in cell:
                cell[edge] = float(line[6:16])
                cell[angle] = float(line[37:47])
        if len(cell) == 6:
            return (cell["A"], cell["B"], cell["C"], cell[3], cell[4], cell[5])
    return None


def first_reduction(cnd):
    """(lattice class, reduced volume, tolerance) of the first cell reduction."""
    lines = cnd.splitlines()
    klass = volume = tol = None
    for i, line in enumerate(lines):
        if tol is None and "TOLERANCE=" in line:
            tol = float(line.split("TOLERANCE=")[1])
        if volume is None and "VOLUME OF THE REDUCED CELL=" in line:
            volume = float(line.split("=")[1].split()[0])
        if "*** CONVENTIONAL CELL" in line and i + 1 < len(lines):
            words = lines[i + 1].split()
            klass = CLASSES.get(tuple(words[:2]), " ".join(words))
            break
    return klass, volume, tol


def impurity_in_base_lines(p):
    """True when one of the first nine observed lines is no line of the true
    lattice (within the run's tolerance)."""
    d1, d2 = TOLERANCES[p["VARIANT"]]
    uc, wave = uctbx.unit_cell(p["CELL"]), p["WAVE"]
    calc = [uc.d_star_sq(h) * wave * wave / 4 for h in itertools.product(range(-4, 5), repeat=3) if any(h)]
    for t in p["lines"][:9]:
        q = math.sin(math.radians(t / 2)) ** 2
        if not any(abs(q - c) <= (d1 if q < 0.05 else d2) for c in calc):
            return True
    return False


def bravais_of(cell, delta):
    g = lattice_symmetry.group(uctbx.unit_cell(cell), max_delta=delta)
    ref = sgtbx.space_group_info(group=g).reference_setting()
    return str(bravais_types.bravais_lattice(group=ref.group()))


def main():
    lists = [p for p in load_peak_lists() if p["LATTICE"] == "aP"]
    if len(lists) < 10:
        fail("only %d aP lists in the set" % len(lists))
    with tempfile.TemporaryDirectory() as tmp:
        for p in lists:
            d1, d2 = TOLERANCES[p["VARIANT"]]
            keys = "TRIC=1,MONO=0,D1=%.4f,D2=%.4f," % (d1, d2)
            text = plinnar_input(p, keys=keys).replace("VOL=2000.,", "VOL=-1000.,")
            path = os.path.join(tmp, p["name"] + ".inp")
            pathlib.Path(path).write_text(text)
            r = subprocess.run([PROGRAM, path], capture_output=True, text=True, cwd=tmp, check=False)
            if r.returncode != 0:
                fail("%s: plinnar_run ended with %d" % (p["name"], r.returncode))
                continue
            cnd = pathlib.Path(tmp, p["name"] + ".cnd").read_text()
            if " ** TRICLINIC TEST " not in cnd:
                fail("%s: the triclinic test did not run" % p["name"])
                continue
            cell = first_refined_cell(cnd)
            if cell is None:
                if impurity_in_base_lines(p):
                    print("%-16s no solution (an impurity among lines 1 to 9: admitted)" % p["name"])
                else:
                    fail("%s: no refined cell in the condensed listing" % p["name"])
                continue
            got, true = uctbx.unit_cell(cell), uctbx.unit_cell(p["CELL"])
            length, angle = (0.01, 1.0) if p["VARIANT"] == "zero" else (0.005, 0.5)
            similar = got.niggli_cell().is_similar_to(true.niggli_cell(), length, angle)
            klass, volume, tol = first_reduction(cnd)
            want = bravais_of(cell, 0.5)
            print("%-16s first %s  %s  class %s (cctbx %s)" %
                  (p["name"], "true " if similar else "OTHER", " ".join("%.4f" % x for x in cell), klass, want))
            if not similar:
                fail("%s: first cell %s is not the true lattice %s" % (p["name"], cell, p["CELL"]))
            if klass != want:
                fail("%s: reduced class %s, cctbx's Bravais type %s" % (p["name"], klass, want))
            if volume is None or abs(volume - got.volume()) > 0.001 * got.volume() + 0.01:
                fail("%s: reduced volume %s, refined cell %.2f" % (p["name"], volume, got.volume()))
            if tol is None:
                fail("%s: no reduction in the condensed listing" % p["name"])


main()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
