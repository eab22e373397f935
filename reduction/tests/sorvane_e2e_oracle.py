#!/usr/bin/python3
"""Runs the sorvane program from end to end on synthetic jobs of
tools/make_sorvane_jobs.py and checks its result files against cctbx.

    sorvane_e2e_oracle.py SORVANE MODE

MODE:
  kinds      every layout (kinds 0-8) and every crystal family: the .int file,
             read with a fixed-width reader built from its layout, gives
             merge_equivalents' (H, <I>); .rej holds exactly the cctbx-absent
             observations; the 2theta column equals uc.two_theta(h, lambda);
             kind 8's sin^2(alpha) equals numpy's normal-beam formulas
  powder     POWDER: multiplicities as merged.multiplicities(), F = sqrt(I),
             sigma(F) = sigma / (2F)
  transf     TRANSF from P 21/n to P 21/c: the indices of change_basis
  readback   a plain .int read back as kind 3 merges to itself
Exits non-zero and prints the first failures when anything disagrees.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_sorvane_jobs as jobs  # noqa: E402

failures = []


def fail(msg):
    failures.append(msg)


def widths(layout):
    """Fields (kind, width) of a Fortran record layout of I, F, A and X items."""
    body = layout.strip()[1:-1]
    out = []
    for item in body.split(","):
        m = re.fullmatch(r"\s*(\d*)([iIfFaAxX])(\d*)(?:\.\d+)?\s*", item)
        if not m:
            raise ValueError("layout item " + item)
        rep = int(m.group(1) or 1)
        k = m.group(2).lower()
        w = int(m.group(3)) if m.group(3) else None
        if k == "x":
            out.append(("x", rep))
        else:
            out += [(k, w)] * rep
    return out


def read_fixed(line, layout):
    vals, pos = [], 0
    for k, w in widths(layout):
        if k == "x":
            pos += w
            continue
        if w is None:
            vals.append(line[pos:])
            pos = len(line)
            continue
        f = line[pos:pos + w]
        pos += w
        if k in "if" and "*" in f:
            vals.append(float("nan"))  # a value too wide for its field
        else:
            vals.append(int(f) if k == "i" else float(f) if k == "f" else f)
    return vals


def run(folder, code):
    out = subprocess.run([SORVANE, code], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("sorvane %s failed: %s" % (code, out.stdout[-2000:]))
    return out.stdout


def int_records(folder, code, meta):
    lines = open(os.path.join(folder, code + ".int")).read().splitlines()
    if meta["kind"] == 7:
        fmt = next(l for l in lines if l.startswith("("))
        start = lines.index(fmt) + 2
        fmt = fmt.strip()[:-1] + ",a)"
        recs = [read_fixed(l, fmt) for l in lines[start:] if not l.startswith(("#", "!"))]
        return [(tuple(r[0:3]), r[3], r[4], None) for r in recs]
    fmt = lines[1].strip()
    if meta["kind"] != 8 and not fmt.endswith(",a)"):
        fmt = fmt[:-1] + ",a)"
    recs = [read_fixed(l, fmt) for l in lines[3:]]
    return [(tuple(r[0:3]), r[3], r[4], r) for r in recs]


def cctbx_merge(meta, rows):
    cs = crystal.symmetry(unit_cell=tuple(meta["cell"]), space_group_symbol=meta["symbol"])
    ma = miller.array(miller.set(cs, flex.miller_index([tuple(r[0]) for r in rows]), anomalous_flag=False),
                      data=flex.double([r[1] for r in rows]), sigmas=flex.double([r[2] for r in rows]))
    absent = ma.sys_absent_flags().data()
    merged = ma.select(~absent).merge_equivalents(algorithm="gaussian")
    return cs, absent, merged


def check_int(name, folder, code, meta, rows):
    cs, absent, merged = cctbx_merge(meta, rows)
    recs = int_records(folder, code, meta)
    want = {h: v for h, v in zip(merged.array().indices(), merged.array().data())}
    got = {}
    for h, i, s, r in recs:
        a = miller.set(cs, flex.miller_index([h]), anomalous_flag=False).map_to_asu().indices()[0]
        got[a] = (i, r)
    if len(recs) != len(want) or set(got) != set(want):
        fail("%s: .int holds %d reflections, cctbx %d" % (name, len(recs), len(want)))
        return
    for h, v in want.items():
        if meta["kind"] == 8 and (math.isnan(got[h][0]) or v > 9999):
            continue  # flipping ratios have six decimals in ten columns
        if abs(got[h][0] - v) > max(0.00011 if meta["kind"] != 8 else 1.1e-6, 2e-7 * v):
            fail("%s: <I> of %s in .int is %.4f, cctbx %.4f" % (name, h, got[h][0], v))
            break
    uc = cs.unit_cell()
    if meta["kind"] in (0, 1, 2, 3, 4, 5, 6):
        for h, i, s, r in recs:
            tt = uc.two_theta(h, meta["lambda"], deg=True)
            if abs(r[6] - tt) > 0.0051:
                fail("%s: 2theta of %s is %.2f, cctbx %.4f" % (name, h, r[6], tt))
                break
    # .rej: exactly the absent observations.
    rej = [l for l in open(os.path.join(folder, code + ".rej")).read().splitlines() if l.strip()]
    got_rej = sorted((int(l[0:4]), int(l[4:8]), int(l[8:12]), round(float(l[12:24]), 2)) for l in rej)
    want_rej = sorted(tuple(r[0]) + (round(max(r[1], 1e-4 if meta["kind"] in (0, 1, 7) else r[1]), 2),)
                      for r, a in zip(rows, absent) if a)
    if [g[:3] for g in got_rej] != [w[:3] for w in want_rej]:
        fail("%s: .rej holds %d observations, cctbx finds %d absent" % (name, len(got_rej), len(want_rej)))


def rows_of(meta):
    if "rows" in meta:
        return [(tuple(h), i, s) for h, i, s in meta["rows"]]
    rows = []
    for line in open(meta["path"]):
        w = line.split()
        rows.append((tuple(int(x) for x in w[:3]), max(float(w[3]), 1e-4), float(w[4])))
    return rows


def mode_kinds(folder):
    jobs.job_layouts(folder)
    for kind in range(9):
        code = "layout_%d" % kind
        meta = json.load(open(os.path.join(folder, code + ".json")))
        run(folder, code)
        check_int(code, folder, code, meta, rows_of(meta))
        if kind == 8:
            # sin^2(alpha) from the head's angles: gamma = 20, omega = 10, nu = 5 in the file.
            lam = meta["lambda"]
            g, o, nu = map(math.radians, (20.0, 10.0, 5.0))
            z4 = np.array([math.sin(g) * math.cos(nu), math.cos(g) * math.cos(nu) - 1, math.sin(nu)]) / lam
            phi = np.array([[math.cos(o), math.sin(o), 0], [-math.sin(o), math.cos(o), 0], [0, 0, 1]])
            z = phi.T @ z4
            want = 1 - (z[2] / np.linalg.norm(z)) ** 2
            for h, i, s, r in int_records(folder, code, meta):
                if abs(r[6] - want) > 1e-5:
                    fail("kind 8: sin^2(alpha) %.5f, numpy %.5f" % (r[6], want))
                    break
    jobs.job_families(folder)
    for family, _, _ in jobs.FAMILIES:
        code = "family_" + family
        meta = json.load(open(os.path.join(folder, code + ".json")))
        meta["path"] = os.path.join(folder, meta["file"])
        run(folder, code)
        check_int(code, folder, code, meta, rows_of(meta))


def mode_powder(folder):
    jobs.job_families(folder)
    code = "family_orthorhombic"
    meta = json.load(open(os.path.join(folder, code + ".json")))
    meta["path"] = os.path.join(folder, meta["file"])
    with open(os.path.join(folder, "powder.red"), "w") as f:
        f.write(open(os.path.join(folder, code + ".red")).read().replace("OUTFIL " + code, "OUTFIL powder") +
                "POWDER\n")
    run(folder, "powder")
    cs, absent, merged = cctbx_merge(meta, rows_of(meta))
    mult = {h: m for h, m in zip(merged.array().indices(), merged.array().multiplicities().data())}
    want = {h: v for h, v in zip(merged.array().indices(), merged.array().data())}
    lines = open(os.path.join(folder, "powder.int")).read().splitlines()
    if lines[1] != "Intensities to be read from Quorvel JBT=-3, IRF=2":
        fail("powder: second line %r" % lines[1])
    sig = {}
    for l in open(os.path.join(folder, "powder.out")):
        if l.startswith("   =>   "):
            w = l[8:].split()
            sig[tuple(int(x) for x in w[:3])] = (float(w[6]), float(w[7]))
    for l in lines[2:]:
        h, m, F, sF = read_fixed(l, "(3i4,i6,2f14.4)")[0:3], *read_fixed(l, "(3i4,i6,2f14.4)")[3:6]
        h = tuple(h)
        a = miller.set(cs, flex.miller_index([h]), anomalous_flag=False).map_to_asu().indices()[0]
        if m != mult[a]:
            fail("powder: multiplicity of %s is %d, cctbx %d" % (h, m, mult[a]))
            break
        if abs(F - math.sqrt(want[a])) > 1.5e-4:
            fail("powder: F of %s is %.4f, sqrt(<I>) %.4f" % (h, F, math.sqrt(want[a])))
            break
        mean, s = sig[h]
        if abs(sF - 0.5 * s / F) > 1e-4 + 1e-3 * sF:
            fail("powder: sigma(F) of %s is %.4f, not sigma/(2F)" % (h, sF))
            break


def mode_transf(folder):
    lam, cell = jobs.thpp_cell()
    jobs.job_thpp(folder)
    # P 21/n -> P 21/c: a' = a + c (cctbx's operator), indices h' = T h.
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/n 1")
    cb = cs.change_of_basis_op_to_reference_setting()
    new_cs = cs.change_basis(cb)
    r = cb.c().r().as_double()
    t = np.array(sgtbx.rt_mx(cb.c().r()).r().as_double()).reshape(3, 3)
    # Miller indices transform with the transpose of the inverse of the point matrix.
    m = np.array(cb.c_inv().r().as_double()).reshape(3, 3).T
    with open(os.path.join(folder, "transf.red"), "w") as f:
        f.write("thpp in P 21/c\nINPFIL " + os.path.join(jobs.THPP_DIR, "thpp.hkl") + "\nOUTFIL transf\n")
        f.write("CELL " + " ".join("%.4f" % x for x in new_cs.unit_cell().parameters()) + "\n")
        f.write("WAVE %.5f\nSPGR P 21/c\nHKL_T 0\n" % lam)
        f.write("TRANSF " + " ".join("%g" % x for x in m.flatten()) + "\n")
    run(folder, "transf")
    rows = []
    for line in open(os.path.join(jobs.THPP_DIR, "thpp.hkl")):
        h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
        if h == (0, 0, 0):
            break
        rows.append((h, max(float(line[12:20]), 1e-4), float(line[20:28])))
    ma = miller.array(miller.set(cs, flex.miller_index([r[0] for r in rows]), anomalous_flag=False),
                      data=flex.double([r[1] for r in rows]), sigmas=flex.double([r[2] for r in rows]))
    ma = ma.select(~ma.sys_absent_flags().data()).change_basis(cb)
    merged = ma.merge_equivalents(algorithm="gaussian").array()
    want = {h: v for h, v in zip(merged.indices(), merged.data())}
    meta = {"kind": 0}
    got = {}
    for h, i, s, rec in int_records(folder, "transf", meta):
        a = miller.set(new_cs, flex.miller_index([h]), anomalous_flag=False).map_to_asu().indices()[0]
        got[a] = i
    if set(got) != set(want):
        fail("transf: %d reflections, cctbx change_basis %d" % (len(got), len(want)))
        return
    for h, v in want.items():
        if abs(got[h] - v) > max(0.00011, 2e-7 * v):
            fail("transf: <I> of %s is %.4f, cctbx %.4f" % (h, got[h], v))
            break


def mode_readback(folder):
    jobs.job_families(folder)
    code = "family_monoclinic"
    run(folder, code)
    meta = json.load(open(os.path.join(folder, code + ".json")))
    shutil.copy(os.path.join(folder, code + ".int"), os.path.join(folder, "again.hkl"))
    with open(os.path.join(folder, "again.red"), "w") as f:
        f.write("again\nINPFIL again.hkl\nOUTFIL again\nCELL " + " ".join(str(x) for x in meta["cell"]) +
                "\nSPGR " + meta["symbol"] + "\nHKL_T 3\n")
    run(folder, "again")
    a = open(os.path.join(folder, code + ".int")).read().splitlines()[3:]
    b = open(os.path.join(folder, "again.int")).read().splitlines()[3:]
    key = lambda l: (l[0:12], l[12:26])
    if sorted(map(key, a)) != sorted(map(key, b)):
        fail("readback: the .int read as kind 3 does not merge to itself")


MODES = {"kinds": mode_kinds, "powder": mode_powder, "transf": mode_transf, "readback": mode_readback}

if __name__ == "__main__":
    SORVANE, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        MODES[mode](folder)
    if failures:
        print("%d failures in %s:" % (len(failures), mode))
        for f in failures[:20]:
            print("  " + f)
        sys.exit(1)
    print("sorvane end to end %s: all checks agree" % mode)
