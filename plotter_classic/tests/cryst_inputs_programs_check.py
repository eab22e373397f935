"""The files the plotter writes for the indexing programs, read by the suite's
own programs: peak lists of known cells (indexing/data/peak_lists.txt) become a
.bxr04, an .inp and a .seraphy file through the plotter's dialogs (written by
vexmira_tests), and the dichotomy, trial-and-error and zone-search programs must
find the list's cell in them (Niggli cells similar within 0.5 % and 0.5
degrees, cctbx).

    cryst_inputs_programs_check.py <vexmira_tests> <dump folder> <bextral_run> <plinnar_run> <seraphy_dump> <peak_lists.txt>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

from cctbx import crystal, sgtbx, uctbx

tests, dump, bextral, plinnar, seraphy, lists_file = (os.path.abspath(a) for a in sys.argv[1:7])
subprocess.run([tests, "--gtest_filter=cryst_inputs.ProgramsInputsOfKnownCells"], check=True, stdout=subprocess.DEVNULL)
folder = os.path.join(dump, "inputs")
failures = []

cells = {}
name = None
for line in open(lists_file):
    w = line.split()
    if not w:
        continue
    if w[0] == "LIST":
        name = w[1]
    elif w[0] == "CELL":
        cells[name] = tuple(float(x) for x in w[1:7])


def similar(found, cell):
    if found is None:
        return False
    try:
        got = uctbx.unit_cell(found).niggli_cell()
    except (RuntimeError, ValueError):
        return False
    return got.is_similar_to(uctbx.unit_cell(cell).niggli_cell(), 0.005, 0.5)


def bextral_cell(work, path):
    subprocess.run([bextral, path], capture_output=True, text=True, cwd=work, check=False)
    for f in os.listdir(work):
        if f.endswith(".ucp"):
            sols = [l for l in open(os.path.join(work, f)).read().split("\n")[6:] if len(l) == 122]
            return [float(sols[0][8 * k:8 * k + 8]) for k in range(6)] if sols else None
    return None


def plinnar_cell(work, path):
    subprocess.run([plinnar, path], capture_output=True, text=True, cwd=work, check=False)
    cnd = [f for f in os.listdir(work) if f.endswith(".cnd")]
    if not cnd:
        return None
    cell = {}
    for line in open(os.path.join(work, cnd[0])).read().splitlines():
        for edge, angle in (("A", 3), ("B", 4), ("C", 5)):
            if line.startswith("   %s =" % edge):
                cell[edge] = float(line[6:16])
                cell[angle] = float(line[37:47])
    return (cell["A"], cell["B"], cell["C"], cell[3], cell[4], cell[5]) if len(cell) == 6 else None


def seraphy_cell(work, path, n):
    r = subprocess.run([seraphy, "solve", path], capture_output=True, text=True, cwd=work, check=False)
    rows, sym = [], None
    for l in r.stdout.split("\n"):
        w = l.split()
        if not w or w[0] == "PASS":
            continue
        if w[0] == "SYM":
            sym = [float(x) for x in w[1:]]
        else:
            rows.append([float(x) for x in w])
    if sym and sym[0] > 0.1 and sym[3] > 0.9 * n:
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
    A, B, C, D, E, F = rows[0][0:6]
    g = uctbx.unit_cell(metrical_matrix=(A / 1e4, B / 1e4, C / 1e4, F / 2e4, E / 2e4, D / 2e4))
    letter = "ABCIFP"[int(rows[0][8]) - 1] if 1 <= int(rows[0][8]) <= 6 else "P"
    cs = crystal.symmetry(unit_cell=g.reciprocal(), space_group_info=sgtbx.space_group_info("Hall: %s 1" % letter))
    return cs.primitive_setting().unit_cell().parameters()


names = sorted({f.rsplit(".", 1)[0] for f in os.listdir(folder)})
if len(names) != 5:
    failures.append(f"{len(names)} lists written")
for name in names:
    verdicts = []
    for ext, run in ((".bxr04", bextral_cell), (".inp", plinnar_cell), (".seraphy", seraphy_cell)):
        work = tempfile.mkdtemp()
        path = os.path.join(work, name + ext)
        shutil.copy(os.path.join(folder, name + ext), path)
        if ext == ".seraphy":
            n = sum(1 for l in open(path) if l.strip() and l[0] in " 0123456789" and len(l.strip()) < 12) - 1
            found = run(work, path, n)
        else:
            found = run(work, path)
        ok = similar(found, cells[name])
        verdicts.append(ok)
        if not ok:
            failures.append(f"{name}{ext}: found {found}, the list's cell {cells[name]}")
        shutil.rmtree(work, ignore_errors=True)
    print(name, " ".join("found" if v else "NOT FOUND" for v in verdicts))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
