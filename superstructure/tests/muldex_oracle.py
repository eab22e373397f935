#!/usr/bin/python3
"""Muldex against cctbx, ase and spglib, through its console run.

    muldex_oracle.py <muldex_run> <zandrel>

- supercell: peaks of the multiple (2,1,3) of an orthorhombic cell from cctbx
  miller.build_set of the supercell in P 1, less those the basic cell indexes,
  the 40 lowest: with maxima 4 the F.O.M.-best is (2,1,3) and every multiple of
  it that explains the peaks has more reflections and a lower F.O.M.
- trials: NTRIALS > 1 on a perturbed cell (the program's fixed seed): the
  F.O.M.-best basic cell lies within the tolerances, nearer the true cell.
- distorted: a perovskite with its B cations displaced in a 2a x b x 3c pattern
  (ase make_supercell); spglib's primitive lattice of it is the multiple of the
  parent lattice; its superstructure peaks with intensity (cctbx structure
  factors) make Muldex's F.O.M.-best that multiple.
- genh: N_ref of the basic cell in the listing equals the build_set size for
  P -1, P 1 2/m 1 and P m m m (Ind 1, 2, 3) to d_min = 1/Smax, on orthogonal and
  oblique cells.
- console: the console run takes the file name and the typed answers from
  standard input.
- ksearch: satellites of known k on a given grid; the first row of the table is
  equivalent to the true k under the lattice symmetry (cctbx lattice_symmetry)
  plus a vector of the centred reciprocal lattice, and so is Zandrel's on the
  same satellites (its keyword file, the same grid).

Every check prints one line; the exit status is the number of failures.
"""
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import numpy as np
import spglib
from ase import Atoms
from ase.build import make_supercell
from cctbx import crystal, miller, uctbx, xray
from cctbx.sgtbx import lattice_symmetry

MULDEX = sys.argv[1]
ZANDREL = sys.argv[2] if len(sys.argv) > 2 else None
failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures += 1


def tth(q, lam):
    return 2 * math.degrees(math.asin(lam * q / 2))


def run(lines, typed=""):
    with tempfile.TemporaryDirectory() as d:
        pathlib.Path(d, "job.sat").write_text("\n".join(lines) + "\n")
        p = subprocess.run([MULDEX, "job"], cwd=d, input=typed, capture_output=True, text=True, timeout=600)
        sup = pathlib.Path(d, "job.sup")
        return p.stdout, sup.read_text() if sup.exists() else ""


def distinct_lowest(qs, avoid, count, gap=0.004):
    out = []
    for q in sorted(qs):
        if any(abs(q - a) < gap for a in avoid) or any(abs(q - o) < gap for o in out):
            continue
        out.append(q)
        if len(out) == count:
            break
    return out


def supercell_lines(title, cell, lam, tol, ind, peaks, maxima, nsol=10):
    lines = [title, "%d %.4f %d 1 %d 0" % (len(peaks), tol, nsol, ind),
             "%.5f %.5f %.5f %.4f %.4f %.4f %.5f" % (tuple(cell) + (lam,))]
    lines += ["%.4f" % tth(q, lam) for q in peaks]
    lines.append("%d %d %d" % tuple(maxima))
    return lines


# Rows of an ordering: (rank, ia, ib, ic, R, nref, fom).
ROW = re.compile(r"^\s*(\d+) \(\s*(\d+)\s+(\d+)\s+(\d+) \)\s+(\S+)\s+(\d+)\s+(\S+)")


def ordering(sup, which):
    part = sup.split(" => ORDERING by " + which)[1]
    if which.startswith("R"):
        part = part.split(" => ORDERING by F.O.M.")[0]
    rows = []
    for line in part.splitlines():
        m = ROW.match(line)
        if m:
            rows.append((int(m[1]), int(m[2]), int(m[3]), int(m[4]), float(m[5]), int(m[6]),
                         math.inf if "*" in m[7] or "Infinity" in m[7] else float(m[7])))
    return rows


def fom_best(window):
    m = re.findall(r" => The best cell is:\s*(\d+)a x\s*(\d+)b x\s*(\d+)c  \(R_factor", window)
    return tuple(int(x) for x in m[-1]) if m else None


# 1. The (2,1,3) multiple from build_set.
def supercell_case():
    basic, lam, mult = (4.1, 5.3, 3.7, 90.0, 90.0, 90.0), 1.5406, (2, 1, 3)
    sup = uctbx.unit_cell((basic[0] * 2, basic[1], basic[2] * 3) + basic[3:])
    ms = miller.build_set(crystal.symmetry(sup, "P 1"), anomalous_flag=False, d_min=lam / 2 / math.sin(math.radians(75)))
    fund, extra = [], []
    for hkl, d in zip(ms.indices(), ms.d_spacings().data()):
        (fund if all(hkl[i] % mult[i] == 0 for i in range(3)) else extra).append(1 / d)
    peaks = distinct_lowest(extra, fund, 40)
    window, sup_text = run(supercell_lines("2 1 3 from build_set", basic, lam, 0.01, 3, peaks, (4, 4, 4), nsol=64))
    check(len(peaks) == 40, "supercell: 40 superstructure peaks of (2,1,3) from build_set")
    check(fom_best(window) == mult, "supercell: the F.O.M.-best is 2a x 1b x 3c (%s)" % (fom_best(window),))
    rows = ordering(sup_text, "F.O.M.")
    check(rows and rows[0][1:4] == mult, "supercell: first by F.O.M. is (2,1,3)")
    best = [r for r in rows if r[1:4] == mult]
    multiples = [r for r in rows if r[1] % 2 == 0 and r[3] % 3 == 0 and r[1:4] != mult]
    check(len(multiples) == 7, "supercell: the 7 multiples of (2,1,3) up to 4 x 4 x 4 explain the peaks (%d)" % len(multiples))
    check(best and all(r[5] > best[0][5] and r[6] < best[0][6] for r in multiples),
          "supercell: every multiple has more reflections and a lower F.O.M.")
    stored = {r[1:4] for r in rows}
    check(all(s[0] % 2 == 0 and s[2] % 3 == 0 for s in stored),
          "supercell: only multiples of (2,1,3) index all 40 peaks")


# 1b. Random trial cells around a perturbed cell.
def trials_case():
    true, lam, mult = (4.1, 5.3, 3.7, 90.0, 90.0, 90.0), 1.5406, (2, 1, 3)
    sup = uctbx.unit_cell((true[0] * 2, true[1], true[2] * 3) + true[3:])
    ms = miller.build_set(crystal.symmetry(sup, "P 1"), anomalous_flag=False, d_min=lam / 2 / math.sin(math.radians(30)))
    fund, extra = [], []
    for hkl, d in zip(ms.indices(), ms.d_spacings().data()):
        (fund if all(hkl[i] % mult[i] == 0 for i in range(3)) else extra).append(1 / d)
    peaks = distinct_lowest(extra, fund, 12)
    given = (4.112, 5.288, 3.709, 90.0, 90.0, 90.0)
    lines = supercell_lines("perturbed cell", given, lam, 0.05, 3, peaks, mult)
    lines += ["400 3", "0.02 0.02 0.02 0 0 0"]
    window, sup_text = run(lines)
    cells = re.findall(r" => The basic cell is:\s+(\S+)\s+(\S+)\s+(\S+)", sup_text)
    if len(cells) != 2:
        check(False, "trials: no solution among 400 trial cells")
        return
    fom_cell = [float(x) for x in cells[1]]
    inside = all(abs(fom_cell[i] - given[i]) <= 0.02 + 1e-4 for i in range(3))
    closer = sum((fom_cell[i] - true[i]) ** 2 for i in range(3)) < sum((given[i] - true[i]) ** 2 for i in range(3))
    check(fom_best(window) == mult and inside and closer,
          "trials: NTRIALS 400 on a perturbed cell: the F.O.M.-best basic cell %s lies within the tolerances "
          "and nearer the true cell than the given one" % fom_cell)


# 2. A distorted perovskite supercell.
def distorted_case():
    a, b, c, lam = 3.90, 3.95, 4.00, 1.5406
    parent = Atoms("SrTiO3", scaled_positions=[(0, 0, 0), (.5, .5, .5), (.5, .5, 0), (.5, 0, .5), (0, .5, .5)],
                   cell=[a, b, c], pbc=True)
    s = make_supercell(parent, np.diag([2, 1, 3]))
    pos = s.get_positions()
    frac = s.get_scaled_positions()
    for i, sym in enumerate(s.get_chemical_symbols()):
        if sym != "Ti":
            continue
        ia, ic = int(round(frac[i][0] * 2 - 0.5)) % 2, int(round(frac[i][2] * 3 - 0.5)) % 3
        pos[i][0] += 0.06 * (1 if ia == 0 else -1)
        pos[i][2] += (0.08, 0.0, -0.08)[ic]
    s.set_positions(pos)
    numbers = s.get_atomic_numbers()
    ds = spglib.get_symmetry_dataset((s.get_cell()[:], s.get_scaled_positions(), numbers), symprec=1e-3)
    prim = np.array(ds["primitive_lattice"])
    m = prim @ np.linalg.inv(np.array(parent.get_cell()[:]))
    integral = np.allclose(m, np.round(m), atol=1e-3)
    back = np.diag([2, 1, 3]) @ np.linalg.inv(np.round(m))
    same = integral and abs(round(abs(np.linalg.det(m)))) == 6 and np.allclose(back, np.round(back), atol=1e-6)
    check(same, "distorted: spglib's primitive lattice is the multiple 2a x b x 3c of the parent (det %.3f)"
          % np.linalg.det(m))
    # Structure factors of the distorted supercell: the superstructure peaks with intensity.
    cs = crystal.symmetry(uctbx.unit_cell((2 * a, b, 3 * c, 90, 90, 90)), "P 1")
    scat = xray.structure(crystal_symmetry=cs)
    for sym, f in zip(s.get_chemical_symbols(), s.get_scaled_positions()):
        scat.add_scatterer(xray.scatterer(label=sym, site=tuple(f), u=0.005, scattering_type=sym))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=lam / 2 / math.sin(math.radians(60)))
    f_calc = ms.structure_factors_from_scatterers(scat, algorithm="direct").f_calc()
    inten = f_calc.intensities().data()
    top = max(inten)
    fund, extra = [], []
    for hkl, d, i in zip(ms.indices(), ms.d_spacings().data(), inten):
        if hkl[0] % 2 == 0 and hkl[2] % 3 == 0:
            fund.append(1 / d)
        elif i > 1e-4 * top:
            extra.append(1 / d)
    peaks = distinct_lowest(extra, fund, 25)
    window, _ = run(supercell_lines("distorted perovskite", (a, b, c, 90, 90, 90), lam, 0.01, 1, peaks, (4, 4, 4)))
    check(fom_best(window) == (2, 1, 3), "distorted: Muldex's F.O.M.-best is the multiple spglib finds (%s, %d peaks)"
          % (fom_best(window), len(peaks)))


# 3. genh counts against build_set.
def genh_case():
    cases = [((5.0, 6.0, 7.0, 90, 90, 90), 1, "P -1"), ((5.0, 6.0, 7.0, 90, 90, 90), 2, "P 1 2/m 1"),
             ((5.0, 6.0, 7.0, 90, 90, 90), 3, "P m m m"), ((5.0, 6.0, 7.0, 90, 118, 90), 1, "P -1"),
             ((5.0, 6.0, 7.0, 90, 118, 90), 2, "P 1 2/m 1"), ((6.0, 7.0, 8.0, 75, 100, 110), 1, "P -1"),
             ((4.0, 4.0, 9.0, 90, 90, 120), 1, "P -1")]
    lam = 1.5406
    for cell, ind, group in cases:
        uc = uctbx.unit_cell(cell)
        # Peaks on reflections of the cell itself, the largest near 2theta = 100.
        ms = miller.build_set(crystal.symmetry(uc, "P 1"), anomalous_flag=False, d_min=lam / 2 / math.sin(math.radians(50)))
        qs = sorted(1 / d for d in ms.d_spacings().data())
        peaks = distinct_lowest(qs, [], 6, gap=0.01)[:5] + [qs[-1]]
        tol = 0.005
        window, sup = run(supercell_lines("genh", cell, lam, tol, ind, peaks, (1, 1, 1)))
        rows = ordering(sup, "R_factor")
        if not rows:
            check(False, "genh: %s mode %d gave no solution" % (cell, ind))
            continue
        nref = rows[0][5]
        # Smax as the program forms it: the largest d* + 10 errors.
        smax = max(2 * math.sin(math.radians(float("%.4f" % tth(q, lam)) / 2)) / lam +
                   10 * math.radians(tol) * math.cos(math.radians(float("%.4f" % tth(q, lam)) / 2)) / lam
                   for q in peaks)
        counts = [miller.build_set(crystal.symmetry(uc, group), anomalous_flag=False, d_min=1 / (smax * f)).size()
                  for f in (1 - 1e-5, 1 + 1e-5)]
        check(counts[0] <= nref <= counts[1], "genh: %s Ind %d: N_ref %d, build_set %s %s"
              % (cell, ind, nref, group, counts[0] if counts[0] == counts[1] else counts))


# 4. The k search on known vectors.
def satellite_peaks(cell, centring, k, lam, count):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()

    def q(x, y, z):
        return math.sqrt(g[0] * x * x + g[1] * y * y + g[2] * z * z + 2 * (g[3] * x * y + g[4] * x * z + g[5] * y * z))

    parents, sats = [], []
    for h in range(-6, 7):
        for kk in range(-6, 7):
            for l in range(-6, 7):
                if not allowed(centring, (h, kk, l)):
                    continue
                parents.append(q(h, kk, l))
                for s in (1, -1):
                    sats.append(q(h + s * k[0], kk + s * k[1], l + s * k[2]))
    sats = [x for x in sats if 0.05 < x and lam * x / 2 < 0.9]
    return distinct_lowest(sats, parents, count, gap=0.003)


def allowed(centring, hkl):
    h, k, l = hkl
    return {"P": True, "C": (h + k) % 2 == 0, "I": (h + k + l) % 2 == 0,
            "F": (h + k) % 2 == 0 and (k + l) % 2 == 0}[centring]


def equivalent(found, true, cell, centring, step):
    ops = lattice_symmetry.group(uctbx.unit_cell(cell), max_delta=1e-3).all_ops()
    kt = np.array(true)
    for op in ops:
        r = np.array(op.r().as_double()).reshape(3, 3)
        for sign in (1, -1):
            v = sign * kt @ r
            d = np.array(found) - v
            g = np.round(d)
            # Try the nearby reciprocal-lattice vectors of the centring.
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    for dz in (-1, 0, 1):
                        gg = g + (dx, dy, dz)
                        if allowed(centring, tuple(int(x) for x in gg)) and np.all(np.abs(d - gg) <= step + 1e-4):
                            return True
    return False


def ksearch_case():
    lam = 2.4
    codes = {"P": 1, "F": 3, "I": 4, "C": 5}
    cases = [((4.83, 5.762, 4.994, 90, 91.08, 90), "P", (0.225, 0.5, 0.45)),
             ((5.0, 6.0, 7.0, 90, 90, 90), "C", (0.0, 0.5, 0.0)),
             ((5.0, 6.0, 7.0, 90, 90, 90), "P", (0.5, 0.5, 0.5)),
             ((6.0, 6.0, 8.0, 90, 90, 90), "I", (0.3, 0.3, 0.0)),
             ((7.0, 7.0, 7.0, 90, 90, 90), "F", (0.0, 0.0, 0.25)),
             ((5.1, 5.9, 6.8, 80, 100, 110), "P", (0.2, 0.35, 0.1)),
             ((4.6, 5.2, 6.1, 90, 120, 90), "C", (0.25, 0.0, 0.4))]
    for cell, centring, k in cases:
        peaks = satellite_peaks(cell, centring, k, lam, 12)
        lines = ["k search", "%d 0.03 5 1 1 1" % len(peaks), "%.4f %.4f %.4f %.3f %.3f %.3f %.4f" % (cell + (lam,))]
        lines += ["%.4f" % tth(p, lam) for p in peaks]
        lines += ["%d 0" % codes[centring], "0 0 0 0 0 0 0 1", "0 1 0 1 0 1", "40 40 40", "2.0"]
        window, sup = run(lines, "\n")
        rows = re.findall(r"^\s+(-?\d\.\d{4})\s+(-?\d\.\d{4})\s+(-?\d\.\d{4})\s+(\d+\.\d{4})$",
                          sup.split(" => List of the best")[-1], re.M) if " => List of the best" in sup else []
        ok = bool(rows) and equivalent([float(x) for x in rows[0][:3]], k, cell, centring, 1 / 40)
        check(ok, "ksearch: %s %s k = %s: first row %s" % (centring, cell[:3], k, rows[0][:3] if rows else None))
        zk = zandrel_first_row(cell, centring, lam, peaks)
        check(zk is not None and equivalent(zk, k, cell, centring, 1 / 40),
              "ksearch: Zandrel on the same satellites: first row %s" % (zk,))


def zandrel_first_row(cell, centring, lam, peaks):
    lines = ["TITLE the same satellites", "SPGR %s" % centring, "CELL %.4f %.4f %.4f %.3f %.3f %.3f" % cell,
             "CWTOL %.4f 0.03" % lam, "K_RANGE 0 1 0 1 0 1", "K_DIV 40 40 40", "NSOL 5",
             "2THETA_LIST %d" % len(peaks)] + ["%.4f" % tth(p, lam) for p in peaks]
    with tempfile.TemporaryDirectory() as d:
        pathlib.Path(d, "job.sat").write_text("\n".join(lines) + "\n")
        subprocess.run([ZANDREL, "job.sat"], cwd=d, input="", capture_output=True, text=True, timeout=600)
        kup = pathlib.Path(d, "job.kup")
        if not kup.exists() or " => List of the best" not in kup.read_text():
            return None
        rows = re.findall(r"^\s+(-?\d\.\d+)\s+(-?\d\.\d+)\s+(-?\d\.\d+)\s+(\d+\.\d+)\s*$",
                          kup.read_text().split(" => List of the best")[1], re.M)
        return [float(x) for x in rows[0][:3]] if rows else None


# 5. The console run: the input file typed when there is no argument, the
# k search's grid question answered on standard input.
def console_case():
    basic, lam = (4.1, 5.3, 3.7, 90.0, 90.0, 90.0), 1.5406
    peaks = [math.sqrt(uctbx.unit_cell(basic).d_star_sq((1, 0, 0))), math.sqrt(uctbx.unit_cell(basic).d_star_sq((0, 1, 1)))]
    with tempfile.TemporaryDirectory() as d:
        pathlib.Path(d, "run1.sat").write_text("\n".join(supercell_lines("console", basic, lam, 0.02, 3, peaks, (1, 1, 1))) + "\n")
        p = subprocess.run([MULDEX], cwd=d, input="run1.sat\n\n", capture_output=True, text=True, timeout=60)
        out = p.stdout.splitlines()
        check(p.returncode == 0 and "Select input Muldex file:" in out and
              out[-1] == " ==> Results stored in the run1.sup file" and pathlib.Path(d, "run1.sup").exists(),
              "console: no argument, the file typed on standard input, run1.sup written")
    cell, k = (4.0, 5.0, 6.0, 90.0, 90.0, 90.0), (0.25, 0.0, 0.5)
    sats = satellite_peaks(cell, "P", k, lam, 6)
    lines = ["grid question", "%d 0.2 3 1 1 1" % len(sats), "%.4f %.4f %.4f %.1f %.1f %.1f %.4f" % (cell + (lam,))]
    lines += ["%.4f" % tth(x, lam) for x in sats] + ["1 0", "0 0 0 0 0 0 0 0", "50"]
    window, sup = run(lines, "y\n0.005\nn\n\n")
    w = window.splitlines()
    asked = [l for l in w if l.startswith(" => The number of points is ")]
    check(len(asked) == 2 and w.count(" => Do you want to chage the tolerance? (y/n):") == 2 and
          asked[1].endswith("for tolerance 0.0050") and w[-1] == " ==> Results stored in the job.sup file",
          "console: the grid question answered y, 0.005, n on standard input (%s)" % [a.split()[-4] for a in asked])


supercell_case()
trials_case()
console_case()
distorted_case()
genh_case()
ksearch_case()
sys.exit(failures)
