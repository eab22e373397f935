"""Checks of the dichotomy core against cctbx, spglib, numpy and scipy.

    bextral_oracle.py <dump program> pasaje|reduimai|affpar|merit
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.optimize
import spglib
from cctbx import crystal, miller, sgtbx, uctbx

DUMP = sys.argv[1]
MODE = sys.argv[2]
# The console run over the peak lists may be split into parallel tests: with
# K/N, the lists whose place in the set is K modulo N.
SHARD, SHARDS = (int(x) for x in sys.argv[3].split("/")) if len(sys.argv) > 3 else (0, 1)
if not 0 <= SHARD < SHARDS or (SHARDS > 1 and MODE != "run"):
    sys.exit("shard %d/%d: only the run is split, into shards 0 to N-1" % (SHARD, SHARDS))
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


def gram_ok(p):
    a, b, c, al, be, ga = p
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 0


def check_pasaje():
    rng = np.random.default_rng(20)
    cells = []
    for _ in range(2000):
        e = rng.uniform(3, 15, 3)
        # angles on a grid offset by 0.3 degree: no cell on the boundary
        ang = np.round(rng.uniform(40, 140, 3) / 5) * 5 + 0.3
        cells.append(list(e) + list(ang))
    text = "".join("%.6f %.6f %.6f %.4f %.4f %.4f\n" % tuple(c) for c in cells)
    out = run(["pasaje"], text).split("\n")
    refused = 0
    for c, line in zip(cells, out):
        f = line.split()
        ierr = int(f[0])
        ok = gram_ok(c)
        try:
            uc = uctbx.unit_cell(c)
        except (RuntimeError, ValueError):
            uc = None
            ok = False
        if ierr == 1:
            refused += 1
            if ok:
                fail("pasaje refused a cell that exists: %s" % c)
            continue
        if not ok:
            fail("pasaje accepted an impossible cell: %s" % c)
            continue
        want = uc.reciprocal_parameters()
        got = [float(x) for x in f[1:7]]
        for k in range(3):
            # single precision on cells as oblique as 40 and 140 degrees
            if abs(got[k] - want[k]) > 3e-5 * want[k]:
                fail("reciprocal edge %d of %s: %s, cctbx %s" % (k, c, got[k], want[k]))
        for k in range(3, 6):
            if abs(got[k] - want[k]) > 2e-3:
                fail("reciprocal angle %d of %s: %s, cctbx %s" % (k, c, got[k], want[k]))
    if refused == 0 or refused == len(cells):
        fail("the sample does not cover both outcomes (%d refused)" % refused)
    print("pasaje: %d cells, %d refused" % (len(cells), refused))


def check_reduimai():
    rng = np.random.default_rng(21)
    cells = []
    while len(cells) < 3000:
        e = rng.uniform(3, 15, 3)
        if len(cells) % 2 == 0:
            c = [e[0], e[1], e[2], 90.0, rng.uniform(91, 130), 90.0]
        else:
            c = list(e) + list(rng.uniform(60, 120, 3))
        if gram_ok(c):
            v = uctbx.unit_cell(c).volume()
            if v > 0.2 * c[0] * c[1] * c[2]:
                cells.append(c)
    text = "".join("%.6f %.6f %.6f %.5f %.5f %.5f\n" % tuple(c) for c in cells)
    out = run(["reduimai"], text).split("\n")
    for c, line in zip(cells, out):
        got = [float(x) for x in line.split()]
        uc = uctbx.unit_cell(c)
        nig = uc.niggli_cell()
        want = sorted(nig.parameters()[:3])
        edges = sorted(got[:3])
        for k in range(3):
            if abs(edges[k] - want[k]) > 1e-4 * want[k]:
                fail("reduced edges of %s: %s, Niggli %s" % (c, edges, want))
                break
        if abs(got[6] - uc.volume()) > 2e-4 * uc.volume():
            fail("reduced volume of %s: %s, cctbx %s" % (c, got[6], uc.volume()))
        try:
            red = uctbx.unit_cell(got[:6])
        except RuntimeError:
            fail("reduced cell of %s is no cell: %s" % (c, got))
            continue
        if not red.niggli_cell().is_similar_to(nig, 1e-4, 0.02):
            fail("reduced cell of %s is another lattice: %s" % (c, got))
        # spglib's reduction, a second opinion on the lengths
        lat = np.array(uc.orthogonalization_matrix()).reshape(3, 3).T
        sp = spglib.niggli_reduce(lat)
        lens = sorted(np.linalg.norm(sp, axis=1))
        if any(abs(edges[k] - lens[k]) > 1e-4 * lens[k] for k in range(3)):
            fail("reduced edges of %s: %s, spglib %s" % (c, edges, lens))
    print("reduimai: %d cells" % len(cells))


SYSTEMS = {
    1: ("P m -3 m", (5.4309, 5.4309, 5.4309, 90, 90, 90)),
    2: ("P 4/m m m", (4.5937, 4.5937, 2.9587, 90, 90, 90)),
    3: ("P 6/m m m", (4.7589, 4.7589, 12.991, 90, 90, 120)),
    4: ("P m m m", (5.2, 6.1, 7.3, 90, 90, 90)),
    5: ("P 1 2/m 1", (6.0, 7.1, 8.2, 90, 104.5, 90)),
    6: ("P -1", (5.1, 6.2, 7.3, 85, 97, 102)),
}


def make_job(system, seed, shift, nfirst, ntot, izr, wave=1.540598):
    """Lines of a known cell (cctbx d-spacings), with 2-theta noise and a zero shift."""
    sg, cell = SYSTEMS[system]
    rng = np.random.default_rng(seed)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=wave / 2 / math.sin(math.radians(60)))
    tth = sorted(2 * math.degrees(math.asin(wave / (2 * d))) for d in ms.d_spacings().data())
    lines = []
    for t in tth:
        if not lines or t - lines[-1] > 0.06:
            lines.append(t)
    lines = lines[:ntot]
    obs = [t + shift + rng.normal(0, 0.008) for t in lines]
    text = "oracle job\n%d 2 1 1 1 1 1 0\n25 25 25 0 2500 90 125\n%.6f 0 0 0\n0.03 3 0 0 %d\n" % (nfirst, wave, izr)
    text += "".join("%.5f\n" % t for t in obs)
    return cell, text


def parse_dump(out):
    res = {"lines": []}
    part = None
    ucp, ind = [], []
    for line in out.split("\n"):
        if line == "UCP":
            part = ucp
            continue
        if line == "IND":
            part = ind
            continue
        if part is not None:
            part.append(line)
            continue
        f = line.split()
        if not f:
            continue
        if f[0] == "FOMM":
            res["fomm"] = float(f[1])
        elif f[0] == "WAVE":
            res["wave"] = float(f[1])
        elif f[0] == "EPS2TH":
            res["eps2th"] = float(f[1])
        elif f[0] == "LIMITS":
            res["limits"] = [int(x) for x in f[1:]]
        elif f[0] == "COUNTS":
            res["counts"] = [int(x) for x in f[1:]]
        elif f[0] == "LINE":
            n = int(f[5])
            hkl = [tuple(int(x) for x in f[6 + 3 * k:9 + 3 * k]) for k in range(n)]
            res["lines"].append((float(f[2]), float(f[3]), float(f[4]), hkl))
    res["ucp"] = ucp
    res["ind"] = ind
    return res


def last_report(ind):
    """The direct cell and the zero shift of the last report block of the listing."""
    import re
    idx = [i for i, l in enumerate(ind) if "DIRECT PARAMETERS" in l][-1]
    text = ind[idx] + " " + (ind[idx + 1] if "AND THEIR" in ind[idx] else "")
    vals = {k: float(v) for k, v in re.findall(r"(A|B|C|BETA|ALP|BET|GAM)=\s*([-0-9.]+)", text)}
    zl = [l for l in ind[idx:] if "REFINED ZERO-POINT SHIFT :" in l]
    zero = float(zl[0].split(":")[1].split()[0]) if zl else 0.0
    return vals, zero


def ucp_fields(line):
    """The cell and the zero shift of a .ucp solution line, by its columns."""
    cell = [float(line[8 * k:8 * k + 8]) for k in range(6)]
    return cell, float(line[76:84])


def recip_form(system, p):
    """Reciprocal parameters of the fit -> (a*, b*, c*, alpha*, beta*, gamma*)."""
    if system == 1:
        return p[0], p[0], p[0], 90, 90, 90
    if system == 2:
        return p[0], p[0], p[1], 90, 90, 90
    if system == 3:
        return p[0], p[0], p[1], 90, 90, 60
    if system == 4:
        return p[0], p[1], p[2], 90, 90, 90
    if system == 5:
        return p[0], p[1], p[2], 90, p[3], 90
    return tuple(p[:6])


def qcalc(system, p, hkl):
    h, k, l = hkl
    if system == 1:
        return p[0] ** 2 * (h * h + k * k + l * l)
    if system == 2:
        return p[0] ** 2 * (h * h + k * k) + p[1] ** 2 * l * l
    if system == 3:
        return p[0] ** 2 * (h * h + k * k + h * k) + p[1] ** 2 * l * l
    if system == 4:
        return (p[0] * h) ** 2 + (p[1] * k) ** 2 + (p[2] * l) ** 2
    if system == 5:
        return (p[0] * h) ** 2 + (p[1] * k) ** 2 + (p[2] * l) ** 2 + 2 * p[0] * p[2] * h * l * math.cos(math.radians(p[3]))
    a, b, c, al, be, ga = p[:6]
    return ((a * h) ** 2 + (b * k) ** 2 + (c * l) ** 2 + 2 * b * c * k * l * math.cos(math.radians(al))
            + 2 * a * c * h * l * math.cos(math.radians(be)) + 2 * a * b * h * k * math.cos(math.radians(ga)))


def direct_of(system, p):
    r = recip_form(system, p)
    uc = uctbx.unit_cell(r).reciprocal()
    a, b, c, al, be, ga = uc.parameters()
    return {1: [a], 2: [a, c], 3: [a, c], 4: [a, b, c], 5: [a, b, c, be], 6: [a, b, c, al, be, ga]}[system]


def check_affpar():
    npar = {1: 1, 2: 2, 3: 2, 4: 3, 5: 4, 6: 6}
    runs = 0
    for system in range(1, 7):
        for seed, (shift, izr) in enumerate([(0.0, 0), (0.025, 1)]):
            cell, text = make_job(system, 100 * system + seed, shift, 20, 25, izr)
            start = [x * (1 + 2e-4) if k < 3 else x + (0.02 if x != 90 and x != 120 else 0) for k, x in enumerate(cell)]
            with tempfile.NamedTemporaryFile("w", suffix=".bxr", delete=False) as f:
                f.write(text)
                path = f.name
            try:
                res = parse_dump(run(["affpar", path, str(system)] + ["%.6f" % x for x in start]))
            finally:
                os.unlink(path)
            runs += 1
            if res["fomm"] <= 0:
                fail("system %d seed %d: the true cell was rejected" % (system, seed))
                continue
            wave = res["wave"]
            hw = wave / 2
            obs = [(t, q, dq, h[0]) for (t, q, dq, h) in res["lines"] if len(h) == 1]
            m = npar[system]
            r0 = uctbx.unit_cell(cell).reciprocal().parameters()
            p0 = {1: [r0[0]], 2: [r0[0], r0[2]], 3: [r0[0], r0[2]], 4: list(r0[:3]),
                  5: [r0[0], r0[1], r0[2], r0[4]], 6: list(r0)}[system]

            def resid(x, z=None):
                zz = x[m] if z is None else z
                out = []
                for t, _, dq, hkl in obs:
                    th = (math.radians(t) + 2 * zz) / 2
                    qo = (math.sin(th) / hw) ** 2
                    out.append((qo - qcalc(system, x, hkl)) / dq)
                return np.array(out)

            if izr:
                sol = scipy.optimize.least_squares(lambda x: resid(x), p0 + [0.0], method="lm", xtol=1e-15, ftol=1e-15)
                z = sol.x[m]
                sol = scipy.optimize.least_squares(lambda x: resid(x, z), sol.x[:m], method="lm", xtol=1e-15, ftol=1e-15)
            else:
                z = 0.0
                sol = scipy.optimize.least_squares(lambda x: resid(x, 0.0), p0, method="lm", xtol=1e-15, ftol=1e-15)
            d = direct_of(system, sol.x)
            # The refined cell of the last report block (the second stage).
            u, zero2t = last_report(res["ind"])
            keys = {1: ["A"], 2: ["A", "C"], 3: ["A", "C"], 4: ["A", "B", "C"], 5: ["A", "B", "C", "BETA"],
                    6: ["A", "B", "C", "ALP", "BET", "GAM"]}[system]
            got = [u[k] for k in keys]
            for k, (g, w) in enumerate(zip(got, d)):
                tol = 1.2e-4 if k < 3 else 1.2e-3
                if abs(g - w) > tol:
                    fail("system %d seed %d parameter %d: %s, scipy %s" % (system, seed, k, g, w))
            if abs(zero2t - 2 * math.degrees(z)) > 1.5e-4:
                fail("system %d seed %d zero shift: %s, scipy %s" % (system, seed, zero2t, 2 * math.degrees(z)))
            # Standard deviations propagated as the program does, at the scipy solution.
            jr = []
            for k in range(m):
                e = np.zeros(m)
                e[k] = 1e-7 * max(abs(sol.x[k]), 1)
                jr.append((resid(sol.x + e, z) - resid(sol.x - e, z)) / (2 * e[k]))
            jr = -np.array(jr).T
            s = float(np.sum(resid(sol.x, z) ** 2))
            dof = len(obs) - m
            cov = np.linalg.inv(jr.T @ jr) * s / dof
            jd = []
            for k in range(m):
                e = np.zeros(m)
                e[k] = 1e-6 * max(abs(sol.x[k]), 1)
                jd.append((np.array(direct_of(system, sol.x + e)) - np.array(direct_of(system, sol.x - e))) / (2 * e[k]))
            jd = np.array(jd).T
            sig = np.sqrt(np.diag(jd @ cov @ jd.T))
            sd = [l for l in res["ind"] if "STANDARD DEVIATIONS :" in l]
            if system == 6:
                idx = [i for i, l in enumerate(res["ind"]) if "DIRECT PARAMETERS AND THEIR" in l][-1]
                sd = [res["ind"][idx + 2]]
            vals = [float(x) for x in sd[-1].split(":")[-1].split()] if system != 6 else [float(x) for x in sd[-1].split()]
            for k, (g, w) in enumerate(zip(vals, sig)):
                if abs(g - w) > 0.05 * w + (6e-5 if k < 3 else 6e-4):
                    fail("system %d seed %d sigma %d: %s, propagated %s" % (system, seed, k, g, w))
    print("affpar: %d refinements" % runs)


def check_merit():
    runs = 0
    for system in range(1, 7):
        cell, text = make_job(system, 300 + system, 0.0, 20, 20, 0)
        with tempfile.NamedTemporaryFile("w", suffix=".bxr", delete=False) as f:
            f.write(text)
            path = f.name
        try:
            res = parse_dump(run(["affpar", path, str(system)] + ["%.6f" % x for x in cell]))
        finally:
            os.unlink(path)
        runs += 1
        if res["fomm"] <= 0:
            fail("merit system %d: the true cell was rejected" % system)
            continue
        u = ucp_fields(res["ucp"][3])[0]
        uc = uctbx.unit_cell(u)
        hw = res["wave"] / 2
        nl, nfirst, ntot = res["counts"]
        hmax, kmax, lmax = res["limits"][:3]
        lines = res["lines"]
        # The line that defines N and the count of the enumerated triples below it.
        L = max(i for i in range(2, nl + 1) if lines[i - 1][3])
        qlim = lines[L - 1][1] + lines[L - 1][2]
        trip = []
        for h in range(1 if system == 1 else 0, hmax + 1):
            for k in range(-kmax if (system == 6 and h > 0) else 0, (h if system <= 3 else kmax) + 1):
                l0 = -lmax if ((system == 5 and h > 0) or (system == 6 and (h or k))) else 0
                for l in range(l0, (k if system == 1 else lmax) + 1):
                    if (h, k, l) != (0, 0, 0):
                        trip.append((h, k, l))
        qs = [uc.d_star_sq((h, k, l)) for (h, k, l) in trip]
        ncalc = sum(1 for q in qs if q <= qlim)
        distinct = len(set(round(q, 7) for q in qs if q <= qlim))
        sq = s2 = 0.0
        nind = 0
        for t, q, dq, hkl in lines:
            if not hkl:
                continue
            best = None
            for h in hkl:
                qc = uc.d_star_sq(h)
                t2 = 2 * math.degrees(math.asin(hw * math.sqrt(qc)))
                dcal = hw / math.sin(math.radians(t2) / 2)
                qo = (math.sin(math.radians(t) / 2) / hw) ** 2
                dqv = abs(qo - 1 / dcal ** 2)
                if best is None or dqv < best[0]:
                    best = (dqv, abs(t - t2))
            sq += best[0]
            s2 += best[1]
            nind += 1
        m_n = lines[L - 1][1] / (2 * ncalc * sq / nind)
        f_n = nind / ((s2 / nind) * ncalc)
        ind = res["ind"]
        ml = [l for l in ind if "1.- M(" in l][-1]
        fl = [l for l in ind if "2.- F(" in l][-1]
        got_m = float(ml.split("=")[1].split()[0])
        got_f = float(fl.split("=")[1].split("(")[0])
        if abs(got_m - m_n) > 0.01 * m_n:
            fail("merit system %d: M(N) %s, recomputed %s" % (system, got_m, m_n))
        if abs(got_f - f_n) > 0.01 * f_n:
            fail("merit system %d: F(N) %s, recomputed %s" % (system, got_f, f_n))
        lc = [l for l in ind if ".- LINES CALCULATED" in l][-1]
        if int(lc.split("=")[1]) != ncalc:
            fail("merit system %d: %s triples counted, recomputed %d" % (system, lc.split("=")[1], ncalc))
        # de Wolff's count of distinct lines can only raise M.
        if lines[L - 1][1] / (2 * distinct * sq / nind) < m_n * 0.999:
            fail("merit system %d: the textbook M is below the one of the triple count" % system)
    print("merit: %d solutions" % runs)


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))
from peak_lists import load_peak_lists  # noqa: E402  (the shared set's one reader)


def check_set():
    """The true cell of every list of the shared set is refined and accepted."""
    lists = load_peak_lists()
    system_of = {"c": 1, "t": 2, "h": 3, "o": 4, "m": 5, "a": 6}
    done = 0
    for L in lists:
        v = L["VARIANT"]
        n = min(20, len(L["lines"]))
        err = {"exact": "0.01 5", "errors": "0.04 5", "zero": "0.1 3 0 0 1", "weak": "0.01 5",
               "impurity": "0.01 3 -2 0 0"}[v]
        text = "%s\n%d 2 1 1 1 1 1 0\n25 25 25 0 2500 90 125\n%.6f 0 0 0\n%s\n" % (L["name"], n, L["WAVE"], err)
        text += "".join("%.4f\n" % t for t in L["lines"])
        system = system_of[L["LATTICE"][0]]
        with tempfile.NamedTemporaryFile("w", suffix=".bxr", delete=False) as f:
            f.write(text)
            p = f.name
        try:
            res = parse_dump(run(["affpar", p, str(system)] + ["%.6f" % x for x in L["CELL"]]))
        finally:
            os.unlink(p)
        done += 1
        if res["fomm"] <= 0:
            fail("%s: the true cell was rejected" % L["name"])
            continue
        u, zero2t = last_report(res["ind"])
        if v == "zero" and abs(zero2t + L["ZERO"]) > 0.01:
            fail("%s: zero shift %s refined, %s in the lines" % (L["name"], zero2t, L["ZERO"]))
        for k, key in enumerate(["A", "B", "C"]):
            if key in u and abs(u[key] - L["CELL"][k]) > 0.01:
                fail("%s: %s = %s, true %s" % (L["name"], key, u[key], L["CELL"][k]))
    print("set: %d lists refined" % done)


def check_run():
    """The console run on the set's lists against cctbx: the true lattice is
    found (Niggli cells similar), no solution of the true volume has a higher
    symmetry than the true metric allows, the zero shift is recovered."""
    lists = load_peak_lists()
    # Lists whose outcome is not the true lattice, and why: hP_1 (c = 13 A
    # with many 00l lines) gives more than 30 solutions of M(20) above 10, which
    # ends the run; in hR_1 with 2-theta errors a tetragonal cell of M(20) 22
    # comes first and lowers the volume ceiling below the hexagonal cell.
    expected_other = {"hP_1_exact": "stop", "hP_1_zero": "stop", "hR_1_errors": "missed", "hR_1_zero": "missed"}
    rank = {"Cubic   ": 6, "Hexag.  ": 5, "Tetrag. ": 4, "Orthorh.": 3, "Monocl. ": 2, "Tricl.  ": 1}
    from cctbx.sgtbx import lattice_symmetry
    runs = 0
    work = tempfile.mkdtemp()
    for place, L in enumerate(lists):
        if place % SHARDS != SHARD:
            continue
        if L["LATTICE"] == "aP" or L["VARIANT"] not in ("exact", "errors", "zero"):
            continue
        n = min(20, len(L["lines"]))
        if n < 8:
            continue
        err = {"exact": "0.02 10", "errors": "0.04 10", "zero": "0.1 10 0 1 1"}[L["VARIANT"]]
        text = "%s\n%d 2 1 1 1 1 1 0\n25 25 25 0 1500 90 125\n%.6f 0 0 0\n%s\n" % (L["name"], n, L["WAVE"], err)
        text += "".join("%.4f\n" % t for t in L["lines"])
        bxr = os.path.join(work, L["name"] + ".bxr")
        open(bxr, "w").write(text)
        r = subprocess.run([DUMP, bxr], capture_output=True, text=True, check=False)
        runs += 1
        other = expected_other.get(L["name"])
        if other == "stop":
            # A stop of the search, not an error: status 2, the 30 solutions found kept.
            if r.returncode != 2 or "IS GREATER THAN 30" not in r.stdout:
                fail("%s: expected the stop after 30 solutions" % L["name"])
            elif len([l for l in open(bxr[:-4] + ".ucp").read().split("\n")[6:] if l.strip()]) != 30:
                fail("%s: the stop after 30 solutions did not keep them in the .ucp" % L["name"])
            continue
        if r.returncode != 0:
            fail("%s: the run ended with status %d" % (L["name"], r.returncode))
            continue
        ucp = open(bxr[:-4] + ".ucp").read().split("\n")[6:]
        sols = [l for l in ucp if l.strip()]
        # The lattice as its conventional cell taken as P, and as its primitive cell.
        true_uc = uctbx.unit_cell(L["CELL"])
        true_nig = true_uc.niggli_cell()
        cs = crystal.symmetry(unit_cell=L["CELL"], space_group_symbol=L["GROUP"])
        prim_nig = cs.primitive_setting().unit_cell().niggli_cell()
        true_rank = {"c": 6, "h": 5, "t": 4, "o": 3, "m": 2}[L["LATTICE"][0]]
        metric = lattice_symmetry.group(true_nig, max_delta=0.5).order_z()
        found = False
        best_zero = 1e9
        for l in sols:
            if len(l) != 122:
                fail("%s: a solution line of %d characters" % (L["name"], len(l)))
            cell = [float(l[8 * k:8 * k + 8]) for k in range(6)]
            system = l[52:60]
            try:
                uc = uctbx.unit_cell(cell)
            except Exception:
                fail("%s: a solution that is no cell: %s" % (L["name"], l))
                continue
            nig = uc.niggli_cell()
            if nig.is_similar_to(true_nig, 0.02, 0.5) or nig.is_similar_to(prim_nig, 0.02, 0.5):
                found = True
                if rank[system] > true_rank and metric < 48:
                    fail("%s: %s solution of the true lattice, whose metric allows less" % (L["name"], system))
                best_zero = min(best_zero, abs(float(l[76:84]) + L["ZERO"]))
        if found and L["VARIANT"] == "zero" and best_zero > 0.005:
            fail("%s: no solution of the true lattice corrects the zero shift %s (off by %.4f)"
                 % (L["name"], L["ZERO"], best_zero))
        if found == (other == "missed"):
            fail("%s: the true lattice %s among the %d solutions" % (L["name"], "is" if found else "is not", len(sols)))
    if runs < 5:
        fail("only %d lists were run" % runs)
    print("run: %d lists" % runs)


def check_tricell():
    """The direct cell of a triclinic candidate against cctbx: the form of a
    random cell's reciprocal metric back to the cell; forms that are not
    positive give no cell."""
    rng = np.random.default_rng(45)
    forms, cells = [], []
    while len(forms) < 2000:
        e = rng.uniform(3, 15, 3)
        ang = rng.uniform(60, 120, 3)
        try:
            uc = uctbx.unit_cell(list(e) + list(ang))
        except (RuntimeError, ValueError):
            continue
        g = uc.reciprocal_metrical_matrix()  # a*2, b*2, c*2, a*.b*, a*.c*, b*.c*
        forms.append((g[0], g[1], g[2], 2 * g[3], 2 * g[5], 2 * g[4]))
        cells.append(uc.parameters())
    bad = [(0.01, 0.01, 0.01, 0.03, 0.0, 0.0), (0.02, 0.03, 0.04, 0.0, 0.0, 0.06), (0.01, 0.01, 0.01, 0.02, 0.02, -0.02)]
    text = "".join("%.9e %.9e %.9e %.9e %.9e %.9e\n" % f for f in forms + bad)
    out = run(["tricell"], text).split("\n")
    for f, want, line in zip(forms, cells, out):
        if line == "none":
            fail("no cell for the form %s of %s" % (f, want))
            continue
        got = [float(x) for x in line.split()]
        # cctbx's own reciprocal of the form's reciprocal cell
        back = uctbx.unit_cell(metrical_matrix=(f[0], f[1], f[2], f[3] / 2, f[5] / 2, f[4] / 2)).reciprocal().parameters()
        for k in range(3):
            if abs(got[k] - back[k]) > 5e-5 * back[k]:
                fail("edge %d of %s: %s, cctbx %s" % (k, want, got[k], back[k]))
        for k in range(3, 6):
            if abs(got[k] - back[k]) > 5e-3:
                fail("angle %d of %s: %s, cctbx %s" % (k, want, got[k], back[k]))
    for f, line in zip(bad, out[len(forms):]):
        if line != "none":
            fail("a cell for the form %s, which is not positive: %s" % (f, line))
    print("tricell: %d forms" % len(forms))


def check_triclinic():
    """The triclinic search alone on the set's aP lists (cells to 400 A**3):
    the true lattice found (Niggli cells similar) and first among the
    triclinic solutions; exact lines, 2-theta errors, a zero shift, an
    impurity line tolerated by nimp -2."""
    runs = 0
    work = tempfile.mkdtemp()
    for L in load_peak_lists():
        if L["LATTICE"] != "aP" or L["VARIANT"] == "weak":
            continue
        if uctbx.unit_cell(L["CELL"]).volume() > 400:
            continue
        n = 20
        err = {"exact": "0.01 5", "errors": "0.03 5", "zero": "0.03 5 0 0 1", "impurity": "0.02 5 -2 0 0"}[L["VARIANT"]]
        text = "%s\n%d 2 0 0 0 0 0 1\n25 25 25 0 400 90 125\n%.6f 0 0 0\n%s\n" % (L["name"], n, L["WAVE"], err)
        text += "".join("%.4f\n" % t for t in L["lines"])
        bxr = os.path.join(work, L["name"] + ".bxr")
        open(bxr, "w").write(text)
        r = subprocess.run([DUMP, bxr], capture_output=True, text=True, check=False)
        runs += 1
        if r.returncode != 0:
            fail("%s: the run ended with status %d" % (L["name"], r.returncode))
            continue
        ind = open(bxr[:-4] + ".ind").read()
        if "SEARCH OF TRICLINIC SOLUTION(S)" not in ind or "VOLUME DOMAIN BEING SCANNED" not in ind:
            fail("%s: no triclinic stage in the listing" % L["name"])
        ucp = open(bxr[:-4] + ".ucp").read().split("\n")[6:]
        sols = [l for l in ucp if l.strip()]
        true_nig = uctbx.unit_cell(L["CELL"]).niggli_cell()
        best, best_true = -1.0, -1.0
        for l in sols:
            if len(l) != 122:
                fail("%s: a solution line of %d characters" % (L["name"], len(l)))
            cell = [float(l[8 * k:8 * k + 8]) for k in range(6)]
            m = float(l.split()[9])
            best = max(best, m)
            if uctbx.unit_cell(cell).niggli_cell().is_similar_to(true_nig, 0.02, 0.5):
                best_true = max(best_true, m)
        if best_true < 0:
            fail("%s: the true cell is not among the %d solutions" % (L["name"], len(sols)))
        elif best_true < best:
            fail("%s: the true cell has M %.1f, another solution %.1f" % (L["name"], best_true, best))
    if runs == 0:
        fail("no aP list in the set")
    print("triclinic: %d lists" % runs)


def check_laue():
    """The space groups of the control files are centric groups of the crystal
    system found (cctbx reads the symbols as written)."""
    systems = {"Cubic": "cubic", "Tetrag.": "tetragonal", "Hexag.": "hexagonal",
               "Orthorh.": "orthorhombic", "Monocl.": "monoclinic", "Tricl.": "triclinic"}
    rows = [l.split("|") for l in run(["laue"]).splitlines() if l]
    if len(rows) != 6:
        fail("%d Laue symbols, 6 expected" % len(rows))
    for word, symbol in rows:
        info = sgtbx.space_group_info(symbol)
        g = info.group()
        if not g.is_centric():
            fail("%s: %s is not centric" % (word, symbol))
        if g.crystal_system().lower() != systems[word]:
            fail("%s: %s is %s" % (word, symbol, g.crystal_system()))
        if g.order_p() != g.build_derived_laue_group().order_p() or g.conventional_centring_type_symbol() != "P":
            fail("%s: %s is no primitive Laue group" % (word, symbol))
    print("laue: %d symbols" % len(rows))


def check_kept():
    """Solutions kept as found: a run of a small cubic cell (cctbx lines, Cu) whose
    triclinic stage is long; once the window shows the triclinic title, every solution of
    the higher systems is in the listing .ind and in the run's own temporary of the .ucp
    (the .ucp itself is replaced only when the run ends whole); the run is then killed:
    the listing still holds them, and no .ucp of the killed run is in place."""
    sym = crystal.symmetry(unit_cell=(2.87, 2.87, 2.87, 90, 90, 90), space_group_symbol="P m -3 m")
    wave = 1.540598
    ms = miller.build_set(sym, anomalous_flag=False, d_min=wave / (2 * math.sin(math.radians(70))))
    tth = sorted(set(round(2 * math.degrees(math.asin(wave / (2 * d))), 4) for d in ms.d_spacings().data()))
    work = tempfile.mkdtemp()
    bxr = os.path.join(work, "kept.bxr")
    text = "kept\n%d 2 1 1 1 1 1 1\n25 25 25 0 1500 90 125\n%.6f 0 0 0\n0.02 10\n" % (len(tth), wave)
    open(bxr, "w").write(text + "".join("%.4f\n" % t for t in tth))
    p = subprocess.Popen([DUMP, bxr], stdout=subprocess.PIPE, text=True, cwd=work)
    shown = 0
    reached = False
    for line in p.stdout:
        if "=====>  CELL VOLUME" in line:
            shown += 1
        if "SEARCH OF TRICLINIC SOLUTION(S)" in line:
            reached = True
            break
    def solutions():
        ucp = open(bxr[:-4] + ".ucp.tmp%d" % p.pid).read().split("\n")
        return [l for l in ucp[6:] if len(l) == 122], open(bxr[:-4] + ".ind").read()
    if not reached:
        fail("kept: the run ended before its triclinic stage (status %s)" % p.wait())
        return
    sols, ind = solutions()
    running = p.poll() is None
    p.kill()
    p.wait()
    if shown == 0 or len(sols) == 0:
        fail("kept: %d solutions shown, %d in the .ucp before the triclinic stage" % (shown, len(sols)))
    if ind.count("=====") == 0 and "CELL VOLUME" not in ind and "M(" not in ind:
        fail("kept: the .ind holds no solution report")
    after, ind2 = solutions()
    if after != sols or ind2 != ind:
        fail("kept: the files changed when the run was killed")
    if os.path.exists(bxr[:-4] + ".ucp"):
        fail("kept: the killed run's .ucp is in place")
    print("kept: %d solutions in the .ucp as the triclinic stage began (run still going: %s)" % (len(sols), running))


{"laue": check_laue, "tricell": check_tricell, "triclinic": check_triclinic, "run": check_run, "set": check_set, "pasaje": check_pasaje, "reduimai": check_reduimai, "affpar": check_affpar, "merit": check_merit, "kept": check_kept}[MODE]()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
