"""The three indexing programs on patterns of 12 known cells, judged with cctbx.

    indexing_cells_oracle.py <bextral_run> <plinnar_run> <seraphy_dump>

cctbx writes each pattern: the reflections of a space group of the lattice
(miller.build_set) and their 2-theta (unit_cell.two_theta, Cu) to 130 degrees, the
first 25 distinct lines, exact. Each program's first solution is compared with the true
lattice as reduced cells (Niggli cells similar, 0.5 % and 0.5 degree: a
unimodular equivalence); a centred lattice may be found as its conventional cell
taken as P. Bextral runs with the true crystal system given, Plinnar with its
tests for that system, Seraphy with no choice at all. The table of verdicts below
is what the programs give: a change of any verdict fails.
"""
import math
import os
import subprocess
import sys
import tempfile

from cctbx import crystal, miller, sgtbx, uctbx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from make_plinnar_example import reported_cell  # noqa: E402

BEXTRAL, PLINNAR, SERAPHY = (os.path.abspath(a) for a in sys.argv[1:4])
WAVE = 1.540598
failures = []

# name, space group, cell, Bextral's system flags (cub tet hex ort mon tri),
# then the verdicts of Bextral, Plinnar, Seraphy ("true", or "other": a first
# solution of another lattice, "none": no solution).
CELLS = [
    ("cP CsCl", "P m -3 m", (4.1230, 4.1230, 4.1230, 90, 90, 90), "1 0 0 0 0 0", ("true", "true", "true")),
    # 16 lines to 130 degrees: too few for Seraphy's zone search.
    ("cF NaCl", "F m -3 m", (5.6402, 5.6402, 5.6402, 90, 90, 90), "1 0 0 0 0 0", ("true", "true", "none")),
    ("tP rutile", "P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90), "0 1 0 0 0 0", ("true", "true", "true")),
    ("tI anatase", "I 41/a m d :2", (3.7845, 3.7845, 9.5143, 90, 90, 90), "0 1 0 0 0 0", ("true", "true", "true")),
    ("hP ZnO", "P 63 m c", (3.2498, 3.2498, 5.2066, 90, 90, 120), "0 0 1 0 0 0", ("true", "true", "true")),
    ("hR corundum", "R -3 c :H", (4.7589, 4.7589, 12.9910, 90, 90, 120), "0 0 1 0 0 0", ("true", "true", "true")),
    ("oP", "P n m a", (5.2031, 6.1044, 7.3018, 90, 90, 90), "0 0 0 1 0 0", ("true", "true", "true")),
    ("oC", "C m c m", (5.7344, 8.1122, 6.2051, 90, 90, 90), "0 0 0 1 0 0", ("true", "true", "true")),
    ("mP", "P 1 21/c 1", (6.0123, 7.1044, 8.2031, 90, 104.52, 90), "0 0 0 0 1 0", ("true", "true", "true")),
    ("mC", "C 1 2/c 1", (9.6021, 5.5544, 6.8109, 90, 112.31, 90), "0 0 0 0 1 0", ("true", "true", "true")),
    ("aP 1", "P -1", (5.1013, 6.2044, 7.3027, 85.12, 97.34, 102.41), "0 0 0 0 0 1", ("true", "true", "true")),
    ("aP 2", "P -1", (6.4419, 7.0231, 8.1152, 101.23, 93.71, 89.42), "0 0 0 0 0 1", ("true", "true", "true")),
]
PROGRAMS = ("bextral", "plinnar", "seraphy")


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def pattern(group, cell, n=25):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    ms = miller.build_set(sym, anomalous_flag=False, d_min=WAVE / (2 * math.sin(math.radians(65))))
    tth = sorted(set(round(t, 3) for t in sym.unit_cell().two_theta(ms.indices(), WAVE, deg=True)))
    out = []
    for t in tth:
        if not out or t - out[-1] >= 0.02:
            out.append(t)
    return out[:n]


def verdict(found, group, cell):
    """'true' when the found cell is the lattice of the true cell (its primitive
    reduced cell, or its conventional cell taken as P)."""
    if found is None:
        return "none"
    try:
        got = uctbx.unit_cell(found).niggli_cell()
    except (RuntimeError, ValueError):
        return "other"
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    prim = sym.primitive_setting().unit_cell().niggli_cell()
    conv = uctbx.unit_cell(cell).niggli_cell()
    return "true" if got.is_similar_to(prim, 0.005, 0.5) or got.is_similar_to(conv, 0.005, 0.5) else "other"


def run_bextral(work, name, tth, flags):
    vol = 500 if flags.endswith("1") else 1500
    text = "%s\n20 2 %s\n25 25 25 0 %d 90 125\n%.6f 0 0 0\n0.01 10\n" % (name, flags, vol, WAVE)
    path = os.path.join(work, "b.bxr")
    open(path, "w").write(text + "".join("%.4f\n" % t for t in tth))
    subprocess.run([BEXTRAL, path], capture_output=True, text=True, cwd=work, check=False)
    try:
        ucp = open(path[:-4] + ".ucp").read().split("\n")[6:]
    except OSError:
        return None
    sols = [l for l in ucp if len(l) == 122]
    return [float(sols[0][8 * k:8 * k + 8]) for k in range(6)] if sols else None


def run_plinnar(work, name, tth, flags):
    keys = "TRIC=1,MONO=0,VOL=-1000.," if flags.endswith("1") else "VOL=-1000.," if flags.endswith("1 0") else "VOL=2000.,"
    text = "%s\n" % name + "".join("%12.5f\n" % t for t in tth) + "%12.5f\nCHOICE=3,WAVE=%.6f,\n%sCEM=25.,END*\n" % (
        0.0, WAVE, keys)
    path = os.path.join(work, "p.inp")
    open(path, "w").write(text)
    subprocess.run([PLINNAR, path], capture_output=True, text=True, cwd=work, check=False)
    try:
        return reported_cell(open(os.path.join(work, "p.cnd")).read())
    except OSError:
        return None


def run_seraphy(work, name, tth):
    lines = [name, "9" + " " * 19 + "%10.6f" % WAVE, ""]
    for i in range(0, len(tth), 8):
        lines.append("".join("%10.5f" % v for v in tth[i:i + 8]))
    path = os.path.join(work, "s.DAT")
    open(path, "w").write("\n".join(lines + ["", "END"]) + "\n")
    r = subprocess.run([SERAPHY, "solve", path], capture_output=True, text=True, check=False)
    rows, sym = [], None
    for l in r.stdout.split("\n"):
        w = l.split()
        if not w or w[0] == "PASS":
            continue
        if w[0] == "SYM":
            sym = [float(x) for x in w[1:]]
        else:
            rows.append([float(x) for x in w])
    if sym and sym[0] > 0.1 and sym[3] > 0.9 * len(tth):
        code, QX, QZ = int(sym[0]), sym[1], sym[2]
        if code == 3:
            a = 100 / math.sqrt(QX)
            return (a, a, a, 90, 90, 90)
        if code == 4:
            return (100 / math.sqrt(QX), 100 / math.sqrt(QX), 100 / math.sqrt(QZ), 90, 90, 90)
        a = 200 / math.sqrt(3 * QX)
        return (a, a, 100 / math.sqrt(QZ), 90, 90, 120)
    if not rows:
        return None
    # The first most probable solution: its reciprocal constants (Q = 10000/d**2)
    # A, B, C, D (kl), E (hl), F (hk), and its centring letter.
    A, B, C, D, E, F = rows[0][0:6]
    g = uctbx.unit_cell(metrical_matrix=(A / 1e4, B / 1e4, C / 1e4, F / 2e4, E / 2e4, D / 2e4))
    letter = "ABCIFP"[int(rows[0][8]) - 1] if 1 <= int(rows[0][8]) <= 6 else "P"
    cell = g.reciprocal()
    cs = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info("Hall: %s 1" % letter))
    return cs.primitive_setting().unit_cell().parameters()


def main():
    work = tempfile.mkdtemp()
    table = []
    for name, group, cell, flags, want in CELLS:
        tth = pattern(group, cell)
        got = (verdict(run_bextral(work, name, tth, flags), group, cell),
               verdict(run_plinnar(work, name, tth, flags), group, cell),
               verdict(run_seraphy(work, name, tth), group, cell))
        table.append((name, got))
        for prog, g, w in zip(PROGRAMS, got, want):
            if g != w:
                fail("%s, %s: %s, the table says %s" % (name, prog, g, w))
    print("%-12s %-8s %-8s %-8s" % (("cell",) + PROGRAMS))
    for name, got in table:
        print("%-12s %-8s %-8s %-8s" % ((name,) + got))


main()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
