"""Checks of the Seraphy core against cctbx, numpy and scipy.

    seraphy_oracle.py <dump program> reader|reccel|minv|ls|criter|finzon|zones
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.optimize
import scipy.special
from cctbx import crystal, miller, uctbx

DUMP = sys.argv[1]
MODE = sys.argv[2]
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
WAVE = 1.5406
failures = []


def fail(msg):
    failures.append(msg)
    if len(failures) <= 20:
        print("FAIL:", msg)


def run(args, text=""):
    r = subprocess.run([DUMP] + args, input=text, capture_output=True, text=True, check=False)
    if r.returncode != 0:
        raise SystemExit("dump program failed: %s %s" % (r.returncode, r.stderr))
    return r.stdout


def peak_lists():
    """The shared peak lists: name -> (lattice, cell, zero, [2-theta])."""
    out, cur = {}, None
    with open(os.path.join(ROOT, "indexing", "data", "peak_lists.txt")) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "LIST":
                cur = {"name": w[1], "tth": []}
            elif w[0] == "LATTICE":
                cur["lattice"] = w[1]
            elif w[0] == "CELL":
                cur["cell"] = [float(x) for x in w[1:7]]
            elif w[0] == "ZERO":
                cur["zero"] = float(w[1])
            elif w[0] == "END":
                out[cur["name"]] = cur
            elif w[0][0].isdigit():
                cur["tth"].append(float(w[0]))
    return out


def cards(title, values, card1="", card2=""):
    lines = [title, card1, card2]
    for i in range(0, len(values), 8):
        lines.append("".join("%10.5f" % v for v in values[i:i + 8]))
    lines += ["", "END"]
    return "\n".join(lines) + "\n"


def problem_file(text):
    fd, path = tempfile.mkstemp(suffix=".DAT")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    return path


def read_problem(text):
    path = problem_file(text)
    try:
        out = run(["reader", path]).split("\n")
    finally:
        os.unlink(path)
    head = out[0].split()
    rows = [[float(x) for x in l.split()] for l in out[1:] if l.strip()]
    return int(head[0]), float(head[1]), float(head[2]), float(head[3]), rows


def check_reader():
    """2-theta and d inputs give Q = 1e4/d**2 of uctbx; the tolerance lowered as the formula says."""
    uc = uctbx.unit_cell((5.2031, 6.1044, 7.3018, 90, 90, 90))
    ms = miller.build_set(crystal.symmetry(unit_cell=uc, space_group_symbol="P1"), anomalous_flag=False, d_min=1.2)
    seen, hkl = [], []
    for h, d in sorted(zip(ms.indices(), ms.d_spacings().data()), key=lambda x: -x[1]):
        if all(abs(d - s) > 0.004 for s in seen):
            seen.append(d)
            hkl.append(h)
        if len(seen) == 30:
            break
    d = np.array([uc.d(h) for h in hkl])
    tth = np.array([uc.two_theta(h, WAVE, deg=True) for h in hkl])
    q_true = 1e4 / d ** 2
    for kind, values in (("2theta", tth), ("d", d)):
        n, tolg, q_equal, abc_min, rows = read_problem(cards("ORACLE " + kind, list(values)))
        if n != 30:
            fail("%s: %d lines" % (kind, n))
            continue
        q = np.array([r[0] for r in rows])
        err = np.max(np.abs(q - np.sort(q_true)) / np.sort(q_true))
        if err > 2e-5:
            fail("%s: Q off by %.2e relative" % (kind, err))
        # The tolerance: eps = Q20 * 0.001 * TOLG / dQ, then TOLG = min(2 eps, 0.06), from 0.06.
        tt = np.sort(tth)
        def windows(t):
            qh = (np.sin(np.radians(tt + t) / 2) / (WAVE / 200)) ** 2
            qq = (np.sin(np.radians(tt) / 2) / (WAVE / 200)) ** 2
            return qq, qh, 2 * qq - qh
        qq, qh, ql = windows(0.06)
        dq = 0.025 * np.sum((qh - ql)[:20])
        eps = qq[19] * 0.001 * 0.06 / dq
        want = min(2 * eps, 0.06)
        if abs(tolg - want) > 2e-5:
            fail("%s: TOLG %.6f, formula %.6f" % (kind, tolg, want))
        qq, qh, ql = windows(want)
        lo = np.array([r[2] for r in rows])
        hi = np.array([r[3] for r in rows])
        if np.max(np.abs(hi - qh)) > 0.02 or np.max(np.abs(lo - ql)) > 0.02:
            fail("%s: error windows off" % kind)
        if abs(abc_min - qq[0] / 17) > 1e-3:
            fail("%s: abc_min %.4f against %.4f" % (kind, abc_min, qq[0] / 17))
    # A typed tolerance (6.0 hundredths) is kept.
    card1 = " " * 70 + "  6.0000"
    n, tolg, _, _, _ = read_problem(cards("TYPED", list(tth), card1=card1))
    if abs(tolg - 0.06) > 1e-7:
        fail("typed TOLG became %.6f" % tolg)


def check_reccel():
    """Direct cells against uctbx's reciprocal metric x 1e4 with the cross terms doubled."""
    rng = np.random.default_rng(5)
    cells = [(5.2, 6.1, 7.3, 90, 100, 90), (4.0, 4.0, 4.0, 90, 90, 90), (9.6, 5.55, 6.81, 90, 112.31, 90)]
    while len(cells) < 200:
        e = rng.uniform(3, 12, 3)
        a = rng.uniform(70, 115, 3)
        try:
            uctbx.unit_cell(list(e) + list(a))
        except (RuntimeError, ValueError):
            continue
        cells.append(tuple(e) + tuple(a))
    text = "".join("%.5f %.5f %.5f %.4f %.4f %.4f\n" % c for c in cells)
    out = run(["reccel"], text).split("\n")
    converted = 0
    for c, line in zip(cells, out):
        got = [float(x) for x in line.split()]
        # The row counts as a direct cell when alpha or gamma is set and |beta| >= 2 sqrt(a c).
        direct = abs(c[4]) >= 2 * math.sqrt(c[0] * c[2])
        if not direct:
            if any(abs(g - x) > 1e-3 for g, x in zip(got, c)):
                fail("form changed: %s" % (c,))
            continue
        converted += 1
        g = uctbx.unit_cell(c).reciprocal_metrical_matrix()  # a*a, b*b, c*c, a*b, a*c, b*c
        want = [g[0] * 1e4, g[1] * 1e4, g[2] * 1e4, 2e4 * g[5], 2e4 * g[4], 2e4 * g[3]]
        for k in range(6):
            if abs(got[k] - want[k]) > 1e-3 * max(1.0, abs(want[k])):
                fail("reccel %s: %d %.5f vs %.5f" % (c, k, got[k], want[k]))
                break
    if converted < 100:
        fail("only %d cells converted" % converted)


def check_minv():
    rng = np.random.default_rng(7)
    mats = []
    for n in range(1, 7):
        for _ in range(30):
            m = rng.uniform(-3, 3, (n, n))
            mats.append(m)
        s = rng.uniform(-3, 3, (n, n))
        if n > 1:
            s[:, -1] = s[:, 0] * 2  # singular
        else:
            s[0, 0] = 0.0
        mats.append(s)
        mats.append(np.diag(np.concatenate([np.ones(n - 1), [1e-5]])))  # a pivot below 1E-4
    text = "".join(str(len(m)) + " " + " ".join("%.9g" % v for v in np.asarray(m, dtype=np.float32).T.ravel()) + "\n"
                   for m in mats)
    out = run(["minv"], text).split("\n")
    for m, line in zip(mats, out):
        v = [float(x) for x in line.split()]
        det = v[0]
        m32 = np.asarray(m, dtype=np.float32).astype(np.float64)
        if abs(np.linalg.det(m32)) < 1e-4 or np.min(np.abs(np.linalg.svd(m32)[1])) < 1e-4:
            if det != 0.0:
                fail("singular %dx%d gave det %g" % (len(m), len(m), det))
            continue
        if det == 0.0:
            # full pivoting may still meet a small pivot on an ill-conditioned matrix
            if np.linalg.cond(m32) < 1e3:
                fail("regular %dx%d called singular" % (len(m), len(m)))
            continue
        inv = np.array(v[1:]).reshape(len(m), len(m)).T
        ref = np.linalg.inv(m32)
        if abs(det - np.linalg.det(m32)) > 1e-3 * max(1, abs(np.linalg.det(m32))):
            fail("det %g vs %g" % (det, np.linalg.det(m32)))
        if np.max(np.abs(inv - ref)) > 1e-3 * max(1, np.max(np.abs(ref))):
            fail("inverse of %dx%d off by %g" % (len(m), len(m), np.max(np.abs(inv - ref))))


def check_ls():
    """ls and lstet against scipy least_squares on the same assignment of lines."""
    tolg = 0.06
    true = (180.3, 240.7, 55.2)
    pos = []
    for h in range(-4, 5):
        for k in range(0, 5):
            if k == 0 and h <= 0:
                continue
            q = true[0] * h * h + true[1] * k * k + true[2] * h * k
            if q < 4000:
                pos.append(q)
    rng = np.random.default_rng(11)
    q = np.unique(np.round(np.array(pos), 3))
    # keep lines apart, shift each by a small random error in 2-theta
    keep = [q[0]]
    for v in q[1:]:
        if v - keep[-1] > 8:
            keep.append(v)
    q = np.array(keep[:30])
    th = np.arcsin(WAVE / 200 * np.sqrt(q)) + np.radians(rng.uniform(-0.01, 0.01, len(q))) / 2
    q = (np.sin(th) / (WAVE / 200)) ** 2
    n = len(q)
    starts = [(180.0, 241.0, 55.0), (180.9, 240.2, 54.5), (180.3, 240.7, 0.05)]
    text = "%g %g %d %s\n" % (WAVE, tolg, n, " ".join("%.6f" % v for v in q))
    qmax = float(q[-1]) + 1
    text += "".join("%g %g %g %g\n" % (a, b, f, qmax) for a, b, f in starts)
    out = run(["ls"], text).split("\n")
    q32 = q.astype(np.float32).astype(np.float64)
    tt = np.degrees(2 * np.arcsin(WAVE / 200 * np.sqrt(q32)))
    qh = (np.sin(np.radians(tt + tolg) / 2) / (WAVE / 200)) ** 2
    ql = 2 * q32 - qh
    thobs = np.arcsin(WAVE / 200 * np.sqrt(q32))
    dth = math.radians(tolg / 2)
    for si, (a, b, f) in enumerate(starts):
        ls_line = out[2 * si].split()
        st_line = out[2 * si + 1].split()
        rect = f < 0.1
        f0 = 0.0 if rect else f
        hmax = min(8, int(math.floor(math.sqrt(qmax / a) + 0.5)))
        kmax = min(8, int(math.floor(math.sqrt(qmax / b) + 0.5)))
        rows_q, rows_t = [], []
        for h in range(0 if rect else -hmax, hmax + 1):
            for k in range(0, kmax + 1):
                if k == 0 and h <= 0:
                    continue
                Q = b * k * k + a * h * h + f0 * h * k
                if Q > qmax:
                    break
                for i in range(n):  # the first line whose window holds Q
                    if qh[i] < Q:
                        continue
                    if ql[i] <= Q:
                        rows_q.append((h, k, i))
                    break
                tc = math.asin(min(1.0, WAVE / 200 * math.sqrt(Q)))
                for i in range(n):
                    if thobs[i] + dth < tc:
                        continue
                    if thobs[i] - dth <= tc:
                        rows_t.append((h, k, i))
                    break
        # ls: linear least squares on Q for that assignment
        def res_q(p):
            A, B, F = p[0], p[1], (0.0 if rect else p[2])
            return [q32[i] - (A * h * h + B * k * k + F * h * k) for h, k, i in rows_q]
        x0 = [a, b] if rect else [a, b, f0]
        sol = scipy.optimize.least_squares(res_q, x0).x
        got = [float(x) for x in ls_line[1:4]]
        flags = [int(x) for x in ls_line[4:]]
        want_flags = [0] * n
        for _, _, i in rows_q:
            want_flags[i] = 1
        if flags != want_flags:
            fail("ls %d: assignment differs" % si)
        for kx in range(len(sol)):
            if abs(got[kx] - sol[kx]) > 2e-3 * max(1, abs(sol[kx])):
                fail("ls %d: parameter %d %.4f vs %.4f" % (si, kx, got[kx], sol[kx]))
        if rect and got[2] != 0.0:
            fail("ls %d: rectangular F %.4f" % (si, got[2]))
        # lstet: one Gauss-Newton step on theta from zero shift; the linear fit of that step
        def res_t(p):
            out_ = []
            for h, k, i in rows_t:
                Q = a * h * h + b * k * k + f0 * h * k
                tc = math.asin(WAVE / 200 * math.sqrt(Q))
                G = (WAVE / 2) ** 2 / math.sin(2 * tc)
                d = [1.0, G * h * h, G * k * k] + ([] if rect else [G * h * k])
                out_.append(thobs[i] - tc - sum(dp * pp for dp, pp in zip(d, p)))
            return out_
        np_ = 3 if rect else 4
        sol_t = scipy.optimize.least_squares(res_t, [0.0] * np_).x
        got_t = [float(x) for x in st_line[1:5]]
        if abs(got_t[3] - sol_t[0]) > 2e-6:
            fail("lstet %d: zero shift %.3e vs %.3e" % (si, got_t[3], sol_t[0]))
        for kx, base in enumerate([a, b] + ([] if rect else [f0])):
            want = base + 1e4 * sol_t[kx + 1]
            if abs(got_t[kx] - want) > 2e-2 * max(1, abs(want)) ** 0.5:
                fail("lstet %d: parameter %d %.4f vs %.4f" % (si, kx, got_t[kx], want))


def criter_ref(M, rect, I, J, centred, N=4):
    """The quality count as written: rows of the lattice at their lowest position."""
    M = {key: v for key, v in M.items()}
    s = 2 * I if centred else J
    L = 2 * I
    nobs = ncalc = 0
    P = 1.0
    def take(h, k):
        nonlocal nobs, ncalc, P
        if abs(M.get((h, k), 0.0)) < 1e-30:
            return
        ncalc += 1
        obs = False
        for m in range(1, 9):
            if abs(m * h) > J * N or m * k > I * N:
                break
            v = M.get((m * h, m * k), 0.0)
            if not obs and v > 1e-30:
                P *= v
                obs = True
            M[(m * h, m * k)] = 0.0
        if obs:
            nobs += 1
    for k in range(0, N * I + 1, I):
        h0 = (k % L) if centred else 0
        if k == 0:
            h0 = s
        for h in range(h0, J * N + 1, s):
            take(h, k)
            if not rect and h > 0:
                take(-h, k)
    sub = 2 if rect else 3
    nobs -= sub
    ncalc -= sub
    if 4 * nobs < ncalc:
        P = 100.0
    else:
        n = min(nobs, ncalc - nobs)
        if n > 0:
            P *= scipy.special.comb(ncalc, n, exact=True)
    q = 1.0 / P if P != 0 else float("inf")
    return (min(q, 9.999e9) if q <= 1e10 else 9.999e9), nobs, ncalc


def check_criter():
    rng = np.random.default_rng(3)
    cases = []
    for c in range(120):
        rect = c % 2
        M = {}
        for k in range(0, 9):
            for h in range(-8, 9):
                if rect and h < 0:
                    continue
                if k == 0 and h <= 0:
                    continue
                r = rng.random()
                if r < 0.15:
                    continue
                p = float(np.float32(rng.uniform(0.02, 0.5)))
                M[(h, k)] = p if r < 0.15 + 0.85 * (c % 5 + 1) / 6 else -p
        cases.append((rect, M))
    text = ""
    for rect, M in cases:
        vals = [M.get((h, k), 0.0) for k in range(9) for h in range(-8, 9)]
        text += "%d %s\n" % (rect, " ".join("%.9g" % v for v in vals))
    out = run(["criter"], text).split("\n")
    variants = [(1, 1, 0), (1, 2, 0), (2, 1, 0), (2, 2, 0), (1, 1, 1), (2, 2, 1)]
    for (rect, M), line in zip(cases, out):
        v = line.split()
        for j, (I, J, cen) in enumerate(variants):
            q, no, nc = float(v[3 * j]), int(v[3 * j + 1]), int(v[3 * j + 2])
            rq, rno, rnc = criter_ref(M, rect, I, J, cen)
            if (no, nc) != (rno, rnc):
                fail("criter counts %s: %d %d vs %d %d" % ((I, J, cen), no, nc, rno, rnc))
            elif abs(q - rq) > 2e-4 * max(abs(rq), 1e-3):
                fail("criter quality %s: %g vs %g" % ((I, J, cen), q, rq))


def check_finzon():
    """Two-line cases: the histogram peaks at the zone's cross term."""
    rng = np.random.default_rng(9)
    cases = []
    for _ in range(40):
        A = rng.uniform(80, 200)
        B = rng.uniform(A, 300)
        F = rng.uniform(5, A * 0.9)
        q = sorted({round(A * h * h + B * k * k + F * h * k, 2) for h in range(-3, 4) for k in range(0, 4)
                    if (k > 0 or h > 0) and A * h * h + B * k * k + F * h * k < 3000})
        q = [v for i, v in enumerate(q) if i == 0 or v - q[i - 1] > 1.0][:40]
        cases.append((A, B, F, q))
    text = "".join("3.0 0.5 %d %s %.4f %.4f\n" % (len(q), " ".join("%.4f" % v for v in q), A, B)
                   for A, B, F, q in cases)
    out = run(["finzon"], text).split("\n")
    for (A, B, F, q), line in zip(cases, out):
        w = [float(x) for x in line.split()]
        Fs = [w[k] for k in range(5) if w[5 + k] > 0]
        if not any(abs(f - F) < 1.0 for f in Fs):
            fail("finzon A %.1f B %.1f: F %.2f not among %s" % (A, B, F, Fs))


def gauss2(A, B, F):
    """Reduced form of the binary quadratic form A h^2 + B k^2 + F hk."""
    for _ in range(100):
        if B < A:
            A, B = B, A
        if abs(F) > A:
            m = round(F / (2 * A))
            B, F = A * m * m - F * m + B, F - 2 * A * m
            continue
        break
    return A, B, abs(F)


def check_zones():
    """The principal zones of the lattices (reduced, then through norm) are in the zone table."""
    lists = peak_lists()
    names = ["oP_1_exact", "oP_2_exact", "tP_1_exact", "tP_2_exact", "mP_1_exact", "mP_2_exact", "cP_2_exact",
             "oP_1_errors", "mP_1_errors", "aP_1_exact", "aP_2_exact", "hP_1_exact"]
    found_total = asked = 0
    for name in names:
        p = lists[name]
        path = problem_file(cards(name, p["tth"], card1=" " * 20 + "%10.6f" % 1.540598))
        try:
            out = run(["zones", path]).split("\n")
        finally:
            os.unlink(path)
        nz, q_equal, abc_min, ncomb = out[0].split()
        q_equal, abc_min = float(q_equal), float(abc_min)
        table = [[float(x) for x in l.split()] for l in out[1:] if l.strip()]
        g = uctbx.unit_cell(p["cell"]).reciprocal_metrical_matrix()
        G = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]]) * 1e4
        zones = [(G[0, 0], G[1, 1], 2 * G[0, 1]), (G[0, 0], G[2, 2], 2 * G[0, 2]), (G[1, 1], G[2, 2], 2 * G[1, 2])]
        text = "".join("%g %g %.6f %.6f %.6f\n" % ((q_equal, abc_min) + gauss2(*z)) for z in zones)
        normed = [[float(x) for x in l.split()] for l in run(["norm"], text).split("\n") if l.strip()]
        # only the zones with enough lines below the last observed one can be found
        qlast = (np.sin(np.radians(max(p["tth"])) / 2) / (1.540598 / 200)) ** 2
        # the table keeps NZ2 + 2 = 8 zones: on monoclinic and triclinic lists a principal zone may
        # lose its place to others; on orthogonal exact lists every one must be there
        for z, zn in zip(zones, normed):
            if 4 * max(zn[0], zn[1]) > qlast:
                continue
            asked += 1
            tol = max(2 * q_equal, 0.003 * (zn[0] + zn[1]))
            if any(abs(t[0] - zn[0]) < tol and abs(t[1] - zn[1]) < tol and abs(t[2] - zn[2]) < tol for t in table):
                found_total += 1
            elif name.endswith("_exact") and name.startswith(("oP", "tP", "cP")):
                fail("%s: zone %.2f %.2f %.2f not in the table %s" % (name, zn[0], zn[1], zn[2],
                                                                      [tuple(round(x, 1) for x in t[:3]) for t in table]))
        if int(ncomb) == 0:
            fail("%s: no combination of zones" % name)
    print("principal zones found: %d of %d" % (found_total, asked))
    if found_total < 0.8 * asked:
        fail("only %d of %d principal zones found" % (found_total, asked))


def qform(cell):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # a*a, b*b, c*c, a*b, a*c, b*c
    return [g[0] * 1e4, g[1] * 1e4, g[2] * 1e4, 2e4 * g[5], 2e4 * g[4], 2e4 * g[3]]


def cell_of(q):
    """The direct cell of a Q-form A..F (D kl, E hl, F hk)."""
    A, B, C, D, E, F = q
    rec = uctbx.unit_cell(metrical_matrix=(A / 1e4, B / 1e4, C / 1e4, F / 2e4, E / 2e4, D / 2e4))
    return rec.reciprocal()


def random_cells(rng, n):
    cells = []
    while len(cells) < n:
        kind = len(cells) % 3
        e = rng.uniform(4, 12, 3)
        if kind == 0:
            a = rng.uniform(70, 115, 3)
        elif kind == 1:
            a = [90, rng.uniform(95, 120), 90]
        else:
            a = [90, 90, 90]
        try:
            uc = uctbx.unit_cell(list(e) + list(a))
        except (RuntimeError, ValueError):
            continue
        if uc.volume() < 20:
            continue
        cells.append((kind, tuple(e) + tuple(a)))
    return cells


def check_norm3():
    """norm3 keeps the lattice (the same Niggli cell) and leaves a monoclinic one in its form."""
    rng = np.random.default_rng(17)
    cells = random_cells(rng, 300)
    # random unimodular bases of the same lattices
    text, inputs = "", []
    for kind, c in cells:
        uc = uctbx.unit_cell(c)
        if kind != 1 or len(inputs) % 2:
            # the same lattice on a skewed basis
            for _ in range(20):
                M = rng.integers(-1, 2, (3, 3))
                if round(abs(np.linalg.det(M))) == 1:
                    break
            try:
                uc = uc.change_basis(tuple(int(x) for x in M.T.ravel()))
            except (RuntimeError, ValueError):
                pass
        q = qform(uc.parameters())
        inputs.append((kind, c, q))
        text += "0.5 2.0 %s\n" % " ".join("%.6f" % v for v in q)
    out = run(["norm3"], text).split("\n")
    kept = centred = 0
    for (kind, c, q), line in zip(inputs, out):
        v = [float(x) for x in line.split()]
        if v[0] == 0.0:
            continue  # thrown out: only for lattices that do not settle or are impossible
        kept += 1
        try:
            got = cell_of(v)
        except (RuntimeError, ValueError):
            fail("norm3 %s: no cell from %s" % (c, v))
            continue
        ref = uctbx.unit_cell(c)
        if not got.niggli_cell().is_similar_to(ref.niggli_cell(), 2e-3, 0.2):
            # Two axes equal within q_equal (or a cross term equal to an axis) are taken as a
            # centred mesh and written on the conventional cell: 2, 4 (or, twice, 8) times the volume.
            ratio = got.volume() / ref.volume()
            if min(abs(ratio - 2), abs(ratio - 4), abs(ratio - 8)) > 0.01 * ratio:
                fail("norm3 %s: lattice changed to %s" % (c, got.parameters()))
            centred += 1
        nonzero = [abs(x) > 0 for x in v[3:]]
        if kind == 1 and sum(nonzero) <= 1 and abs(c[4] - 90) > 1:
            # monoclinic: E the only cross term, 0 < E <= A <= C
            if not (v[3] == 0 and v[5] == 0 and 0 < v[4] <= v[0] + 1e-3 and v[0] <= v[2] + 1e-3):
                fail("norm3 monoclinic %s: form %s" % (c, v))
        if kind == 2 and any(nonzero):
            fail("norm3 orthorhombic %s: cross terms %s" % (c, v))
    if kept < len(inputs):
        fail("norm3 threw out %d of %d lattices" % (len(inputs) - kept, len(inputs)))
    print("norm3: %d lattices, %d written on a centred cell" % (kept, centred))
    if centred > 0.1 * kept:
        fail("norm3: %d of %d lattices written on a centred cell" % (centred, kept))


def check_untcel():
    """untcel against uctbx: edges, angles, volume, and Z = round(rho V 0.6025 / M)."""
    rng = np.random.default_rng(19)
    cells = random_cells(rng, 150)
    text = ""
    rows = []
    for kind, c in cells:
        uc = uctbx.unit_cell(c)
        M = rng.uniform(50, 600)
        Z = int(rng.integers(1, 9))
        rho = Z * M / (0.6025 * uc.volume()) * rng.uniform(0.97, 1.03)
        rows.append((c, uc, M, rho))
        text += "%.5f %.6f %s\n" % (M, rho, " ".join("%.6f" % v for v in qform(c)))
    out = run(["untcel"], text).split("\n")
    for (c, uc, M, rho), line in zip(rows, out):
        v = [float(x) for x in line.split()]
        p = uc.parameters()
        for k in range(6):
            tol = 2e-4 * p[k] if k < 3 else 0.02
            if abs(v[k] - p[k]) > tol:
                fail("untcel %s: %d %.5f vs %.5f" % (c, k, v[k], p[k]))
                break
        if abs(v[6] - uc.volume()) > 5e-4 * uc.volume():
            fail("untcel %s: volume %.3f vs %.3f" % (c, v[6], uc.volume()))
        z = round(rho * uc.volume() * 0.6025 / M)
        if int(v[7]) != z:
            fail("untcel %s: Z %s vs %d" % (c, v[7], z))


CENTRING = {"cP": "P", "cI": "I", "cF": "F", "tP": "P", "tI": "I", "hP": "P", "hR": "R", "oP": "P", "oC": "C",
            "oI": "I", "mP": "P", "mC": "C", "aP": "P"}


def primitive_niggli(cell, letter):
    """The Niggli cell of the primitive lattice of a cell with a centring letter."""
    from cctbx import sgtbx
    sym = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info("Hall: %s 1" % letter))
    return sym.primitive_setting().unit_cell().niggli_cell()


def same_lattice(a, b):
    return a.is_similar_to(b, 0.01, 1.0)


def seraphy_card1(wave):
    return "9" + " " * 19 + "%10.6f" % wave


def solve(lst):
    """Runs a list through the program: the pass, the most probable solutions, the symmetry candidate."""
    path = problem_file(cards(lst["name"], lst["tth"][:40], seraphy_card1(WAVE_OF_SET)))
    try:
        out = run(["solve", path]).split("\n")
    finally:
        os.unlink(path)
    pas, runs, rows, sym = 0, 0, [], None
    for l in out:
        w = l.split()
        if not w:
            continue
        if w[0] == "PASS":
            pas = int(w[1])
            runs = int(w[2]) if len(w) > 2 else 0
        elif w[0] == "SYM":
            sym = [float(x) for x in w[1:]]
        else:
            rows.append([float(x) for x in w])
    return pas, runs, rows, sym


WAVE_OF_SET = 1.540598
LETTERS = "ABCIFP"


def sym_cell(sym):
    code, QX, QZ = int(sym[0]), sym[1], sym[2]
    if code == 3:
        a = 100 / math.sqrt(QX)
        return (a, a, a, 90, 90, 90), "P"
    if code == 4:
        return (100 / math.sqrt(QX), 100 / math.sqrt(QX), 100 / math.sqrt(QZ), 90, 90, 90), "P"
    a = 200 / math.sqrt(3 * QX)
    return (a, a, 100 / math.sqrt(QZ), 90, 90, 120), "R" if code == 5 else "P"


def check_solve():
    """End to end on the shared set: the true lattice among the most probable solutions,
    first or selected by the symmetry tests, on exact lists, lists with 2-theta errors,
    zero shifts, weak lines and an impurity line."""
    lists = peak_lists()
    stats = {}
    failures_by_kind, skipped, rerun = [], [], []
    for name, lst in sorted(lists.items()):
        if len(lst["tth"]) < 11:
            continue
        variant = name.split("_")[-1]
        true = primitive_niggli(lst["cell"], CENTRING[lst["lattice"]])
        pas, runs, rows, sym = solve(lst)
        if pas == 0:
            skipped.append(name)
            continue
        if runs == 2:
            rerun.append(name)
        found = first = False
        for i, r in enumerate(rows):
            try:
                uc = cell_of(r[0:6])
                letter = LETTERS[int(r[8]) - 1] if 1 <= int(r[8]) <= 6 else "P"
                ok = same_lattice(primitive_niggli(uc.parameters(), letter), true)
            except (RuntimeError, ValueError, ZeroDivisionError):
                ok = False
            if ok:
                found = True
                first = first or i == 0
        sym_ok = False
        if sym and sym[0] > 0.1 and sym[3] > 0.9 * min(len(lst["tth"]), 40):
            cell, letter = sym_cell(sym)
            try:
                sym_ok = same_lattice(primitive_niggli(cell, letter), true) or \
                    uctbx.unit_cell(cell).is_similar_to(uctbx.unit_cell(lst["cell"]), 0.01, 1.0)
            except (RuntimeError, ValueError):
                sym_ok = False
        s = stats.setdefault(variant, [0, 0, 0, 0])
        s[0] += 1
        s[1] += found or sym_ok
        s[2] += first or sym_ok
        s[3] += pas == 2
        if not (found or sym_ok):
            failures_by_kind.append(name)
    for v, s in sorted(stats.items()):
        print("solve %-9s: %2d lists, true lattice among the most probable %2d, first or selected %2d, report %2d"
              % (v, s[0], s[1], s[2], s[3]))
    print("not found:", " ".join(failures_by_kind))
    print("skipped (too few lines):", " ".join(skipped))
    print("run twice (no report on the first pass):", " ".join(rerun))
    total = sum(s[0] for s in stats.values())
    found = sum(s[1] for s in stats.values())
    first = sum(s[2] for s in stats.values())
    if found < MIN_FOUND * total:
        fail("solve: the true lattice found on %d of %d lists" % (found, total))
    if first < MIN_FIRST * total:
        fail("solve: the true lattice first or selected on %d of %d lists" % (first, total))


def hexagonal_lines(cell, group, n=40):
    """2-theta (Cu) of the first n distinct lines of a hexagonal cell, absences left out."""
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    ms = miller.build_set(sym, anomalous_flag=False, d_min=WAVE_OF_SET / (2 * math.sin(math.radians(45))))
    tth = sorted(set(round(2 * math.degrees(math.asin(WAVE_OF_SET / (2 * d))), 3) for d in ms.d_spacings().data()))
    out = []
    for t in tth:
        if not out or t - out[-1] >= 0.02:
            out.append(t)
    return out[:n]


def check_hexagonal():
    """Hexagonal lattices end to end: the reported high-symmetry cell is hexagonal with the
    true a and c (a centred orthohexagonal lattice that the zone search finds is described
    on the hexagonal cell itself, not on one with a doubled a)."""
    cases = [("apatite-like", (9.4240, 9.4240, 6.8790, 90, 90, 120), "P 63/m"),
             ("hP_1 of the set", (4.7589, 4.7589, 12.9910, 90, 90, 120), "P 6/m m m")]
    for name, cell, group in cases:
        lst = {"name": name, "tth": hexagonal_lines(cell, group)}
        pas, runs, rows, sym = solve(lst)
        if not sym or int(sym[0]) != 6:
            fail("hexagonal %s: no hexagonal candidate (%s)" % (name, sym))
            continue
        a = 200 / math.sqrt(3 * sym[1])
        c = 100 / math.sqrt(sym[2])
        if abs(a - cell[0]) > 2e-3 * cell[0] or abs(c - cell[2]) > 2e-3 * cell[2]:
            fail("hexagonal %s: a %.4f c %.4f, true %.4f %.4f" % (name, a, c, cell[0], cell[2]))
        print("hexagonal %-14s: a %.4f c %.4f (true %.4f %.4f), %d of %d lines" %
              (name, a, c, cell[0], cell[2], int(sym[3]), len(lst["tth"])))


MIN_FOUND, MIN_FIRST = 0.9, 0.9


def check_symtst():
    """cP, tP, hP and hR lattices on skewed bases (random unimodular matrices), normalised
    and tested: codes 3, 4, 6, 5, the system the metric subgroups allow as the highest, and
    QX, QZ those of the reference setting (QX of a cell that norm3 writes centred, or the
    edge-2a hexagonal description of a ratio-3 lattice, by a factor 2, 4 or 8)."""
    from cctbx import sgtbx
    from cctbx.sgtbx import lattice_symmetry
    rng = np.random.default_rng(23)
    lists = peak_lists()
    want = {"cP": (3, "Cubic"), "tP": (4, "Tetragonal"), "hP": (6, "Hexagonal"), "hR": (5, "Trigonal")}
    for name in ["cP_2_exact", "cP_2_errors", "tP_1_exact", "tP_2_errors", "hP_1_exact", "hP_2_errors",
                 "hR_1_exact", "hR_2_errors"]:
        lst = lists[name]
        code, system = want[lst["lattice"]]
        uc = uctbx.unit_cell(lst["cell"])
        sym = crystal.symmetry(unit_cell=uc, space_group_info=sgtbx.space_group_info(
            "Hall: %s 1" % CENTRING[lst["lattice"]]))
        prim = sym.primitive_setting().unit_cell()
        groups = lattice_symmetry.metric_subgroups(crystal.symmetry(unit_cell=prim, space_group_symbol="P 1"),
                                                   max_delta=1.0).result_groups
        systems = [g["ref_subsym"].space_group().crystal_system() for g in groups]
        if systems[0] != system:
            fail("symtst %s: the highest metric subgroup is %s" % (name, systems[0]))
        qx_ref = 1e4 * uc.reciprocal_parameters()[0] ** 2
        qz_ref = 1e4 * uc.reciprocal_parameters()[2] ** 2
        text = ""
        for t in range(12):
            while True:
                M = rng.integers(-1, 2, (3, 3))
                if round(abs(np.linalg.det(M))) == 1:
                    break
            u = prim.change_basis(tuple(int(x) for x in M.T.ravel())) if t else prim
            text += " ".join("%.5f" % v for v in qform(u.parameters())) + " 6\n"
        path = problem_file(cards(name, lst["tth"][:40], seraphy_card1(WAVE_OF_SET)))
        try:
            out = [l.split() for l in run(["symtst", path], text).split("\n") if l.strip()]
        finally:
            os.unlink(path)
        tol = 5e-3 if "errors" in name or code == 5 else 2e-3
        for w in out:
            if w[0] == "out":
                fail("symtst %s: norm3 threw the lattice out" % name)
                continue
            got, QX, QZ, n = int(w[0]), float(w[1]), float(w[2]), int(w[3])
            if got != code:
                fail("symtst %s: code %d, not %d (%s)" % (name, got, code, " ".join(w[4:])))
                continue
            if code == 3 and n < 0.9 * min(40, len(lst["tth"])) and abs(QX * 8 - qx_ref) < 0.01 * qx_ref:
                # The cubic form on a cell eight times as large: the candidate stays, but it
                # indexes too few lines to be selected.
                continue
            if not any(abs(QX * m - qx_ref) <= tol * qx_ref for m in (1, 2, 4, 8)):
                fail("symtst %s: QX %.3f against %.3f" % (name, QX, qx_ref))
            if code != 3 and abs(QZ - qz_ref) > tol * qz_ref:
                fail("symtst %s: QZ %.3f against %.3f" % (name, QZ, qz_ref))
            if n < 0.9 * min(40, len(lst["tth"])):
                fail("symtst %s: only %d lines indexed" % (name, n))
        print("symtst %s: %d bases, code %d" % (name, len(out), code))


def check_merit():
    """The figure of merit recomputed from the observed-line table of the listing,
    count * Q(i20) / (2 * N20 * sum of the smallest differences), and de Wolff's M20
    (J. Appl. Cryst. 1 (1968) 108: Q20 / (2 * mean |dQ| * N20), N20 the distinct
    calculated lines up to Q20) beside it, on primitive lattices of the set."""
    lists = peak_lists()
    for name in ["oP_1_errors", "oP_2_errors", "mP_1_errors", "mP_2_errors", "aP_1_errors", "aP_2_errors",
                 "tP_1_errors", "oP_1_exact", "mP_1_exact"]:
        lst = lists[name]
        form = qform(lst["cell"])
        path = problem_file(cards(name, lst["tth"][:40], seraphy_card1(WAVE_OF_SET)))
        try:
            out = run(["merit", path], " ".join("%.6f" % v for v in form) + "\n").split("\n")
        finally:
            os.unlink(path)
        count, merit, n20, t0, w200 = [float(x) for x in out[0].split()]
        lat = [float(x) for x in out[1].split()]
        qobs = [float(x) for x in out[2].split()]
        theta = [float(x) for x in out[3].split()]
        blocks, cur = [], None
        for l in out[4:]:
            if "*OBSERVED**" in l:
                cur = []
                blocks.append(cur)
            elif cur is not None and len(l.split()) >= 6 and "NOT" not in l:
                h, k, m = (int(x) for x in l.split()[3:6])
                cur.append(h * h * lat[0] + k * k * lat[1] + m * m * lat[2] + k * m * lat[3] + h * m * lat[4]
                           + h * k * lat[5])
        n_ind, i20, s = 0, 0, 0.001
        for i, cands in enumerate(blocks[:len(qobs)], start=1):
            qo = (math.sin(theta[i - 1] - t0) / w200) ** 2
            if cands:
                if i <= 20:
                    s += min(abs(qo - q) for q in cands)
                n_ind += 1
                i20 = i
                if n_ind == 20:
                    break
        mine = n_ind * qobs[i20 - 1] / (2 * n20 * s)
        if n_ind != int(count) or abs(mine - merit) > 0.01 * merit:
            fail("merit %s: %.2f printed, %.2f recomputed (%d lines, %d)" % (name, merit, mine, count, n_ind))
        # de Wolff's M20 of the refined form on the zero-corrected lines.
        form = lat
        qobs = [(math.sin(t - t0) / w200) ** 2 for t in theta]
        q20 = qobs[19]
        hmax = [int(math.sqrt(q20 / max(form[j], 1e-3)) * 2) + 2 for j in range(3)]
        calc = set()
        for h in range(-hmax[0], hmax[0] + 1):
            for k in range(-hmax[1], hmax[1] + 1):
                for m in range(0, hmax[2] + 1):
                    q = h * h * form[0] + k * k * form[1] + m * m * form[2] + k * m * form[3] + h * m * form[4] \
                        + h * k * form[5]
                    if 1.0 <= q <= q20 * 1.1:
                        calc.add(round(q, 1))
        calc = sorted(calc)
        eps = np.mean([min(abs(qo - q) for q in calc) for qo in qobs[:20]])
        n20_dw = len([q for q in calc if q <= q20])
        m20 = q20 / (2 * eps * n20_dw)
        print("merit %-12s printed %8.1f recomputed %8.1f  de Wolff M20 %8.1f  (N20 %d and %d)"
              % (name, merit, mine, m20, n20, n20_dw))
        # The same figure but for N20, which counts every index triple (equivalent ones of a
        # tetragonal lattice too) where de Wolff counts distinct lines; exact lists are left
        # out (their differences are rounding).
        if "errors" in name and abs(merit * n20 / n20_dw - m20) > 0.1 * m20:
            fail("merit %s: %.1f (for %d lines %.1f) against M20 %.1f" % (name, merit, n20_dw, merit * n20 / n20_dw, m20))


CHECKS = {"reader": check_reader, "reccel": check_reccel, "minv": check_minv, "ls": check_ls,
          "criter": check_criter, "finzon": check_finzon, "zones": check_zones, "norm3": check_norm3,
          "untcel": check_untcel, "solve": check_solve, "symtst": check_symtst, "merit": check_merit,
          "hexagonal": check_hexagonal}
CHECKS[MODE]()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
