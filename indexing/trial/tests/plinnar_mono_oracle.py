"""Plinnar end to end on the monoclinic lists (mP and mC) of the shared
peak-list set (indexing/data/peak_lists.txt), judged with cctbx.

    plinnar_mono_oracle.py <plinnar_run program>

Each list is written as a Plinnar input (25 lines at most; wider tolerances for
the lists with 2-theta errors and zero shifts) and run by the console program
in three modes:

  plain     MONO=130 with the default keys: the (020)-search, the dominant-zone
            test (SHORT=1) and the general test over three base-line sets, the
            stored trials evaluated after each set (MONOGAM=1);
  negative  VOL=-1000 (the negative-VOL mode: every stage at half the volume
            first, beta up to 135 degrees, seven base-line sets, the adaptive
            volume limit of the general test, then the full-volume repetition
            and the triclinic tests);
  general   MONO=130,MONOSET=7,SHORT=0,MONOGAM=0: no dominant-zone test, all
            seven base-line sets in one call.

The refined cell of the condensed listing (the "  A =", "  B =", "  C =" lines
of the accepted block) is compared with the true lattice: the Niggli cells of
the reported cell and of the true conventional cell (a C-centred lattice is
found as its C cell taken as primitive) must be similar (uctbx is_similar_to,
0.5 % and 0.5 deg). The lattice of the conventional-cell block that the
reduction writes ("MONOCLINIC P", ...) must be cctbx's Bravais type of the
reported cell (lattice_symmetry), and for the true cell cctbx's Bravais type of
the true conventional cell taken as primitive.

Outcomes: "true"; "supercell" (the reported cell has a line at every line of
the true lattice); "smaller" or "other" (a lattice of smaller or other volume
indexes every line given); "nix" (all lines but one of the first 20); "wrong"
(a cell that leaves lines unindexed) or "none" (no cell accepted). No list may
give a wrong cell; every exact list gives the true cell as its accepted (first)
solution in every mode, but for mP_2 in the modes at the default volume (below),
and each mode gives the true cell for at least MIN_TRUE lists. The summary of
the full listing counts the monoclinic trials of each kind: every mode counts
general-test trials, plain mode (020) and dominant-zone trials, general mode no
dominant-zone trial, and the negative mode narrows its volume limit.

mP_2 (a = 5.33, c = 7.22, beta = 97.1) defeats the monoclinic tests: its lines
1, 2, 3 are 010, 001, 011 (dependent), 5 is 020 and its 130 is line 23, beyond
the 20 test lines, so no base-line set, zone or (020) triple solves it; and it
has an orthorhombic cell of three times its volume (2a - c, b, a + c, at right
angles within 0.03 deg) that indexes all of its lines with M20 = 127. At the
default volume the orthorhombic stage, which runs first, accepts that cell; in
the negative mode the volume bound keeps it out and the triclinic dominant-zone
test finds the true cell and refines it (its hl and kl terms carried by no
single-indexed line, since the pairs they would split coincide, are 0).
"""
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile

from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.sgtbx import bravais_types, lattice_symmetry

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent.parent
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "indexing" / "data"))
from make_plinnar_example import plinnar_input  # noqa: E402
from peak_lists import load_peak_lists  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
LATTICES = ("mP", "mC")
MODES = {
    "plain": "MONO=130,",
    "negative": "VOL=-1000.,",
    "general": "MONO=130,MONOSET=7,SHORT=0,MONOGAM=0,",
}
# The lists that give the true cell in each mode, at least.
MIN_TRUE = {"plain": 11, "negative": 18, "general": 11}
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


TOLERANCES = {"exact": (0.0002, 0.0004), "weak": (0.0002, 0.0004), "impurity": (0.0002, 0.0004),
              "errors": (0.0003, 0.0006), "zero": (0.0005, 0.0010)}


def tolerances(p):
    return TOLERANCES[p["VARIANT"]]


def input_of(p, mode):
    """The Plinnar input: one card of tolerances, one of the mode's keys (a
    VOL among them replaces the default)."""
    d1, d2 = tolerances(p)
    keys = MODES[mode]
    text = plinnar_input(p, keys="\nD1=%.4f,D2=%.4f,\n%s" % (d1, d2, keys))
    if "VOL=" in keys:
        text = text.replace("VOL=2000.,", "")
    return text


def reported(cnd):
    """The refined cell of the accepted block and the lattice of its
    conventional-cell block (e.g. 'mP'), or None."""
    cell = {}
    for line in cnd.splitlines():
        for edge, angle in (("A", 3), ("B", 4), ("C", 5)):
            if line.startswith("   %s =" % edge):
                cell[edge] = float(line[6:16])
                cell[angle] = float(line[37:47])
    lines = cnd.splitlines()
    if len(cell) != 6:
        # A triclinic trial of a monoclinic lattice in a skewed setting (as
        # mP_2_impurity in the negative mode) leaves a combination of its
        # coefficients that no single-indexed line determines: the
        # refinement stops and there is no refined block; the reduction
        # still writes the reduced cell of the solution. (In the reduced
        # setting the undetermined cross terms are taken as 0 and the cell
        # is refined.)
        for i, line in enumerate(lines):
            if "*** REDUCED-CELL ***" in line and i + 2 < len(lines):
                e = re.findall(r"[-\d.]+", lines[i + 1])
                a = re.findall(r"[-\d.]+", lines[i + 2])
                if len(e) == 3 and len(a) == 3:
                    cell = dict(zip(("A", "B", "C", 3, 4, 5), [float(x) for x in e + a]))
    if len(cell) != 6:
        return None, None
    lattice = None
    for i, line in enumerate(lines):
        if "*** CONVENTIONAL CELL" in line and i + 1 < len(lines):
            lattice = lines[i + 1].split()
    letter = {"CUBIC": "c", "TETRAGONAL": "t", "ORTHORHOMBIC": "o", "MONOCLINIC": "m", "TRICLINIC": "a",
              "HEXAGONAL": "h", "RHOMBOHEDRAL": "h"}
    kind = None
    if lattice and len(lattice) == 2 and lattice[0] in letter:
        kind = letter[lattice[0]] + lattice[1]
    return (cell["A"], cell["B"], cell["C"], cell[3], cell[4], cell[5]), kind


def bravais(uc, delta=0.5):
    g = lattice_symmetry.group(uc.niggli_cell(), max_delta=delta)
    ref = sgtbx.space_group_info(group=g).reference_setting()
    return str(bravais_types.bravais_lattice(group=ref.group()))


def sin2(uc, h, wave):
    return uc.d_star_sq(h) * wave * wave / 4


def calc_lines(cell, p, qmax):
    uc = uctbx.unit_cell(cell)
    cs = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
    d_min = p["WAVE"] / (2 * math.sqrt(min(0.99, qmax)))
    return [sin2(uc, h, p["WAVE"]) for h in miller.build_set(cs, anomalous_flag=False, d_min=d_min).indices()]


def observed(p):
    return [math.sin(math.radians(t / 2)) ** 2 for t in p["lines"][:25]]


def indexes_all(cell, p, allowed=0):
    obs = observed(p)
    d1, d2 = tolerances(p)
    calc = calc_lines(cell, p, max(obs) + 0.002)
    missed = sum(1 for q in obs[:20] if not any(abs(q - c) <= (d1 if q < 0.05 else d2) for c in calc))
    return missed <= allowed


def derivative(cell, p):
    obs = observed(p)
    d1, d2 = tolerances(p)
    calc = calc_lines(cell, p, max(obs) + 0.002)
    for q in calc_lines(p["CELL"], p, max(obs)):
        tol = 0.25 * (d1 if q < 0.05 else d2)
        if not any(abs(q - c) <= tol for c in calc):
            return False
    return True


SUMMARY = re.compile(r" IN MONOCLINIC (\(020\)-TESTS|DOMINANT ZONE TESTS|GENERAL TESTS) +(\d+) SOLUTIONS")


def main():
    lists = [p for p in load_peak_lists() if p["LATTICE"] in LATTICES]
    if len(lists) != 20:
        fail("%d monoclinic lists in the set, 20 expected" % len(lists))
    with tempfile.TemporaryDirectory() as tmp:
        for mode in MODES:
            counts, kinds, narrowed, trues = {}, {}, 0, 0
            for p in lists:
                path = os.path.join(tmp, p["name"] + ".inp")
                pathlib.Path(path).write_text(input_of(p, mode))
                r = subprocess.run([PROGRAM, path], capture_output=True, text=True, cwd=tmp, check=False)
                if r.returncode != 0:
                    fail("%s %s: plinnar_run ended with %d" % (mode, p["name"], r.returncode))
                    continue
                out = pathlib.Path(tmp, p["name"] + ".out").read_text()
                cnd = pathlib.Path(tmp, p["name"] + ".cnd").read_text()
                for what, n in SUMMARY.findall(out):
                    kinds[what] = kinds.get(what, 0) + int(n)
                narrowed += out.count(" NEW MONOCLINIC VOLUME LIMIT=")
                cell, lattice = reported(cnd)
                true = uctbx.unit_cell(p["CELL"])
                if p["name"] == "mP_2_exact" and mode == "negative" and " NOT REFINED UNIT CELL " in cnd:
                    fail("negative mP_2_exact: the triclinic solution was not refined")
                if cell is None:
                    outcome = "none"
                else:
                    got = uctbx.unit_cell(cell)
                    if got.niggli_cell().is_similar_to(true.niggli_cell(), 0.005, 0.5):
                        outcome = "true"
                    elif derivative(cell, p):
                        outcome = "supercell"
                    elif indexes_all(cell, p):
                        outcome = "smaller" if got.volume() < 0.99 * true.volume() else "other"
                    elif indexes_all(cell, p, 1):
                        outcome = "nix"
                    else:
                        outcome = "wrong"
                    # The reduction runs for monoclinic and triclinic solutions.
                    if lattice is not None and lattice != bravais(got):
                        fail("%s %s: lattice %s, cctbx %s for %s" % (mode, p["name"], lattice, bravais(got), cell))
                    if outcome == "true" and lattice != bravais(true):
                        fail("%s %s: lattice %s, true lattice %s" % (mode, p["name"], lattice, bravais(true)))
                counts[outcome] = counts.get(outcome, 0) + 1
                if outcome != "true":
                    print("%-8s %-16s %-9s %s (true %s)" % (mode, p["name"], outcome, cell, p["CELL"]))
                if outcome == "true":
                    trues += 1
                if outcome == "wrong":
                    fail("%s %s: wrong cell %s, true %s" % (mode, p["name"], cell, p["CELL"]))
                elif p["VARIANT"] == "exact":
                    # mP_2: its pseudo-orthorhombic derivative, which the
                    # orthorhombic stage finds first at the default volume.
                    pseudo = (p["name"] == "mP_2_exact" and mode != "negative" and outcome == "supercell" and
                              cell is not None and max(abs(x - 90) for x in cell[3:]) < 0.01)
                    if outcome != "true" and not pseudo:
                        fail("%s %s: %s cell %s, true %s" % (mode, p["name"], outcome, cell, p["CELL"]))
            print("%-8s %d lists: %s; trials %s; %d volume limits" %
                  (mode, len(lists), ", ".join("%s %d" % kv for kv in sorted(counts.items())),
                   ", ".join("%s %d" % kv for kv in sorted(kinds.items())), narrowed))
            if trues < MIN_TRUE[mode]:
                fail("%s: the true cell for %d lists, at least %d expected" % (mode, trues, MIN_TRUE[mode]))
            if kinds.get("GENERAL TESTS", 0) == 0:
                fail("%s: no general-test trial counted" % mode)
            if mode == "plain" and (kinds.get("(020)-TESTS", 0) == 0 or kinds.get("DOMINANT ZONE TESTS", 0) == 0):
                fail("plain: no (020) or dominant-zone trial counted")
            if mode == "general" and kinds.get("DOMINANT ZONE TESTS", 0) != 0:
                fail("general: dominant-zone trials counted with SHORT=0")
            if mode == "negative" and narrowed == 0:
                fail("negative: the volume limit was never narrowed")


main()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
