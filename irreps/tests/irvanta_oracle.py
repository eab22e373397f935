#!/usr/bin/python3
"""Checks Irvanta's irreps listing and site representations against cctbx and numpy.

    irvanta_oracle.py DUMP MODE

MODE
  listing  after the listing's reduction of translations into [0, 1): the
           corrected matrices are still a twisted homomorphism with the reduced
           translations and their characters orthonormal; each op_symbol reads
           in cctbx (rt_mx) as its operator; each Seitz symbol has the rotation
           type, sense and axis of cctbx's rot_mx.info() and the letters of the
           reduced translation.
  orbits   the sites built from ATOM lines equal the orbit of the atom under
           G_k taken from cctbx's operators, modulo the lattice (CEL on and
           off); atom_perm is a permutation for every g; the permutation and
           vector characters equal those of Gamma built with numpy (block
           j -> j' = exp(-2 pi i k.t) R', R' = det(R) R for axial vectors).
"""
import cmath
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

DUMP, MODE = sys.argv[1], sys.argv[2]
failures = []


def fail(msg):
    failures.append(msg)
    if len(failures) <= 40:
        print("FAIL:", msg)


JOBS = [
    ("P 1 21/c 1", (0, 0, 0), (0.1234, 0.2345, 0.3456), True, False),
    ("P 1 21/c 1", (0.5, 0, 0), (0.1234, 0.2345, 0.3456), True, True),
    ("P 1 21/c 1", (0, 0.5, 0), (0.5, 0, 0), False, False),
    ("P n m a", (0, 0, 0), (0.0049, 0.25, 0.1965), True, False),
    ("P n m a", (0.5, 0, 0), (0.0049, 0.25, 0.1965), True, True),
    ("P n m a", (0, 0, 0.5), (0.1, 0.2, 0.3), False, True),
    ("P 42/m n m", (0.5, 0.5, 0), (0, 0, 0), True, False),
    ("P 42/m n m", (0.5, 0.5, 0), (0.3, 0.3, 0), True, True),
    ("P 42/m n m", (0, 0, 0.5), (0.11, 0.27, 0.31), False, False),
    ("F m -3 m", (0.5, 0.5, 0.5), (0.25, 0.25, 0.25), True, False),
    ("F m -3 m", (0, 1, 0), (0.1, 0.2, 0.3), True, True),
    ("I a -3 d", (0.5, 0.5, 0.5), (0.125, 0, 0.25), True, False),
    ("P 63/m m c", (0, 0, 0.5), (1 / 3, 2 / 3, 0.25), True, False),
    ("P 63/m m c", (1 / 3, 1 / 3, 0), (0.1, 0.2, 0.3), False, True),
    ("R -3 m", (0, 0, 1.5), (0, 0, 0.1), True, False),
    ("C 1 2/m 1", (0, 1, 0), (0.2, 0, 0.3), True, True),
    ("C 1 2/m 1", (0.5, 0.5, 0), (0.1, 0.2, 0.3), True, False),
    ("P 31", (0, 0, 1 / 3), (0.1, 0.2, 0.3), True, False),
    ("P 4/m m m", (0.5, 0, 0.25), (0.5, 0.1, 0.2), False, True),
    ("I 41/a m d", (0, 0, 1), (0, 0.25, 0.375), True, False),
]


def write_jobs(tmp):
    paths = []
    for i, (g, k, x, axial, cel) in enumerate(JOBS):
        p = os.path.join(tmp, "job%02d.smb" % i)
        with open(p, "w") as f:
            f.write("TITLE job %d\nSPGR  %s\n" % (i, g))
            f.write("KVEC %10.6f %10.6f %10.6f K\n" % k)
            f.write("BASIR%s%s\n" % (" AXIAL" if axial else "", " CEL" if cel else ""))
            f.write("ATOM At   At   %10.6f %10.6f %10.6f\n" % x)
        paths.append(p)
    return paths


def ask(paths):
    res = subprocess.run([DUMP], input="".join("job|%s\n" % p for p in paths), capture_output=True, text=True,
                         check=True)
    out, cur = [], []
    for line in res.stdout.splitlines():
        if line == "end":
            out.append(cur)
            cur = []
        else:
            cur.append(line)
    return out


def vec(s):
    return np.array([float(x) for x in s.split()])


def parse(lines):
    res = {"ops": [], "D": [], "chi": [], "sites": [], "perm": {}, "err": None}
    for line in lines:
        f = line.split("|")
        if f[0] == "err":
            res["err"] = f[1]
        elif f[0] == "k":
            res["k"] = vec(f[1])
            res["kmk"] = f[2] == "1"
            res["latt"] = f[3]
            res["cent"] = [vec(s) for s in f[4].split(";")]
        elif f[0] == "op":
            r = np.array([int(x) for x in f[2].split()]).reshape(3, 3)
            res["ops"].append((r, vec(f[3]), f[4], f[5].replace("!", "|"), int(f[6])))
        elif f[0] == "ir":
            res["dims"] = [int(x) for x in f[2].split()]
            res["D"] = [np.zeros((len(res["ops"]), d, d), complex) for d in res["dims"]]
        elif f[0] == "d":
            nu, g = int(f[1]), int(f[2])
            v = [float(x) for x in f[3].split()]
            d = res["dims"][nu - 1]
            res["D"][nu - 1][g - 1] = (np.array(v[0::2]) + 1j * np.array(v[1::2])).reshape(d, d)
        elif f[0] == "ch":
            res["chi"].append(np.array([complex(*map(float, s.split())) for s in f[2].split(";")]))
        elif f[0] == "site":
            res["sites"].append(([vec(s) for s in f[3].split(";")], f[4].split(";")))
        elif f[0] == "perm":
            s, g = int(f[1]), int(f[2])
            res["perm"][(s, g)] = ([int(x) for x in f[3].split()], [vec(t) for t in f[4].split(";")],
                                   complex(*map(float, f[5].split())), float(f[6]),
                                   np.array([int(x) for x in f[7].split()]).reshape(3, 3))
    return res


def in_lattice(v, cent, tol=2e-3):
    for c in cent:
        d = v - c
        if np.all(np.abs(d - np.round(d)) < tol):
            return True
    return False


def rtmx_parts(text):
    op = sgtbx.rt_mx(text)
    r = np.array(op.r().num()).reshape(3, 3) // op.r().den()
    t = np.array([float(Fraction(x, op.t().den())) for x in op.t().num()])
    return r, t, op


LETTERS = dict(zip("pqrstuvwxyz", [Fraction(1, 2), Fraction(1, 3), Fraction(2, 3), Fraction(1, 4), Fraction(3, 4),
                                   Fraction(1, 6), Fraction(5, 6), Fraction(1, 8), Fraction(3, 8), Fraction(5, 8),
                                   Fraction(7, 8)]))


def axis_vectors(text):
    """'00z' -> [(0,0,1)]; 'x-x0' -> [(1,-1,0)]; 'x2xz' -> [(1,2,0), (0,0,1)]: one vector per parameter letter."""
    toks = re.findall(r"-?[1-9]?[xyz]|0", text)
    if len(toks) != 3:
        return None
    out = {}
    for i, t in enumerate(toks):
        if t == "0":
            continue
        letter = t[-1]
        coef = t[:-1]
        c = -1 if coef == "-" else (int(coef) if coef not in ("", "+") else 1)
        out.setdefault(letter, [0, 0, 0])[i] = c
    return [np.array(v) for v in out.values()]


def check_listing(res, tag):
    k = res["k"]
    ops = res["ops"]
    n = len(ops)
    index = {tuple(r.reshape(-1)): i for i, (r, t, *_rest) in enumerate(ops)}
    for nu, D in enumerate(res["D"]):
        for i, (r1, t1, *_a) in enumerate(ops):
            for j, (r2, t2, *_b) in enumerate(ops):
                m = index.get(tuple((r1 @ r2).reshape(-1)))
                if m is None:
                    fail("%s: G_k not closed" % tag)
                    return
                tau = r1 @ t2 + t1 - ops[m][1]
                lhs = D[i] @ D[j]
                rhs = cmath.exp(2j * math.pi * float(k @ tau)) * D[m]
                if np.abs(lhs - rhs).max() > 2e-3:
                    fail("%s: corrected irrep %d breaks the homomorphism at (%d,%d)" % (tag, nu + 1, i + 1, j + 1))
                    return
        chi = np.trace(D, axis1=1, axis2=2)
        if np.abs(chi - res["chi"][nu]).max() > 2e-3:
            fail("%s: characters of irrep %d are not the corrected traces" % (tag, nu + 1))
    chis = np.array([np.trace(D, axis1=1, axis2=2) for D in res["D"]])
    if np.abs(chis.conj() @ chis.T - n * np.eye(len(chis))).max() > 1e-2:
        fail("%s: corrected characters not orthonormal" % tag)
    for g, (r, t, sym, seitz, det) in enumerate(ops, 1):
        if np.any(t < -1e-6) or np.any(t >= 1 - 1e-6):
            fail("%s: op %d translation %s not in [0, 1)" % (tag, g, t))
        rr, tt, op = rtmx_parts(sym)
        if not (np.array_equal(rr, r) and np.allclose(tt, t, atol=1e-4)):
            fail("%s: op_symbol %r is not operator %d" % (tag, sym, g))
        if det != int(round(np.linalg.det(r))):
            fail("%s: op_det of %d" % (tag, g))
        m = re.match(r"\{(-?)(\d|m)([+-]?)(?:_(.*))?\|(.*)\}$", seitz)
        if not m:
            fail("%s: Seitz symbol %r of op %d unreadable" % (tag, seitz, g))
            continue
        info = op.r().info()
        typ = int(m.group(1) + m.group(2)) if m.group(2) != "m" else -2
        if typ != info.type():
            fail("%s: Seitz %r type %d, cctbx %d" % (tag, seitz, typ, info.type()))
        flip = 1
        if m.group(4) and abs(info.type()) > 1 and info.type() != -2:
            vs = axis_vectors(m.group(4))
            ev = np.array(info.ev())
            if not vs or len(vs) != 1 or abs(abs(vs[0] @ ev) - np.linalg.norm(vs[0]) * np.linalg.norm(ev)) > 1e-6:
                fail("%s: Seitz %r axis, cctbx ev %s" % (tag, seitz, tuple(ev)))
            elif vs[0] @ ev < 0:
                flip = -1  # the axis written the other way round: the sense turns
        if abs(info.type()) >= 3 and m.group(3) and (m.group(3) == "+") != (flip * info.sense() > 0):
            fail("%s: Seitz %r sense, cctbx %d" % (tag, seitz, info.sense()))
        letters = m.group(5)
        parts = re.findall(r"-?[0pqrstuvwxyz]", letters)
        want = [Fraction(x).limit_denominator(24) for x in t]
        got = [(-1 if p[0] == "-" else 1) * (LETTERS[p[-1]] if p[-1] != "0" else 0) for p in parts]
        if [w for w in want] != [g_ % 1 for g_ in got] and [w for w in want] != got:
            fail("%s: Seitz %r translation letters, reduced translation %s" % (tag, seitz, want))


def cctbx_gk(group, k):
    g = sgtbx.space_group_info(group).group()
    kf = [Fraction(x).limit_denominator(100) for x in k]
    cent = [[Fraction(x, t.den()) for x in t.num()] for t in g.ltr()]
    ops = []
    for op in g.all_ops():
        r = np.array(op.r().num()).reshape(3, 3) // op.r().den()
        d = [sum(kf[c] * int(r[c, j]) for c in range(3)) - kf[j] for j in range(3)]
        vecs = [[1, 0, 0], [0, 1, 0], [0, 0, 1]] + cent
        if all(sum(d[j] * Fraction(c[j]) for j in range(3)).denominator == 1 for c in vecs):
            t = np.array([float(Fraction(x, op.t().den())) for x in op.t().num()])
            ops.append((r, t))
    return ops, [np.array([float(x) for x in c]) for c in cent]


def check_orbits(res, job, tag):
    group, k, x0, axial, cel = job
    k = res["k"]
    ops, cent = cctbx_gk(group, job[1])
    (pos, syms), = res["sites"][:1] if len(res["sites"]) == 1 else [(None, None)]
    if pos is None:
        # a site split into several orbits of G_k: check the union
        pos = [p for s in res["sites"] for p in s[0]]
    x0 = np.array(x0)
    orbit = []
    for r, t in ops:
        y = r @ x0 + t
        if not any(in_lattice(y - z, cent) for z in orbit):
            orbit.append(y)
    if len(res["sites"]) == 1:
        if len(pos) != len(orbit) or not all(any(in_lattice(p - z, cent) for z in orbit) for p in pos):
            fail("%s: site of %d atoms, cctbx orbit under G_k %d" % (tag, len(pos), len(orbit)))
        for a, b in ((i, j) for i in range(len(pos)) for j in range(i)):
            if in_lattice(pos[a] - pos[b], cent):
                fail("%s: atoms %d and %d coincide" % (tag, a + 1, b + 1))
        if cel and any(np.any(p < -1e-6) or np.any(p >= 1 - 1e-6) for p in pos):
            fail("%s: CEL on but a position lies outside [0, 1)" % tag)
        for j, (p, sym) in enumerate(zip(pos, syms)):
            rr, tt, _ = rtmx_parts(sym)
            if not np.allclose(rr @ pos[0] + tt, p, atol=1e-3):
                fail("%s: atom_op_symbol %r does not map atom 1 onto atom %d" % (tag, sym, j + 1))
    for s, (spos, _syms) in enumerate(res["sites"], 1):
        na = len(spos)
        for g, (r, t, *_x) in enumerate(res["ops"], 1):
            perm, shifts, chi_p, chi_v, rot_vec = res["perm"][(s, g)]
            if sorted(perm) != list(range(1, na + 1)):
                fail("%s: atom_perm of op %d is no permutation: %s" % (tag, g, perm))
                continue
            det = int(round(np.linalg.det(r)))
            rp = det * r if axial else r
            if not np.array_equal(rp, rot_vec):
                fail("%s: rot_vec of op %d" % (tag, g))
            gamma = 0j
            for j in range(na):
                y = r @ spos[j] + t
                jp = [i for i in range(na) if in_lattice(spos[i] - y, cent)]
                if jp != [perm[j] - 1]:
                    fail("%s: op %d sends atom %d to %s, engine %d" % (tag, g, j + 1, [i + 1 for i in jp], perm[j]))
                    break
                tt = spos[jp[0]] - y
                if not np.allclose(tt, shifts[j], atol=1e-3):
                    fail("%s: returning vector of op %d atom %d" % (tag, g, j + 1))
                if jp[0] == j:
                    gamma += cmath.exp(-2j * math.pi * float(k @ tt)) * np.trace(rp)
            if abs(chi_v * chi_p - gamma) > 2e-3:
                fail("%s: character of Gamma at op %d: %s, numpy %s" % (tag, g, chi_v * chi_p, gamma))


with tempfile.TemporaryDirectory() as tmp:
    answers = ask(write_jobs(tmp))
assert len(answers) == len(JOBS)
for job, lines in zip(JOBS, answers):
    res = parse(lines)
    tag = "%s k=%s atom %s" % (job[0], job[1], job[2])
    if res["err"]:
        fail("%s: %s" % (tag, res["err"]))
        continue
    if MODE == "listing":
        check_listing(res, tag)
    else:
        check_orbits(res, job, tag)
print("%s: %d jobs" % (MODE, len(JOBS)))
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
