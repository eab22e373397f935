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
  basis    with Gamma built from cctbx's operators: the multiplicities are
           (1/N) sum chi_Gamma chi_nu* and sum m_nu d_nu = 3 nat; the published
           counts (Pnma 4c at k = 0, axial and polar; P 1 21/c 1 at (1/2,0,0),
           general position); for each contained irrep the vectors have rank
           d m, span a space that every Gamma(g) keeps, are kept by P_nu and
           annihilated by P_mu (mu != nu); the union has rank 3 nat; the normal
           form and the real constants follow from the raw projections; the
           BASR/BASI lines read back to the vectors (F8.4 within 5e-5, I3
           exactly); the spaces of different irreps are orthogonal in the
           cell metric (cctbx metrical_matrix; Gamma is unitary in that form,
           not in the plain a, b, c components of oblique cells).
  sweep    the checks of basis and magnetic over every sixth space-group
           type (Hall symbols from cctbx) x four k x a general position
           (axial) and the origin (polar).
  magnetic for real one-dimensional irreps with k = -k (P lattices, axial
           vectors): moments from one basis vector on the cell, doubled along
           the axes with k_i = 1/2, have by spglib's magnetic symmetry the
           operators of G_k without time reversal where chi = +1 and with it
           where chi = -1 (times the phase of the lattice translation).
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
import spglib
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
    ("P n m a", (0, 0, 0), (0.0049, 0.25, 0.1965), False, False),
    ("P n m a", (0, 0.5, 0), (0, 0, 0), True, False),
    ("P -1", (0.5, 0, 0.5), (0.1, 0.2, 0.3), True, False),
    ("P 43 21 2", (0, 0, 0.25), (0.3, 0.3, 0), True, False),
    ("P 63/m m c", (0, 0, 0), (1 / 3, 2 / 3, 0.25), True, False),
]
# published counts: (job index, multiplicities sorted by character label not
# needed: the multiset of counts)
PUBLISHED = {3: [1, 1, 1, 1, 2, 2, 2, 2], 20: [1, 1, 1, 1, 2, 2, 2, 2], 1: [3, 3, 3, 3]}


if MODE == "sweep":
    JOBS = []
    for number in range(1, 231, 6):
        hall = sgtbx.space_group_info(number).type().hall_symbol()
        if "(" in hall:
            continue  # a change of basis: not a symbol of the input files
        for k in ((0, 0, 0), (0.5, 0, 0), (0, 0, 0.5), (0.5, 0.5, 0.5)):
            JOBS.append(("Hall: " + hall, k, (0.1234, 0.2345, 0.3456), True, False))
            JOBS.append(("Hall: " + hall, k, (0, 0, 0), False, False))
    PUBLISHED = {}


def write_jobs(tmp):
    paths = []
    for i, (g, k, x, axial, cel) in enumerate(JOBS):
        g = g.replace("Hall: ", "")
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
    res = {"ops": [], "D": [], "chi": [], "sites": [], "perm": {}, "err": None, "mult": {}, "basis": {}, "bas": {}}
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
        elif f[0] == "mult":
            res["mult"][int(f[1])] = ([int(x) for x in f[2].split()], [int(x) for x in f[3].split()])
        elif f[0] == "basis":
            def vecs(t, n):
                if not t:
                    return np.zeros((0, 0), complex)
                rows = []
                for v in t.split(";"):
                    x = [float(a) for a in v.split()]
                    rows.append(np.array(x[0::2]) + 1j * np.array(x[1::2]))
                return np.array(rows).T
            nb = int(f[3])
            res["basis"][(int(f[1]), int(f[2]))] = (nb, [c == "1" for c in f[4]], vecs(f[5], nb), vecs(f[6], nb),
                                                   [float(x) for x in f[7].split()])
        elif f[0] == "bas":
            res["bas"][(int(f[1]), int(f[2]), int(f[3]))] = (f[4], f[5])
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


def zb(x, tol=0.002):
    return abs(x - math.copysign(math.floor(abs(x) + 0.5), x)) <= tol


def rank(m, tol=1e-3):
    if m.size == 0:
        return 0
    sv = np.linalg.svd(m, compute_uv=False)
    return int(np.sum(sv > tol * max(1.0, sv[0])))


def normal_form(v):
    """The normal form and new constants of one raw vector (cases A and B)."""
    v = v.astype(np.complex64).copy()
    parts = np.concatenate([v.real, v.imag])
    consts = []
    if all(zb(6 * float(x)) for x in parts):
        big = [abs(float(x)) for x in parts if abs(float(x)) > 0.02]
        m = min(big) if big else max(abs(float(x)) for x in parts)
        return v * np.float32(1 / np.float32(m)), consts
    m = 1.0
    for x in parts:
        if zb(float(x)) and abs(float(x)) > m:
            m = abs(float(x))
    if m > 1:
        v = v * np.float32(1 / np.float32(m))
    for x in list(v.real) + list(v.imag):
        if not zb(float(x)):
            consts.append(abs(float(x)))
    return v, consts


MULTS = {}
MAGNETIC_CASES = [0]


def check_magnetic(res, job, tag):
    group, k0, x0, axial, cel = job
    k = np.array(k0, float)
    if not axial or res["latt"] != "P" or not all(abs(2 * x - round(2 * x)) < 1e-9 for x in k):
        return
    sc = np.array([2 if abs(x - round(x)) > 0.25 else 1 for x in k])
    uc = sgtbx.space_group_info(group).any_compatible_unit_cell(volume=500)
    O = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    unit = O / np.linalg.norm(O, axis=0)  # columns: unit vectors along a, b, c
    lattice = (O @ np.diag(sc)).T
    N = len(res["ops"])
    for s, (spos, _syms) in enumerate(res["sites"], 1):
        na = len(spos)
        for (ss, nu), (nb, flags, raw, V, consts) in res["basis"].items():
            if ss != s or res["dims"][nu - 1] != 1:
                continue
            chi = res["chi"][nu - 1]
            if np.abs(chi.imag).max() > 1e-4 or np.abs(V.imag).max() > 1e-4:
                continue
            v = V[:, 0].real
            pos, mag = [], []
            for cell in np.ndindex(*sc):
                L = np.array(cell, float)
                ph = math.cos(2 * math.pi * float(k @ L))  # exp(-2 pi i k.L), real for k = -k
                for j in range(na):
                    pos.append((spos[j] + L) / sc)
                    mag.append(unit @ (ph * v[3 * j:3 * j + 3]))
            d = spglib.get_magnetic_symmetry_dataset((lattice, np.mod(pos, 1.0), [1] * len(pos), np.array(mag)),
                                                     symprec=1e-3)
            if d is None:
                fail("%s: spglib finds no magnetic group for irrep %d" % (tag, nu))
                continue
            S = np.diag(sc.astype(float))
            found = {}
            for R, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
                Ro = S @ R @ np.linalg.inv(S)
                to = S @ t
                found.setdefault(tuple(np.round(Ro).astype(int).ravel()), []).append((to, bool(tr)))
            MAGNETIC_CASES[0] += 1
            for g, (r, t, *_x) in enumerate(res["ops"]):
                want = chi[g].real
                hits = [tr for to, tr in found.get(tuple(r.ravel()), []) if in_lattice(to - t, [np.zeros(3)])]
                ok = False
                for to, tr in found.get(tuple(r.ravel()), []):
                    L = to - t
                    if np.all(np.abs(L - np.round(L)) < 2e-3):
                        sign = want * math.cos(2 * math.pi * float(k @ np.round(L)))
                        ok = ok or (tr == (sign < 0))
                        if tr != (sign < 0):
                            fail("%s: irrep %d op %d: spglib time reversal %s, chi %s" % (tag, nu, g + 1, tr, sign))
                if not ok and not hits:
                    fail("%s: irrep %d: op %d not in spglib's magnetic group" % (tag, nu, g + 1))


def check_basis(res, job, tag, index):
    group, k0, x0, axial, cel = job
    k = res["k"]
    ops, cent = cctbx_gk(group, k0)
    chis = res["chi"]
    dims = res["dims"]
    N = len(res["ops"])
    for s, (spos, _syms) in enumerate(res["sites"], 1):
        na = len(spos)
        n = 3 * na
        gam = []
        for r, t, *_x in res["ops"]:
            det = int(round(np.linalg.det(r)))
            rp = det * r if axial else r
            G = np.zeros((n, n), complex)
            for j in range(na):
                y = r @ spos[j] + t
                jp = [i for i in range(na) if in_lattice(spos[i] - y, cent)]
                if len(jp) != 1:
                    fail("%s: no image of atom %d" % (tag, j + 1))
                    return
                tt = spos[jp[0]] - y
                G[3 * jp[0]:3 * jp[0] + 3, 3 * j:3 * j + 3] = cmath.exp(-2j * math.pi * float(k @ tt)) * rp
            gam.append(G)
        chig = np.array([np.trace(G) for G in gam])
        mult, _perm = res["mult"][s]
        for nu, chi in enumerate(chis, 1):
            m = np.sum(chig * np.conj(chi)) / N
            if abs(m - mult[nu - 1]) > 1e-3:
                fail("%s: multiplicity of irrep %d: %s, numpy %s" % (tag, nu, mult[nu - 1], m))
        if sum(m * d for m, d in zip(mult, dims)) != n:
            fail("%s: sum of m d = %d, 3 nat = %d" % (tag, sum(m * d for m, d in zip(mult, dims)), n))
        if index in PUBLISHED and sorted(mult) != PUBLISHED[index]:
            fail("%s: counts %s, published %s" % (tag, mult, PUBLISHED[index]))
        MULTS[index] = mult
        proj = [dims[nu] / N * sum(np.conj(chis[nu][g]) * gam[g] for g in range(N)) for nu in range(len(chis))]
        union, refused = [], False
        for nu in range(1, len(chis) + 1):
            if mult[nu - 1] == 0:
                if (s, nu) in res["basis"]:
                    fail("%s: irrep %d of multiplicity 0 has basis vectors" % (tag, nu))
                continue
            nb, flags, raw, V, consts = res["basis"][(s, nu)]
            if nb == 0:
                fail("%s: irrep %d contained but no vectors" % (tag, nu))
                continue
            d = dims[nu - 1]
            if d * mult[nu - 1] > 36:
                # no room for the vectors: the irrep is refused
                if nb != 36:
                    fail("%s: irrep %d needs %d vectors, %d kept" % (tag, nu, d * mult[nu - 1], nb))
                refused = True
                continue
            union.append(V)
            if rank(V) != d * mult[nu - 1] or nb != d * mult[nu - 1]:
                fail("%s: irrep %d: %d vectors of rank %d, d m = %d" % (tag, nu, nb, rank(V), d * mult[nu - 1]))
            for g, G in enumerate(gam, 1):
                if rank(np.hstack([V, G @ V])) != rank(V):
                    fail("%s: irrep %d: Gamma(%d) leaves the span" % (tag, nu, g))
                    break
            for mu in range(1, len(chis) + 1):
                pv = proj[mu - 1] @ V
                want = V if mu == nu else 0 * V
                if not np.allclose(pv, want, atol=2e-3 * max(1, np.abs(V).max())):
                    fail("%s: P_%d on the vectors of irrep %d" % (tag, mu, nu))
            for i in range(nb):
                if flags[i] != (np.sum(np.abs(raw[:, i].imag)) > 0.002):
                    fail("%s: irrep %d vector %d: imaginary flag" % (tag, nu, i + 1))
            want_consts = []
            for i in range(nb):
                w, c = normal_form(raw[:, i])
                if not np.allclose(w, V[:, i], atol=2e-5 * max(1, np.abs(w).max())):
                    fail("%s: irrep %d vector %d: normal form %s, recomputed %s" % (tag, nu, i + 1, V[:, i], w))
                for a in c:
                    if not any(abs(a - b) < 0.001 for b in want_consts):
                        want_consts.append(a)
            if len(want_consts) != len(consts) or not np.allclose(want_consts, consts, atol=2e-5):
                fail("%s: irrep %d constants %s, recomputed %s" % (tag, nu, consts, want_consts))
            for j in range(1, na + 1):
                lr, li = res["bas"][(s, nu, j)]
                for line, part, key in ((lr, V.real, "BASR"), (li, V.imag, "BASI")):
                    if not line.startswith(key):
                        fail("%s: %r" % (tag, line))
                        continue
                    body, p, got = line.ljust(6 + 25 * nb), 5, []
                    for i in range(nb):
                        x = part[3 * (j - 1):3 * j, i]
                        if all(zb(float(v)) for v in x):
                            vals = [int(body[p + 3 * q:p + 3 * q + 3]) for q in range(3)]
                            if vals != [int(math.copysign(math.floor(abs(v) + 0.5), v)) for v in x]:
                                fail("%s: %s of atom %d vector %d: %s for %s" % (tag, key, j, i + 1, vals, x))
                            p += 10
                        else:
                            vals = [float(body[p + 8 * q:p + 8 * q + 8]) for q in range(3)]
                            if not np.allclose(vals, x, atol=5e-5):
                                fail("%s: %s of atom %d vector %d: %s for %s" % (tag, key, j, i + 1, vals, x))
                            p += 25
        uc = sgtbx.space_group_info(group).any_compatible_unit_cell(volume=500)
        g6 = uc.metrical_matrix()
        metric = np.array([[g6[0], g6[3], g6[4]], [g6[3], g6[1], g6[5]], [g6[4], g6[5], g6[2]]])
        form = np.kron(np.eye(na), metric)
        for a in range(len(union)):
            for b in range(a):
                h = union[a].conj().T @ form @ union[b]
                if np.abs(h).max() > 2e-3 * max(1.0, np.abs(union[a]).max() * np.abs(union[b]).max() * np.abs(metric).max()):
                    fail("%s: spaces of two contained irreps not orthogonal in the cell metric" % tag)
        if union and not refused and rank(np.hstack(union)) != n:
            fail("%s: the basis vectors of all irreps have rank %d, 3 nat = %d" % (tag, rank(np.hstack(union)), n))


with tempfile.TemporaryDirectory() as tmp:
    answers = ask(write_jobs(tmp))
assert len(answers) == len(JOBS)
for index, (job, lines) in enumerate(zip(JOBS, answers)):
    res = parse(lines)
    tag = "%s k=%s atom %s" % (job[0], job[1], job[2])
    if res["err"]:
        fail("%s: %s" % (tag, res["err"]))
        continue
    if MODE == "listing":
        check_listing(res, tag)
    elif MODE == "basis":
        check_basis(res, job, tag, index)
    elif MODE == "magnetic":
        check_magnetic(res, job, tag)
    elif MODE == "sweep":
        check_basis(res, job, tag, index)
        check_magnetic(res, job, tag)
    else:
        check_orbits(res, job, tag)
if MODE == "sweep" and MAGNETIC_CASES[0] < 100:
    fail("sweep: only %d magnetic cases" % MAGNETIC_CASES[0])
if MODE == "basis":
    # Pnma 4c: the irreps once for axial vectors are those twice for polar ones
    ax, po = MULTS.get(3), MULTS.get(20)
    if ax is None or po is None or [3 - m for m in ax] != po:
        fail("Pnma 4c: axial %s and polar %s are not swapped" % (ax, po))
if MODE == "magnetic":
    print("magnetic: %d irreps checked" % MAGNETIC_CASES[0])
    if MAGNETIC_CASES[0] < 20:
        fail("only %d magnetic cases" % MAGNETIC_CASES[0])
print("%s: %d jobs" % (MODE, len(JOBS)))
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
