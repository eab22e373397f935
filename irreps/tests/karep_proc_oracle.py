#!/usr/bin/python3
"""Checks the irreps engine karep_proc against independent references.

    karep_proc_oracle.py DUMP MODE

MODE
  arith      expon and decmpl on a table against Python's fractions and cmath.
  groups     every table row through the three ways of naming a group (symbol
             with the Hall form, symbol read in its ITC form, generators from
             cctbx in a shuffled and in a reversed order): the coset
             representatives equal cctbx's operators modulo the lattice.
  little     every row and a list of k: the members of G_k are exactly the
             rotations R of cctbx (and of spglib where its table has the
             setting) with (kR - k).c integral for every lattice vector c; every
             step of the generator chain has index 2 or 3 and is normal.
  irreps     the same rows and k: the matrices are a twisted homomorphism,
             D(g1)D(g2) = exp(2 pi i k.tau) D(g3) for g1 g2 = (1|tau) g3, and
             the characters are orthonormal with sum d^2 = N: a complete set of
             inequivalent irreps.
  published  the small representations of symmorphic groups at the special
             points (bradley_cracknell_small_reps.txt): dimensions and
             characters as multisets on the engine's coset representatives.
  gap        ten cases against GAP's Irr of G_k/T_N (translations by N times
             the lattice, N the denominator of k), the irreps kept whose
             character on a lattice translation t is d exp(+2 pi i k.t).

A missing oracle is a failure, never a skip.
"""
import cmath
import itertools
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

DUMP = sys.argv[1]
MODE = sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))

K_LIST = [(0, 0, 0)] + [p for p in itertools.product((0, 0.5), repeat=3) if any(p)] + [
    (1 / 3, 1 / 3, 0), (0, 0, 1 / 3), (0.25, 0, 0), (0.1234, 0.2345, 0.3456)]

failures = []


def fail(msg):
    failures.append(msg)
    if len(failures) <= 40:
        print("FAIL:", msg)


def ask(requests):
    """Runs the dump on the requests; returns the answers, one list per request."""
    text = "\n".join(requests) + "\n"
    res = subprocess.run([DUMP], input=text, capture_output=True, text=True, check=True)
    out, cur = [], []
    for line in res.stdout.splitlines():
        if line == "end":
            out.append(cur)
            cur = []
        else:
            cur.append(line)
    if cur:
        out.append(cur)
    return out


def table_rows():
    res = subprocess.run([DUMP], input="rows\n", capture_output=True, text=True, check=True)
    rows = []
    for line in res.stdout.splitlines():
        r, num, hm, hall = line.split("|")
        rows.append((int(r), int(num), hm, hall))
    assert len(rows) == 612, len(rows)
    return rows


def parse_op(s):
    v = [int(x) for x in s.split()]
    return np.array(v[:9]).reshape(3, 3), np.array(v[9:12])


def parse_run(lines):
    """Dictionary of one answer of a run request."""
    res = {"err": None, "irreps": []}
    for line in lines:
        f = line.split("|")
        if f[0] == "err":
            res["err"] = f[1]
        elif f[0] == "sg":
            res["sg"] = [parse_op(s) for s in f[2].split(";")] if int(f[1]) else []
        elif f[0] == "lat":
            res["lattice_symbol"] = f[1]
            res["centring"] = [np.array([int(x) for x in s.split()]) for s in f[2].split(";")]
        elif f[0] == "rec":
            res["rec"] = [x for x in f[1].split(";") if x]
            res["inv"] = f[2]
        elif f[0] == "gk":
            res["n_k"] = int(f[1])
            res["n_gen0"] = int(f[2])
            res["gen_start"] = [int(x) for x in f[3].split()]
            res["gk"] = [parse_op(s) for s in f[4].split(";")]
        elif f[0] == "ir":
            res["dims"] = [int(x) for x in f[2].split()] if int(f[1]) else []
            res["D"] = [np.zeros((res["n_k"], d, d), complex) for d in res["dims"]]
        elif f[0] == "d":
            nu, g = int(f[1]), int(f[2])
            v = [float(x) for x in f[3].split()]
            d = res["dims"][nu - 1]
            z = np.array(v[0::2]) + 1j * np.array(v[1::2])
            res["D"][nu - 1][g - 1] = z.reshape(d, d)
        elif f[0] == "ch":
            nu = int(f[1])
            vals = [complex(*map(float, s.split())) for s in f[2].split(";")]
            res.setdefault("chi", []).append(np.array(vals))
    return res


def cctbx_group(hall):
    return sgtbx.space_group(hall)


def rot_key(r):
    return tuple(int(x) for x in np.asarray(r).reshape(-1))


def cctbx_ops(g):
    """Rotation key -> list of translations (in 24ths, as fractions) of cctbx's operators."""
    ops = {}
    for op in g.all_ops():
        r = np.array(op.r().num()).reshape(3, 3) // op.r().den()
        t = [Fraction(x, op.t().den()) for x in op.t().num()]
        ops.setdefault(rot_key(r), []).append(t)
    return ops


def cctbx_centring(g):
    return [[Fraction(x, t.den()) for x in t.num()] for t in g.ltr()]


def in_lattice(v, centring):
    for c in centring:
        if all((v[i] - c[i]).denominator == 1 for i in range(3)):
            return True
    return False


def generator_texts(g, rng, order):
    """A generating set of cctbx's group as x,y,z texts: rotations picked
    greedily, then the centring translations; shuffled or reversed."""
    ops = list(g.all_ops())
    closure = {rot_key(np.eye(3, dtype=int))}
    picked = []

    def close(rots):
        rots = set(rots)
        while True:
            new = {rot_key(np.array(a).reshape(3, 3) @ np.array(b).reshape(3, 3)) for a in rots for b in rots} - rots
            if not new:
                return rots
            rots |= new

    for op in ops:
        r = np.array(op.r().num()).reshape(3, 3) // op.r().den()
        if rot_key(r) not in closure:
            picked.append(op.as_xyz())
            closure = close(closure | {rot_key(r)})
    lat = list(g.ltr())[1:]
    for t in lat[:2]:
        picked.append(sgtbx.rt_mx(sgtbx.rot_mx(), t).as_xyz())
    if not picked:
        picked.append("x,y,z")
    if order == "shuffled":
        rng.shuffle(picked)
    else:
        picked.reverse()
    return ";".join(picked)


# ---------------------------------------------------------------- arithmetic

def check_arith():
    rng = random.Random(5)
    fr = [Fraction(0), Fraction(1, 2), Fraction(1, 3), Fraction(1, 4), Fraction(2, 3), Fraction(-1, 2),
          Fraction(1, 6), Fraction(3, 4), Fraction(1), Fraction(-1, 3)]
    ecases = [((Fraction(1, 2), 0, 0), (12, 0, 0), (0, 0, 0)), ((Fraction(1, 2), 0, 0), (-12, 0, 0), (0, 0, 0))]
    for _ in range(3000):
        ecases.append((tuple(rng.choice(fr) for _ in range(3)), tuple(rng.randint(-60, 60) for _ in range(3)),
                       tuple(rng.randint(-60, 60) for _ in range(3))))
    dcases = [(-1, 0), (0, 1), (0, -1), (0, 0), (1, 0)]
    for _ in range(3000):
        r = rng.choice([1.0, 0.5, 2.0, 0.2, 0.04])
        a = rng.uniform(0, 2 * math.pi)
        dcases.append((r * math.cos(a), r * math.sin(a)))
    req = ["expon|%s|%d %d %d|%d %d %d" % (" ".join("%.9g" % float(x) for x in k), *ta, *tb) for k, ta, tb in ecases]
    req += ["decmpl|%.9g|%.9g" % z for z in dcases]
    res = subprocess.run([DUMP], input="\n".join(req) + "\n", capture_output=True, text=True, check=True)
    lines = res.stdout.splitlines()
    assert len(lines) == len(req)
    for (k, ta, tb), line in zip(ecases, lines):
        x = sum(Fraction(k[c]) * (ta[c] - tb[c]) for c in range(3)) % 24  # exact, in [0, 24)
        got = float(line)
        if not 0 <= got < 24 or min(abs(got - float(x)), 24 - abs(got - float(x))) > 2e-4:
            fail("expon k=%s ta=%s tb=%s: %s, exact %s" % (k, ta, tb, got, x))
    for z, line in zip(dcases, lines[len(ecases):]):
        m, p = map(float, line.split())
        zc = complex(*z)
        want = (cmath.phase(zc) * 12 / math.pi) % 24 if abs(zc) else 0.0
        if zc.imag < 0 and abs(zc.imag) <= 0.05:
            want = 24 - want  # the half-plane test cannot see the sign: the phase stays in [0, 12]
            if want >= 24:
                want -= 24
        if abs(m - abs(zc)) > 1e-5 or min(abs(p - want), 24 - abs(p - want)) > 2e-3 or not 0 <= p < 24:
            fail("decmpl %s: %s %s, cmath %s %s" % (z, m, p, abs(zc), want))
    print("arith: %d expon, %d decmpl cases" % (len(ecases), len(dcases)))


# ---------------------------------------------------------------- groups

def check_groups():
    rows = table_rows()
    rng = random.Random(17)
    requests, meta = [], []
    for r, num, hm, hall in rows:
        g = cctbx_group(hall)
        for form, text in (("S", hm), ("I", hm), ("G", generator_texts(g, rng, "shuffled")),
                           ("G", generator_texts(g, rng, "reversed"))):
            requests.append("run|%s|0 0 0|%s|GM" % (form, text))
            meta.append((r, hall, form, text, g))
    answers = ask(requests)
    assert len(answers) == len(requests)
    counts = {}
    itc_numbers = set()
    for (r, hall, form, text, g), lines in zip(meta, answers):
        res = parse_run(lines)
        tag = "row %d (%s) %s %r" % (r, hall, form, text)
        if res["err"]:
            if form != "I" or "the HM symbol or the number is incorrect" not in res["err"]:
                fail("%s: %s" % (tag, res["err"]))
            continue
        ops = cctbx_ops(g)
        cent = cctbx_centring(g)
        ours = {rot_key(rr): t for rr, t in res["sg"]}
        if len(ours) != len(res["sg"]):
            fail("%s: a rotation appears twice" % tag)
        if set(ours) != set(ops):
            fail("%s: rotations differ (%d against cctbx's %d)" % (tag, len(ours), len(ops)))
            continue
        for key, t in ours.items():
            t = [Fraction(int(x), 24) for x in t]
            if not in_lattice([t[i] - ops[key][0][i] for i in range(3)], cent):
                fail("%s: translation of %s off cctbx's modulo the lattice" % (tag, key))
        counts[form] = counts.get(form, 0) + 1
        if form == "I":
            itc_numbers.add(g.type().number())
    # The record's own generators reversed (with its centring and inversion):
    # an order in which a generator need not normalise the group before it.
    second, meta2 = [], []
    for (r, hall, form, text, g), lines in zip(meta, answers):
        if form != "S":
            continue
        res = parse_run(lines)
        if res["err"]:
            continue
        gens = list(reversed(res["rec"]))
        gens += [sgtbx.rt_mx(sgtbx.rot_mx(), t).as_xyz() for t in list(g.ltr())[1:3]]
        if res["inv"]:
            gens.append(res["inv"])
        if not gens:
            gens = ["x,y,z"]
        second.append("run|G|0 0 0|%s|GM" % ";".join(gens))
        meta2.append((r, hall, "reversed record", ";".join(gens), g))
    for (r, hall, form, text, g), lines in zip(meta2, ask(second)):
        res = parse_run(lines)
        tag = "row %d (%s) %s %r" % (r, hall, form, text)
        if res["err"]:
            fail("%s: %s" % (tag, res["err"]))
            continue
        if {rot_key(rr) for rr, t in res["sg"]} != set(cctbx_ops(g)) or len(res["sg"]) != len(cctbx_ops(g)):
            fail("%s: rotations differ from cctbx's" % tag)
            continue
        cent = cctbx_centring(g)
        ops = cctbx_ops(g)
        for rr, t in res["sg"]:
            t = [Fraction(int(x), 24) for x in t]
            if not in_lattice([t[i] - ops[rot_key(rr)][0][i] for i in range(3)], cent):
                fail("%s: translation off cctbx's modulo the lattice" % tag)
        counts["reversed record"] = counts.get("reversed record", 0) + 1
    # The ITC form reads the International Tables setting of each number only;
    # the other settings are refused with the table's message (above).
    if len(itc_numbers) != 230:
        fail("the ITC form built %d of the 230 groups" % len(itc_numbers))
    print("groups: checked", counts)


# ---------------------------------------------------------------- little group

def frac(x):
    return Fraction(x).limit_denominator(1000)


def member_rotations(k, ops, centring):
    """Rotations R of the group with (kR - k).c integral for every lattice
    translation c (the unit vectors and the centring)."""
    kf = [frac(x) for x in k]
    vecs = [[1, 0, 0], [0, 1, 0], [0, 0, 1]] + centring
    out = set()
    for key in ops:
        r = np.array(key).reshape(3, 3)
        d = [sum(kf[c] * int(r[c, j]) for c in range(3)) - kf[j] for j in range(3)]
        if all(sum(d[j] * Fraction(c[j]) for j in range(3)).denominator == 1 for c in vecs):
            out.add(key)
    return out


def spglib_tables():
    import spglib
    by_hall = {}
    for n in range(1, 531):
        t = spglib.get_spacegroup_type(n)
        hs = t["hall_symbol"] if isinstance(t, dict) else t.hall_symbol
        by_hall[" ".join(hs.split())] = n
    return spglib, by_hall


def chain_ok(res, tag):
    gk = res["gk"]
    keys = [rot_key(r) for r, t in gk]
    if len(set(keys)) != len(keys):
        fail("%s: G_k lists a rotation twice" % tag)
        return
    gs = res["gen_start"]
    n_gen = res["n_gen0"]
    orders = [gs[i] - 1 for i in range(1, n_gen + 1)] + [res["n_k"]]
    if n_gen == 0:
        if res["n_k"] != 1:
            fail("%s: no generator for a group of order %d" % (tag, res["n_k"]))
        return
    for i in range(1, len(orders)):
        h, n = orders[i - 1], orders[i]
        if n % h or n // h not in (2, 3):
            fail("%s: chain step %d has index %s/%s" % (tag, i, n, h))
            return
        sub = set(keys[:h])
        mats = [gk[j][0] for j in range(n)]
        for g in mats:
            gi = np.round(np.linalg.inv(g)).astype(int)
            for hm in mats[:h]:
                if rot_key(gi @ hm @ g) not in sub:
                    fail("%s: H_%d is not normal in H_%d" % (tag, i - 1, i))
                    return
        full = set(keys[:n])
        for a in mats:
            for b in mats:
                if rot_key(a @ b) not in full:
                    fail("%s: H_%d is not closed" % (tag, i))
                    return


def run_rows_k():
    rows = table_rows()
    requests, meta = [], []
    for r, num, hm, hall in rows:
        for k in K_LIST:
            requests.append("run|S|%.9g %.9g %.9g|%s|K" % (k[0], k[1], k[2], hm))
            meta.append((r, hall, k))
    return meta, ask(requests)


def check_little():
    spglib, by_hall = spglib_tables()
    meta, answers = run_rows_k()
    n_spg = 0
    cache = {}
    for (r, hall, k), lines in zip(meta, answers):
        res = parse_run(lines)
        tag = "row %d (%s) k=%s" % (r, hall, k)
        if res["err"]:
            fail("%s: %s" % (tag, res["err"]))
            continue
        if hall not in cache:
            g = cctbx_group(hall)
            cache[hall] = (cctbx_ops(g), cctbx_centring(g))
        ops, cent = cache[hall]
        expect = member_rotations(k, ops, cent)
        got = {rot_key(rr) for rr, t in res["gk"]}
        if got != expect:
            fail("%s: members %d, cctbx %d" % (tag, len(got), len(expect)))
        chain_ok(res, tag)
        n = by_hall.get(" ".join(hall.split()))
        if n is not None:
            sym = spglib.get_symmetry_from_database(n)
            rots, trs = sym["rotations"], sym["translations"]
            sops = {rot_key(rr): None for rr in rots}
            scent = [[frac(x) for x in t] for rr, t in zip(rots, trs) if rot_key(rr) == rot_key(np.eye(3, dtype=int))]
            if member_rotations(k, sops, scent) != got:
                fail("%s: members differ from spglib's (hall number %d)" % (tag, n))
            n_spg += 1
    print("little: %d cases, %d also against spglib" % (len(meta), n_spg))


# ---------------------------------------------------------------- irreps as properties

def mult_table(gk, k):
    """g1 g2 = (1|tau) g3: index of g3 and the factor exp(2 pi i k.tau)."""
    n = len(gk)
    index = {rot_key(r): i for i, (r, t) in enumerate(gk)}
    tab = np.zeros((n, n), int)
    fac = np.zeros((n, n), complex)
    kv = np.array(k, float)
    for i, (r1, t1) in enumerate(gk):
        for j, (r2, t2) in enumerate(gk):
            r3 = r1 @ r2
            t = r1 @ t2 + t1
            m = index.get(rot_key(r3))
            if m is None:
                return None, None
            tau = (t - gk[m][1]) / 24.0
            tab[i, j] = m
            fac[i, j] = cmath.exp(2j * math.pi * float(kv @ tau))
    return tab, fac


def properties_ok(res, k, tag, tol=2e-3):
    n = res["n_k"]
    tab, fac = mult_table(res["gk"], k)
    if tab is None:
        fail("%s: G_k not closed" % tag)
        return False
    dims = res["dims"]
    if sum(d * d for d in dims) != n:
        fail("%s: sum of d^2 = %d, N = %d" % (tag, sum(d * d for d in dims), n))
        return False
    chis = []
    for nu, D in enumerate(res["D"]):
        lhs = np.einsum("iab,jbc->ijac", D, D)
        rhs = fac[:, :, None, None] * D[tab]
        err = np.abs(lhs - rhs).max() if n else 0
        if err > tol:
            fail("%s: irrep %d breaks D(g1)D(g2) = phase D(g3) by %.3g" % (tag, nu + 1, err))
            return False
        chi = np.trace(D, axis1=1, axis2=2)
        if np.abs(chi - res["chi"][nu]).max() > tol:
            fail("%s: character of irrep %d is not the trace" % (tag, nu + 1))
            return False
        chis.append(chi)
    chis = np.array(chis)
    gram = chis.conj() @ chis.T
    if np.abs(gram - n * np.eye(len(dims))).max() > 1e-2:
        fail("%s: characters not orthonormal:\n%s" % (tag, np.round(gram, 3)))
        return False
    return True


def check_irreps():
    meta, answers = run_rows_k()
    ok = 0
    for (r, hall, k), lines in zip(meta, answers):
        res = parse_run(lines)
        tag = "row %d (%s) k=%s" % (r, hall, k)
        if res["err"]:
            fail("%s: %s" % (tag, res["err"]))
            continue
        ok += properties_ok(res, k, tag)
    print("irreps: %d of %d cases are complete sets of inequivalent irreps" % (ok, len(meta)))


# ---------------------------------------------------------------- published tables

def parse_xyz(text):
    op = sgtbx.rt_mx(text)
    return rot_key(np.array(op.r().num()).reshape(3, 3) // op.r().den())


def read_fixture():
    cases, cur = [], None
    with open(os.path.join(HERE, "bradley_cracknell_small_reps.txt")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            f_ = [x.strip() for x in line.split("|")]
            if f_[0] == "case":
                cur = {"group": f_[1], "point": f_[2], "k": [float(Fraction(x)) for x in f_[3].split()],
                       "source": f_[4], "inversion": f_[5] == "yes", "classes": [], "irreps": []}
                cases.append(cur)
            elif f_[0] == "class":
                cur["classes"].append((f_[1], parse_xyz(f_[2])))
            elif f_[0] == "irrep":
                cur["irreps"].append((f_[1], [int(x) for x in f_[2].split()]))
    return cases


def classes_of(keys):
    """Conjugacy classes (sets of rotation keys) of the point group of the keys."""
    mats = {kk: np.array(kk).reshape(3, 3) for kk in keys}
    out = {}
    for kk, m in mats.items():
        out[kk] = frozenset(rot_key(np.round(np.linalg.inv(g) @ m @ g).astype(int)) for g in mats.values())
    return out


def check_published():
    cases = read_fixture()
    n_irr = sum(len(c["irreps"]) * (2 if c["inversion"] else 1) for c in cases)
    print("published: %d cases, %d small representations" % (len(cases), n_irr))
    requests = ["run|S|%.9g %.9g %.9g|%s|%s" % (c["k"][0], c["k"][1], c["k"][2], c["group"], c["point"][:2])
                for c in cases]
    minus = rot_key(-np.eye(3, dtype=int))
    for c, lines in zip(cases, ask(requests)):
        res = parse_run(lines)
        tag = "%s at %s (%s)" % (c["group"], c["point"], c["source"])
        if res["err"]:
            fail("%s: %s" % (tag, res["err"]))
            continue
        keys = [rot_key(r) for r, t in res["gk"]]
        cls = classes_of(keys)
        # class function of each published irrep, on the engine's elements
        table = []
        for name, chars in c["irreps"]:
            variants = [(name + ("g" if c["inversion"] else ""), 1)] + ([(name + "u", -1)] if c["inversion"] else [])
            for vname, sign in variants:
                vec = {}
                for (cname, rep), x in zip(c["classes"], chars):
                    if rep not in cls:
                        fail("%s: class %s has no element in G_k" % (tag, cname))
                        continue
                    for e in cls[rep]:
                        vec[e] = x
                    if c["inversion"]:
                        inv = rot_key(-np.array(rep).reshape(3, 3))
                        for e in cls[inv]:
                            vec[e] = sign * x
                table.append((vname, vec))
        if sum(len(cl) for cl in set(cls.values())) != len(keys):
            fail("%s: classes do not cover G_k" % tag)
        # translations aligned: the engine's representative (R|t) against (R|0)
        kv = np.array(c["k"])
        align = [cmath.exp(-2j * math.pi * float(kv @ (t / 24.0))) for r, t in res["gk"]]
        ours = sorted(tuple(round((complex(x) * a).real, 3) + 0.0 for x, a in zip(ch, align))
                      for ch in res.get("chi", []))
        imag = max((abs((complex(x) * a).imag) for ch in res.get("chi", []) for x, a in zip(ch, align)), default=0)
        theirs = []
        for vname, vec in table:
            if len(vec) != len(keys):
                fail("%s: irrep %s does not cover G_k (%d of %d)" % (tag, vname, len(vec), len(keys)))
                break
            theirs.append(tuple(float(vec[kk]) for kk in keys))
        theirs.sort()
        if sorted(res["dims"]) != sorted(int(v[0]) for v in theirs):
            fail("%s: dimensions %s, published %s" % (tag, sorted(res["dims"]), sorted(int(v[0]) for v in theirs)))
        elif ours != theirs or imag > 1e-3:
            fail("%s: characters differ from the published table" % tag)
        if minus in keys and not c["inversion"]:
            fail("%s: the fixture says no inversion" % tag)


# ---------------------------------------------------------------- GAP

GAP_CASES = [
    ("P 1 21/c 1", (0, 0.5, 0), [2]),
    ("P 1 21/c 1", (0.5, 0, 0), [1, 1, 1, 1]),
    ("P n m a", (0, 0, 0), [1] * 8),
    ("P 42/m n m", (0.5, 0.5, 0), [1] * 8 + [2, 2]),
    ("F d -3 m", (0, 1, 0), [2, 2, 2, 2]),
    ("F m -3 m", (0.5, 0.5, 0.5), [1, 1, 1, 1, 2, 2]),
    ("I a -3 d", (0.5, 0.5, 0.5), [2, 2, 4]),
    ("P 31", (0, 0, 1 / 3), [1, 1, 1]),
    ("P -1", (0.1, 0.2, 0.3), [1]),
    ("P 63/m m c", (0, 0, 0.5), [2, 2, 4]),
]


def gap_irreps(res, k):
    """Characters, on the engine's coset representatives, of the irreps of
    G_k/T_N that represent a lattice translation t by exp(+2 pi i k.t)."""
    kf = [frac(x) for x in k]
    n = max(x.denominator for x in kf)
    x0 = (1, 5, 11)                      # a general point, in units of 1/(24*97)
    scale = 24 * 97
    mod = n * scale
    cent = [list(c) for c in res["centring"]]
    gens = [(r, t * 97) for r, t in res["gk"]]
    trans = [np.array(v) * scale for v in np.eye(3, dtype=int)] + [np.array(c) * 97 for c in cent[1:]]
    gens += [(np.eye(3, dtype=int), t) for t in trans]
    # orbit of x0 modulo n times the lattice of integer translations
    start = tuple(v % mod for v in x0)
    index = {start: 0}
    pts = [start]
    i = 0
    while i < len(pts):
        p = np.array(pts[i])
        for r, t in gens:
            q = tuple(int(v) % mod for v in r @ p + t)
            if q not in index:
                index[q] = len(pts)
                pts.append(q)
        i += 1
    perms = []
    for r, t in gens:
        img = [index[tuple(int(v) % mod for v in r @ np.array(p) + t)] + 1 for p in pts]
        perms.append(img)
    with tempfile.NamedTemporaryFile("w", suffix=".g", delete=False) as f:
        f.write("gens := [%s];;\n" % ",".join("PermList([%s])" % ",".join(map(str, p)) for p in perms))
        f.write("G := Group(gens);;\niso := IsomorphismPcGroup(G);;\nP := Image(iso);;\n")
        f.write("irr := Irr(P);;\nimgs := List(gens, g -> Image(iso, g));;\n")
        f.write("SizeScreen([1000, 100]);;\n")
        f.write("for chi in irr do vals := List(imgs, g -> g^chi);; c := Lcm(List(vals, Conductor));;\n"
                "  Print(\"chi \", c, \"\\n\");\n"
                "  for v in vals do Print(\"v \", JoinStringsWithSeparator(List(CoeffsCyc(v, c), String), \" \"),"
                " \"\\n\"); od; od;\nQUIT;\n")
        path = f.name
    try:
        out = subprocess.run(["gap", "-q", "-b", "-o", "4g", path], capture_output=True, text=True, timeout=600,
                             stdin=subprocess.DEVNULL).stdout
    finally:
        os.unlink(path)
    ng = len(res["gk"])
    chars = []
    for line in out.splitlines():
        if line.startswith("chi "):
            c = int(line.split()[1])
            chars.append([])
        elif line.startswith("v "):
            cs = [int(x) for x in line.split()[1:]]
            chars[-1].append(sum(a * cmath.exp(2j * math.pi * j / c) for j, a in enumerate(cs)))
    kept = []
    for vals in chars:
        d = vals[0].real
        ok = len(vals) == len(gens)
        for (r, t), v in zip(gens[ng:], vals[ng:]):
            tt = [Fraction(int(x), scale) for x in t]
            want = d * cmath.exp(2j * math.pi * float(sum(kf[i] * tt[i] for i in range(3))))
            if abs(v - want) > 1e-6:
                ok = False
                break
        if ok:
            kept.append(np.array(vals[:ng]))
    return kept


def check_gap():
    if subprocess.run(["gap", "-q", "-b"], input="QUIT;\n", capture_output=True, text=True).returncode != 0:
        fail("GAP does not run")
        return
    requests = ["run|S|%.9g %.9g %.9g|%s|K" % (k[0], k[1], k[2], g) for g, k, dims in GAP_CASES]
    for (g, k, dims), lines in zip(GAP_CASES, ask(requests)):
        res = parse_run(lines)
        tag = "%s at %s" % (g, k)
        if res["err"]:
            fail("%s: %s" % (tag, res["err"]))
            continue
        if dims is not None and sorted(res["dims"]) != sorted(dims):
            fail("%s: dimensions %s, expected %s" % (tag, res["dims"], dims))
        theirs = gap_irreps(res, k)
        ours = [np.array(c) for c in res["chi"]]
        if len(theirs) != len(ours):
            fail("%s: GAP has %d irreps, the engine %d" % (tag, len(theirs), len(ours)))
            continue
        left = list(theirs)
        for c in ours:
            m = [i for i, t in enumerate(left) if np.abs(t - c).max() < 1e-3]
            if not m:
                fail("%s: a character vector of the engine is not among GAP's" % tag)
                break
            left.pop(m[0])
        else:
            print("gap: %s: %d irreps, dimensions %s, equal" % (tag, len(ours), sorted(res["dims"])))


{"arith": check_arith, "groups": check_groups, "little": check_little, "irreps": check_irreps, "published": check_published,
 "gap": check_gap}[MODE]()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
