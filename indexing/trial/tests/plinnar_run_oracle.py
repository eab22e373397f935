"""Plinnar end to end on the cubic to orthorhombic lists of the shared
peak-list set (indexing/data/peak_lists.txt), judged with cctbx.

    plinnar_run_oracle.py <plinnar_run program>

Each list is written as a Plinnar input (25 lines at most; wider tolerances for
the zero-shift lists), run by the console program, and the refined cell of the
condensed listing (the "  A =", "  B =", "  C =" lines of the last refined
block) is compared with the true lattice: the Niggli cells of the reported
cell and of the true conventional cell (centred lattices are found as their P
conventional cells) must be similar (uctbx is_similar_to, 0.5 % and 0.5 deg).
Outcomes: "true"; "supercell" (the reported cell has a line at every line of
the true lattice); "smaller" or "other" (a lattice of smaller or other volume
indexes every line given: the list cannot tell); "nix" (it indexes all lines
but one of the first 20, which the run's NIX=1 admits); "wrong" (anything
else: a cell that leaves lines unindexed). No list may give a wrong cell, and
every exact list gives the true cell or a smaller lattice that indexes all of
its lines.
"""
import math
import os
import pathlib
import subprocess
import sys
import tempfile

from cctbx import crystal, miller, uctbx

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent.parent
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "indexing" / "data"))
from make_plinnar_example import plinnar_input, reported_cell  # noqa: E402
from peak_lists import load_peak_lists  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
LATTICES = ("cP", "cI", "cF", "tP", "tI", "hP", "hR", "oP", "oC", "oI")
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


# sin2 tolerances (D1, D2) by variant: the defaults for exact lines, wider
# ones for lines with 2-theta errors and for a zero shift.
TOLERANCES = {"exact": (0.0002, 0.0004), "weak": (0.0002, 0.0004), "impurity": (0.0002, 0.0004),
              "errors": (0.0003, 0.0006), "zero": (0.0005, 0.0010)}


def tolerances(p):
    return TOLERANCES[p["VARIANT"]]


def keys_of(p):
    d1, d2 = tolerances(p)
    return "D1=%.4f,D2=%.4f," % (d1, d2)


def sin2(uc, h, wave):
    return uc.d_star_sq(h) * wave * wave / 4


def indexes_all(cell, p, allowed=0):
    """True when the cell has a cctbx line within the run's tolerance of every
    one of the first 20 observed lines (the figure-of-merit range), but for at
    most `allowed` of them (the unindexed lines the run's NIX admits)."""
    wave = p["WAVE"]
    d1, d2 = tolerances(p)
    obs = [math.sin(math.radians(t / 2)) ** 2 for t in p["lines"][:25]]
    uc = uctbx.unit_cell(cell)
    cs = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
    d_min = wave / (2 * math.sqrt(min(0.99, max(obs) + 0.002)))
    calc = [sin2(uc, h, wave) for h in miller.build_set(cs, anomalous_flag=False, d_min=d_min).indices()]
    missed = 0
    for q in obs[:20]:
        tol = d1 if q < 0.05 else d2
        if not any(abs(q - c) <= tol for c in calc):
            missed += 1
    return missed <= allowed


def true_lines(p, qmax):
    """sin2 of every line of the true lattice (its conventional cell in P 1)."""
    uc = uctbx.unit_cell(p["CELL"])
    cs = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
    d_min = p["WAVE"] / (2 * math.sqrt(min(0.99, qmax)))
    return [sin2(uc, h, p["WAVE"]) for h in miller.build_set(cs, anomalous_flag=False, d_min=d_min).indices()]


def derivative(cell, p):
    """True when the reported cell has a line at every line of the true lattice
    up to the last observed line: a supercell of the true lattice."""
    obs = [math.sin(math.radians(t / 2)) ** 2 for t in p["lines"][:25]]
    d1, d2 = tolerances(p)
    uc = uctbx.unit_cell(cell)
    cs = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
    d_min = p["WAVE"] / (2 * math.sqrt(min(0.99, max(obs) + 0.002)))
    calc = [sin2(uc, h, p["WAVE"]) for h in miller.build_set(cs, anomalous_flag=False, d_min=d_min).indices()]
    for q in true_lines(p, max(obs)):
        tol = 0.25 * (d1 if q < 0.05 else d2)
        if not any(abs(q - c) <= tol for c in calc):
            return False
    return True


def main():
    lists = [p for p in load_peak_lists() if p["LATTICE"] in LATTICES]
    counts = {}
    with tempfile.TemporaryDirectory() as tmp:
        for p in lists:
            path = os.path.join(tmp, p["name"] + ".inp")
            pathlib.Path(path).write_text(plinnar_input(p, keys=keys_of(p)))
            r = subprocess.run([PROGRAM, path], capture_output=True, text=True, cwd=tmp, check=False)
            if r.returncode != 0:
                fail("%s: plinnar_run ended with %d" % (p["name"], r.returncode))
                continue
            cnd = pathlib.Path(tmp, p["name"] + ".cnd").read_text()
            cell = reported_cell(cnd)
            true = uctbx.unit_cell(p["CELL"])
            if cell is None:
                fail("%s: no refined cell in the condensed listing" % p["name"])
                continue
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
            counts[outcome] = counts.get(outcome, 0) + 1
            if outcome != "true":
                print("%-16s %-9s %s (true %s)" % (p["name"], outcome, cell, p["CELL"]))
            # The exact lines admit only the true cell or a smaller lattice
            # that indexes every one of them; no list may give a cell that
            # leaves lines unindexed or misses lines of the true lattice.
            if outcome == "wrong" or (p["VARIANT"] == "exact" and outcome not in ("true", "smaller")):
                fail("%s: %s cell %s, true %s" % (p["name"], outcome, cell, p["CELL"]))
    print("%d lists: %s" % (len(lists), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))


main()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
