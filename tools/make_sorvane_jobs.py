#!/usr/bin/python3
"""Writes synthetic data-reduction jobs (.red control files and reflection
files) made with cctbx from random structures with fixed seeds.

    make_sorvane_jobs.py FOLDER [SET...]

Sets (all when none is named):
  layouts    30 observations of one P 21/c structure written in all nine
             layouts (kinds 0-8), with equivalents, Friedel mates and absences
  families   one job per crystal family: intensities with Gaussian noise,
             expanded to P1 with redundancy and Friedel mates, absences kept,
             free format (kind 1), 2theta from the cell and the wavelength
  anomalous  an acentric P 21 21 21 job with NFRDL (Friedel mates kept apart)
  kvec       satellites H + k_j of the parents of a P m m m cell, with the
             fundamentals, k = (1/2 0 0.3) (kind 1, real indices)
  thpp       python3-cctbx's thpp.hkl read where Debian installs it (kind 0),
             cell and wavelength of thpp.ins, P 21/n, with and without the
             twin law (h,-k,-l)
  big        a 400,000-observation kind 0 job for the benchmark
Each job is FOLDER/NAME.red with its reflection file beside it; FOLDER/NAME.json
holds what the oracle needs (cell, wavelength, symbol, flags).
"""
import json
import math
import os
import random
import sys

from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex
from cctbx.development import random_structure

THPP_DIR = "/usr/lib/python3/dist-packages/smtbx/regression/test_data"
LAMBDA = 0.71073

FAMILIES = [
    ("triclinic", "P -1", (7.13, 8.27, 9.41, 71.3, 82.1, 97.6)),
    ("monoclinic", "P 1 21/c 1", (7.2, 9.1, 8.3, 90, 104.5, 90)),
    ("orthorhombic", "P n m a", (9.3, 6.1, 7.7, 90, 90, 90)),
    ("tetragonal", "I 41/a", (9.2, 9.2, 12.1, 90, 90, 90)),
    ("trigonal", "R -3", (9.8, 9.8, 11.3, 90, 90, 120)),
    ("hexagonal", "P 63/m", (8.1, 8.1, 6.3, 90, 90, 120)),
    ("cubic", "I a -3", (10.3, 10.3, 10.3, 90, 90, 90)),
]


def structure(symbol, cell, seed, n=6):
    random.seed(seed)
    flex.set_random_seed(seed)
    sgi = sgtbx.space_group_info(symbol)
    cs = crystal.symmetry(unit_cell=cell, space_group_info=sgi)
    return random_structure.xray_structure(space_group_info=sgi, unit_cell=cs.unit_cell(),
                                           elements=["C"] * n + ["O"] * 2, use_u_iso=True, u_iso=0.02,
                                           min_distance=1.2)


def observations(xs, d_min, seed, redundancy=2, absent_fraction=0.5, anomalous=False):
    """Observations (h, I, sigma) in P1 with equivalents, Friedel mates and absences."""
    rnd = random.Random(seed)
    sg = xs.space_group()
    p1 = miller.build_set(crystal.symmetry(unit_cell=xs.unit_cell(), space_group_symbol="P 1"),
                          anomalous_flag=True, d_min=d_min)
    # The true intensity of each index, from the structure's own set.
    ms = miller.set(xs.crystal_symmetry(), p1.indices(), anomalous_flag=True)
    absent = ms.sys_absent_flags().data()
    present = ms.select(~absent)
    f = present.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    true = {h: abs(v) ** 2 for h, v in zip(f.indices(), f.data())}
    obs = []
    for h, a in zip(p1.indices(), absent):
        if a and rnd.random() > absent_fraction:
            continue
        for _ in range(rnd.randint(1, redundancy)):
            i0 = 0.5 if a else true[h]
            sigma = 0.04 * i0 + 1.0
            i = max(i0 + rnd.gauss(0, sigma), 0.01)
            obs.append((h, round(i, 2), round(sigma, 2)))
    rnd.shuffle(obs)
    return obs


def two_theta(uc, h, lam):
    return uc.two_theta(h, lam, deg=True)


def write_red(folder, name, refl, lines, meta):
    with open(os.path.join(folder, name + ".red"), "w") as f:
        f.write("Synthetic job " + name + "\n")
        f.write("INPFIL " + refl + "\n")
        f.write("OUTFIL " + name + "\n")
        for l in lines:
            f.write(l + "\n")
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(meta, f)


def cell_line(c):
    return "CELL " + " ".join("%.4f" % x for x in c)


def job_families(folder):
    for i, (family, symbol, cell) in enumerate(FAMILIES):
        xs = structure(symbol, cell, 100 + i)
        obs = observations(xs, 1.6, 200 + i)
        name = "family_" + family
        with open(os.path.join(folder, name + ".hkl"), "w") as f:
            for h, inten, s in obs:
                f.write("%4d %4d %4d %12.2f %10.2f\n" % (h[0], h[1], h[2], inten, s))
        write_red(folder, name, name + ".hkl",
                  [cell_line(cell), "WAVE %.5f" % LAMBDA, "SPGR " + symbol, "HKL_T 1"],
                  {"cell": cell, "lambda": LAMBDA, "symbol": symbol, "kind": 1, "file": name + ".hkl",
                   "anomalous": False})


def job_anomalous(folder):
    cell = (6.3, 7.9, 11.2, 90, 90, 90)
    xs = structure("P 21 21 21", cell, 300)
    obs = observations(xs, 1.5, 301)
    name = "anomalous"
    with open(os.path.join(folder, name + ".hkl"), "w") as f:
        for h, inten, s in obs:
            f.write("%4d %4d %4d %12.2f %10.2f\n" % (h[0], h[1], h[2], inten, s))
    write_red(folder, name, name + ".hkl",
              [cell_line(cell), "WAVE %.5f" % LAMBDA, "SPGR P 21 21 21", "HKL_T 1", "NFRDL"],
              {"cell": cell, "lambda": LAMBDA, "symbol": "P 21 21 21", "kind": 1, "file": name + ".hkl",
               "anomalous": True})


def layout_table():
    """30 observations with integer intensities and sigmas (every layout holds them)."""
    cell = (7.2, 9.1, 8.3, 90, 104.5, 90)
    xs = structure("P 1 21/c 1", cell, 400)
    rnd = random.Random(401)
    obs = observations(xs, 2.2, 402, redundancy=3)
    rows = []
    for h, inten, s in obs[:30]:
        rows.append((h, float(max(1, round(min(inten, 99999)))), float(max(1, round(s)))))
    return xs, cell, rows


def job_layouts(folder):
    xs, cell, rows = layout_table()
    uc = xs.unit_cell()
    symbol = "P 1 21/c 1"
    base = [cell_line(cell), "WAVE %.5f" % LAMBDA, "SPGR " + symbol]
    for kind in range(9):
        name = "layout_%d" % kind
        out = []
        if kind == 3:
            out += ["Synthetic .int file", "(3i4,2F14.4,i5,4f8.2)", "%9.5f   0   0" % LAMBDA]
        if kind == 7:
            out += ["# synthetic time-of-flight file", "(3i4,2f12.2,i5,f10.5,f10.3,2f10.4)", "header line"]
        for n, (h, i, s) in enumerate(rows, 1):
            tt = two_theta(uc, h, LAMBDA)
            if kind == 0:
                out.append("%4d%4d%4d%8.2f%8.2f" % (h[0], h[1], h[2], i, s))
            elif kind == 1:
                out.append("%d %d %d %.2f %.2f" % (h[0], h[1], h[2], i, s))
            elif kind == 2:
                out.append("%6d%7.3f%7.3f%7.3f%10.2f%10.2f%8.2f%8.2f%8.2f" % (n, h[0], h[1], h[2], i, s, 1, 2, 3))
                out.append("second line of the observation")
            elif kind == 3:
                out.append("%4d%4d%4d%14.4f%14.4f%5d%8.2f%8.2f%8.2f%8.2f" % (h[0], h[1], h[2], i, s, 1, tt, 1, 2, 3))
            elif kind == 4:
                out.append("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % (n, h[0], h[1], h[2], i, s, tt, 1, 2, 3))
            elif kind == 5:
                out.append("%6d%6.2f%6.2f%6.2f%8.0f%4.0f%8.2f%8.2f%8.2f%8.2f" % (n, h[0], h[1], h[2], i, s, tt, 1, 2, 3))
            elif kind == 6:
                out.append("%4d%6.2f%6.2f%6.2f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % (n, h[0], h[1], h[2], i, s, tt, 1, 2, 3))
            elif kind == 7:
                out.append("%4d%4d%4d%12.2f%12.2f%5d%10.5f%10.3f%10.4f%10.4f" % (h[0], h[1], h[2], i, s, 1, 1.5, 90.0,
                                                                                 0.1, 0.2))
            elif kind == 8:
                out.append("%8d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%10.2f%10.2f" % (n, h[0], h[1], h[2], 10, 20, 5, i, s))
        if kind == 0:
            out.append("%4d%4d%4d%8.2f%8.2f" % (0, 0, 0, 0, 0))
        refl = name + ".dat"
        with open(os.path.join(folder, refl), "w") as f:
            f.write("\n".join(out) + "\n")
        write_red(folder, name, refl, base + ["HKL_T %d" % kind],
                  {"cell": cell, "lambda": LAMBDA, "symbol": symbol, "kind": kind, "file": refl,
                   "anomalous": False, "rows": [[list(h), i, s] for h, i, s in rows]})


def job_kvec(folder):
    cell = (5.1, 6.2, 7.3, 90, 90, 90)
    symbol = "P m m m"
    k = (0.5, 0.0, 0.3)
    rnd = random.Random(500)
    sg = sgtbx.space_group_info(symbol).group()
    # The star: the distinct k.R modulo the reciprocal lattice.
    arms = []
    for op in sg.all_ops():
        r = op.r().as_double()
        kr = tuple(sum(k[i] * r[3 * i + j] for i in range(3)) for j in range(3))
        if not any(all(abs((a[j] - kr[j]) - round(a[j] - kr[j])) < 1e-6 for j in range(3)) for a in arms):
            arms.append(kr)
    parents = miller.build_set(crystal.symmetry(unit_cell=cell, space_group_symbol=symbol), anomalous_flag=False,
                               d_min=2.0).expand_to_p1().indices()
    lines = []
    for h in parents:
        lines.append((tuple(float(x) for x in h), 100 + rnd.random() * 50))
        for a in arms:
            for sgn in (1, -1):
                hs = tuple(h[j] + sgn * a[j] for j in range(3))
                lines.append((hs, 10 + rnd.random() * 5))
    rnd.shuffle(lines)
    name = "kvec"
    with open(os.path.join(folder, name + ".hkl"), "w") as f:
        for h, i in lines:
            f.write("%.4f %.4f %.4f %.2f %.2f\n" % (h[0], h[1], h[2], i, 1.0))
    write_red(folder, name, name + ".hkl",
              [cell_line(cell), "WAVE %.5f" % LAMBDA, "SPGR " + symbol, "HKL_T 1", "KVEC %.4f %.4f %.4f" % k],
              {"cell": cell, "lambda": LAMBDA, "symbol": symbol, "kind": 1, "file": name + ".hkl", "k": k,
               "arms": arms})


def thpp_cell():
    for l in open(os.path.join(THPP_DIR, "thpp.ins")):
        if l.upper().startswith("CELL"):
            v = [float(x) for x in l.split()[1:8]]
            return v[0], tuple(v[1:])
    raise RuntimeError("no CELL in thpp.ins")


def job_thpp(folder):
    lam, cell = thpp_cell()
    refl = os.path.join(THPP_DIR, "thpp.hkl")
    meta = {"cell": cell, "lambda": lam, "symbol": "P 1 21/n 1", "kind": 0, "file": refl, "anomalous": False}
    base = [cell_line(cell), "WAVE %.5f" % lam, "SPGR P 21/n", "HKL_T 0"]
    write_red(folder, "thpp", refl, base, meta)
    twin = ["TWIN", "TWIN_nam h,-k,-l", "TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 1 0 0 0 -1 0 0 0 -1",
            "TWIN_end"]
    write_red(folder, "thpp_twin", refl, base + twin, dict(meta, twin=[[1, 0, 0], [0, -1, 0], [0, 0, -1]]))


def job_big(folder, count=400000):
    cell = (21.3, 24.7, 28.9, 90, 97.3, 90)
    symbol = "P 1 21/c 1"
    rnd = random.Random(600)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1")
    idx = miller.build_set(cs, anomalous_flag=True, d_min=0.95).indices()
    name = "big"
    with open(os.path.join(folder, name + ".hkl"), "w") as f:
        written = 0
        while written < count:
            h = idx[rnd.randrange(len(idx))]
            if h == (0, 0, 0) or max(abs(x) for x in h) > 999:
                continue
            i = 50 + rnd.random() * 1000
            f.write("%4d%4d%4d%8.2f%8.2f\n" % (h[0], h[1], h[2], i, 1 + 0.03 * i))
            written += 1
    write_red(folder, name, name + ".hkl", [cell_line(cell), "WAVE %.5f" % LAMBDA, "SPGR " + symbol, "HKL_T 0"],
              {"cell": cell, "lambda": LAMBDA, "symbol": symbol, "kind": 0, "file": name + ".hkl"})


SETS = {"layouts": job_layouts, "families": job_families, "anomalous": job_anomalous, "kvec": job_kvec,
        "thpp": job_thpp, "big": job_big}


def main(argv):
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in argv[2:] or [s for s in SETS if s != "big"]:
        SETS[name](folder)


if __name__ == "__main__":
    main(sys.argv)
