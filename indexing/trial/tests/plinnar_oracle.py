"""Checks of the trial-and-error core against cctbx and numpy.

    plinnar_oracle.py <dump program> choice|density|amb|count|solve|lstsq|cell|merit
"""
import itertools
import math
import os
import subprocess
import sys

import numpy as np
from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.array_family import flex

DUMP = sys.argv[1]
MODE = sys.argv[2]
failures = []
WAVE = 1.5405981


def fail(msg):
    failures.append(msg)
    if len(failures) <= 20:
        print("FAIL:", msg)


def run(args, text=""):
    r = subprocess.run([DUMP] + args, input=text, capture_output=True, text=True, check=False)
    if r.returncode != 0:
        raise SystemExit("dump program failed: %s %s" % (r.returncode, r.stderr))
    return r.stdout


def f32(x):
    return float(np.float32(x))


# ---------------------------------------------------------------------------
# Forms and cells.

def form_of_cell(cell, wave=WAVE):
    """Quadratic-form coefficients (A, B, C, hl, hk, kl) of a cell, through cctbx."""
    uc = uctbx.unit_cell(cell)
    g = uc.reciprocal_metrical_matrix()  # a*², b*², c*², a*b*, a*c*, b*c*
    s = wave * wave / 4
    return [s * g[0], s * g[1], s * g[2], 2 * s * g[4], 2 * s * g[3], 2 * s * g[5]]


def cell_of_form(f, wave=WAVE):
    """The direct cell of a form, through cctbx."""
    s = 4 / (wave * wave)
    A, B, C, hl, hk, kl = f
    rec = uctbx.unit_cell(metrical_matrix=(s * A, s * B, s * C, s * hk / 2, s * hl / 2, s * kl / 2))
    return rec.reciprocal()


def sin2_lines(f, qmax, wave=WAVE):
    """(sin²θ, h, k, l) of every line of the form up to qmax: cctbx P1 set, d*² λ²/4."""
    uc = cell_of_form(f, wave)
    cs = crystal.symmetry(unit_cell=uc, space_group_symbol="P 1")
    dmin = wave / (2 * math.sqrt(qmax)) * 0.999
    ms = miller.build_set(cs, anomalous_flag=False, d_min=dmin)
    d2 = ms.d_star_sq().data()
    out = []
    for hkl, v in zip(ms.indices(), d2):
        q = v * wave * wave / 4
        if q <= qmax:
            out.append((q,) + tuple(hkl))
    return out


def random_cell(rng, system):
    a, b, c = rng.uniform(3.5, 11, 3)
    if system == "cubic":
        return (a, a, a, 90, 90, 90)
    if system in ("tetragonal",):
        return (a, a, c, 90, 90, 90)
    if system == "hexagonal":
        return (a, a, c, 90, 90, 120)
    if system == "orthorhombic":
        return (a, b, c, 90, 90, 90)
    if system == "monoclinic":
        return (a, b, c, 90, rng.uniform(100, 125), 90)
    while True:
        ang = rng.uniform(70, 115, 3)
        try:
            uc = uctbx.unit_cell((a, b, c) + tuple(ang))
            if uc.volume() > 0.5 * a * b * c:
                return (a, b, c) + tuple(ang)
        except (RuntimeError, ValueError):
            pass


# ---------------------------------------------------------------------------

def check_choice():
    rng = np.random.default_rng(1)
    cases = []
    for _ in range(200):
        choice = int(rng.integers(0, 6))
        wave = f32(rng.uniform(0.7, 2.5))
        if choice == 0:
            v = rng.uniform(0.001, 0.9)
        elif choice == 1:
            v = rng.uniform(0.001, 1.0)
        elif choice == 2:
            v = rng.uniform(2, 80)
        elif choice == 3:
            v = rng.uniform(4, 160)
        elif choice == 4:
            v = rng.uniform(0.8, 20)
        else:
            v = rng.uniform(0.001, 1.0)
        cases.append((choice, wave, f32(v)))
    cases.append((3, f32(WAVE), 90.0))
    out = run(["choice"], "".join("%d %.9g %.9g\n" % c for c in cases)).split()
    for (choice, wave, v), got in zip(cases, out):
        got = float(got)
        if choice == 0:
            want = v
        elif choice == 2:
            want = np.sin(np.radians(v)) ** 2
        elif choice == 3:
            want = np.sin(np.radians(v / 2)) ** 2
        elif choice == 4:
            want = wave * wave / 4 / (v * v)
        else:
            want = v * wave * wave / 4
        if abs(got - want) > 2e-6 * max(abs(want), 1e-3):
            fail("CHOICE %d, WAVE %s, %s: %s, numpy %s" % (choice, wave, v, got, want))
    if abs(float(out[-1]) - 0.5) > 1e-6:
        fail("2-theta 90 does not give 0.5")
    print("choice: %d conversions" % len(cases))


def check_density():
    rng = np.random.default_rng(2)
    cases = []
    for _ in range(60):
        dens = rng.uniform(1.0, 6.0)
        cases.append((dens, rng.uniform(0.05, 0.5), rng.uniform(40, 800), rng.uniform(200, 4000), rng.uniform(0.7, 2.3)))
    cases.append((2.0, 0.1, 0.0, 1000, 1.5406))   # no molar weight: no windows
    cases.append((2.0, 0.1, 0.05, 1000, 1.5406))  # the windows stop at 100
    text = "".join("%.6f %.6f %.6f %.4f %.7f\n" % c for c in cases)
    out = run(["density"], text).split("\n")
    for c, line in zip(cases, out):
        dens, edens, molw, vol, wave = (f32("%.6f" % c[0]), f32("%.6f" % c[1]), f32("%.6f" % c[2]),
                                        f32("%.4f" % c[3]), f32("%.7f" % c[4]))
        f = line.split()
        n_z = int(f[0])
        if molw <= 0:
            if n_z != 0:
                fail("MOLW 0 gave %d windows" % n_z)
            continue
        z = 1
        while z < 100 and z * molw / (0.6023 * (dens + edens)) <= vol:
            z += 1
        if n_z != z:
            fail("n_z %d for %s, numpy %d" % (n_z, c, z))
            continue
        for k in range(1, n_z + 1):
            # V = Z M / (0.6023 rho); determinant (WAVE/2)^6 / V^2
            for rho, got in ((dens - edens, float(f[2 * k - 1])), (dens + edens, float(f[2 * k]))):
                v = k * molw / (0.6023 * rho)
                want = (wave / 2) ** 6 / v ** 2
                if abs(got - want) > 2e-5 * want:
                    fail("window Z=%d of %s: %s, numpy %s" % (k, c, got, want))
    print("density: %d cases" % len(cases))


def check_amb():
    got = [tuple(int(x) for x in l.split()) for l in run(["amb"]).strip().split("\n")]
    want = [p for p in itertools.product((1, 3, 5), range(1, 9), range(1, 9), range(1, 13), range(1, 13))
            if len(set(p)) == 5]
    if len(want) != 9072:
        fail("itertools count %d" % len(want))
    if got != want:
        fail("assignments: %d from the program, %d by itertools; first difference at %s" %
             (len(got), len(want), next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), None)))
    print("amb: %d assignments" % len(got))


# ---------------------------------------------------------------------------
# Counters.

D1, SSQTL, D2 = 0.0002, 0.05, 0.0004


def observed_for(lines, rng, n, tol_of, impurities):
    """n ascending observed lines: calculated lines moved by +-0.3 tolerance
    (indexed) and impurity lines at least 3 tolerances from every calculated
    line (unindexed). Returns the lines and which were meant to be indexed."""
    qs = sorted(set(round(q[0], 9) for q in lines))
    picks = []
    for q in qs:
        if len(picks) >= n:
            break
        t = tol_of(q)
        if abs(q - SSQTL) < 3 * D2:
            continue  # no line near the switch of the tolerances
        if rng.random() < 0.75:
            picks.append((q + rng.choice((-0.3, 0.3)) * t, True))
    allq = np.array(qs)
    tries = 0
    while sum(1 for p in picks if not p[1]) < impurities and tries < 1000:
        tries += 1
        x = rng.uniform(0.005, max(qs[min(len(qs) - 1, 40)], 0.02))
        if np.min(np.abs(allq - x)) > 3 * tol_of(x) + 3 * D2 and abs(x - SSQTL) > 3 * D2:
            picks.append((x, False))
    picks.sort()
    picks = picks[:n]
    # no two observed lines closer than the tolerances
    keep = []
    for p in picks:
        if keep and p[0] - keep[-1][0] < 3 * D2:
            continue
        keep.append(p)
    return keep


def check_count():
    rng = np.random.default_rng(3)
    cases = []
    for system, kinds in (("cubic", ["tetal1", "count"]), ("tetragonal", ["tetal2", "count"]),
                          ("hexagonal", ["tetal4", "count"]), ("orthorhombic", ["ortal", "maeg", "count"]),
                          ("monoclinic", ["maeg", "count"]), ("triclinic", ["count"])):
        for _ in range(12):
            cell = random_cell(rng, system)
            f = form_of_cell(cell)
            if system == "orthorhombic" or system in ("cubic", "tetragonal", "hexagonal"):
                f[3:] = [0, 0, 0]
            if system == "monoclinic":
                f[4] = f[5] = 0
            lines = sin2_lines(f, 0.36)
            tol_of = lambda q: D1 if q < SSQTL else D2
            obs = observed_for(lines, rng, 20, tol_of, 3)
            if len(obs) < 8:
                continue
            for kind in kinds:
                cases.append((kind, system, f, lines, obs))
    text = ""
    for kind, system, f, lines, obs in cases:
        n = len(obs)
        g = list(f)
        if kind in ("tetal2", "tetal4"):
            g = [f[0], f[2], 0, 0, 0, 0]  # the h,k part and the l coefficient
        text += "%s %d %d %.6f %.6f %.6f %s\n%s\n" % (kind, n, 0, D1, SSQTL, D2, " ".join("%.9g" % x for x in g),
                                                        " ".join("%.9g" % o[0] for o in obs))
    out = run(["count"], text).strip().split("\n")
    by_kind = {}
    for (kind, system, f, lines, obs), res in zip(cases, out):
        got = int(res.split()[0])
        lim_units = int(res.split()[1])
        fa = [f32(x) for x in f]
        ids = [(q[1], q[2], q[3]) for q in lines]
        if kind == "count":
            # the calculated lines of cctbx in the routine's box, compared in reals (<=)
            qlim = f32(obs[-1][0]) + f32(D1) + f32(D2)
            box = []
            for c in fa[:3]:
                x = 1
                while x * x <= qlim / c:
                    x += 1
                box.append(x)
            calc = [q[0] for q in lines if q[0] <= qlim and abs(q[1]) <= box[0] and abs(q[2]) <= box[1]
                    and abs(q[3]) <= box[2]]
            want = sum(1 for o, _ in obs if any(abs(o - q) <= (D2 if q >= SSQTL else D1) for q in calc))
        else:
            # the indices of cctbx with the routine's integer units and its own rule
            lim = lim_units
            id1, id2, split = int(D1 * 1e5 + 0.5), int(D2 * 1e5 + 0.5), int(SSQTL * 1e5 + 0.5)
            isq = [int(np.float32(o) * np.float32(100000) + np.float32(0.5)) for o, _ in obs]
            if kind == "maeg":
                iA, iB, iC, iD = (int(np.float32(100000) * np.float32(x)) for x in (fa[0], fa[1], fa[2], fa[3]))
                # every line of the form within the limit, also those that the
                # h l term brings below it from beyond the rectangular box
                qs = [h * h * iA + k * k * iB + l * l * iC + h * l * iD for h, k, l in ids]
                # cctbx gives one of each Friedel pair; the counter sees both signs of h at l != 0
                qs += [h * h * iA + k * k * iB + l * l * iC - h * l * iD for h, k, l in ids]
                strict = True
            else:
                un = lambda x: int(np.float32(x) * np.float32(100000) + np.float32(0.5))
                a, b, c = un(fa[0]), un(fa[1]), un(fa[2])
                if kind == "tetal1":
                    qs = [(h * h + k * k + l * l) * a for h, k, l in ids]
                elif kind == "tetal2":
                    qs = [(h * h + k * k) * a + l * l * c for h, k, l in ids]
                elif kind == "tetal4":
                    qs = [(h * h + h * k + k * k) * a + l * l * c for h, k, l in ids]
                else:
                    qs = [h * h * a + k * k * b + l * l * c for h, k, l in ids]
                strict = False
            qs = [q for q in qs if 0 < q <= lim]
            want = 0
            for v in isq[:20]:
                for q in qs:
                    t = id1 if q < split else id2
                    if (abs(v - q) < t) if strict else (abs(v - q) <= t):
                        want += 1
                        break
        by_kind[kind] = by_kind.get(kind, 0) + 1
        if got != want:
            fail("%s %s form %s: %d indexed, cctbx lines give %d" % (kind, system, f, got, want))
    # count's first stage: with IQ required, a trial that cannot reach it is cut short
    print("count: %s" % ", ".join("%s %d" % kv for kv in sorted(by_kind.items())))


# ---------------------------------------------------------------------------
# Solvers.

def check_solve():
    rng = np.random.default_rng(4)
    cases = []
    for n in range(1, 7):
        for _ in range(40):
            cases.append(("random", rng.uniform(-1, 1, (n, n)), rng.uniform(-1, 1, n)))
        for _ in range(10):
            u, _, vt = np.linalg.svd(rng.uniform(-1, 1, (n, n)))
            s = np.logspace(0, -4, n)
            cases.append(("ill", u @ np.diag(s) @ vt, rng.uniform(-1, 1, n)))
        if n >= 2:
            m = rng.uniform(-1, 1, (n, n))
            m[n - 1, :] = 0
            cases.append(("singular", m, rng.uniform(-1, 1, n)))
            m = rng.uniform(-1, 1, (n, n))
            m[:, 0] = 0
            cases.append(("singular", m, rng.uniform(-1, 1, n)))
            m = np.round(rng.uniform(-4, 4, (n, n)))
            m[1, :] = m[0, :]
            cases.append(("singular", m, rng.uniform(-1, 1, n)))
        cases.append(("singular", np.zeros((n, n)), np.ones(n)))
    text = ""
    for kind, m, b in cases:
        m = m.astype(np.float32)
        b = b.astype(np.float32)
        text += "pw84 %d %s %s\n" % (len(b), " ".join("%.9g" % x for x in m.flatten()), " ".join("%.9g" % x for x in b))
    out = run(["solve"], text).strip().split("\n")
    counts = {}
    for (kind, m, b), line in zip(cases, out):
        f = line.split()
        ok = int(f[0])
        n = len(b)
        counts[kind] = counts.get(kind, 0) + 1
        m32 = m.astype(np.float32).astype(np.float64)
        b32 = b.astype(np.float32).astype(np.float64)
        if kind == "singular":
            if ok != 0:
                fail("singular %dx%d matrix solved" % (n, n))
            continue
        if ok != 1:
            fail("%s %dx%d refused" % (kind, n, n))
            continue
        x = np.array([float(v) for v in f[1:1 + n]])
        inv = np.array([float(v) for v in f[1 + n:]]).reshape(n, n)
        cond = np.linalg.cond(m32)
        tol = 2e-6 * cond * n
        want = np.linalg.solve(m32, b32)
        if np.max(np.abs(x - want)) > tol * max(1, np.max(np.abs(want))):
            fail("%s %dx%d: x %s, numpy %s (cond %.3g)" % (kind, n, n, x, want, cond))
        wi = np.linalg.inv(m32)
        if np.max(np.abs(inv - wi)) > tol * max(1, np.max(np.abs(wi))):
            fail("%s %dx%d: inverse off by %.3g (cond %.3g)" % (kind, n, n, np.max(np.abs(inv - wi)), cond))
    # The trial solvers on the same index sets as the search.
    text = ""
    sets = []
    for _ in range(300):
        t = [list(rng.integers(0, 4, 3)) for _ in range(3)]
        Q = list(rng.uniform(0.005, 0.3, 3))
        sets.append(("ort", t, Q))
        text += "ort %s %s\n" % (" ".join(str(v) for r in t for v in r), " ".join("%.9g" % q for q in Q))
        t = [list(rng.integers(-3, 4, 3)) for _ in range(4)]
        Q = list(rng.uniform(0.005, 0.3, 4))
        sets.append(("moc", t, Q))
        text += "moc %s %s\n" % (" ".join(str(v) for r in t for v in r), " ".join("%.9g" % q for q in Q))
    out = run(["solve"], text).strip().split("\n")
    solved = 0
    for (kind, t, Q), line in zip(sets, out):
        f = line.split()
        t = np.array(t, dtype=float)
        if kind == "ort":
            M = t ** 2
        else:
            M = np.column_stack([t[:, 0] ** 2, t[:, 1] ** 2, t[:, 2] ** 2, t[:, 0] * t[:, 2]])
        det = round(np.linalg.det(M))
        ok = int(f[0])
        if det == 0:
            if ok != 0:
                fail("%s with a singular index set accepted: %s" % (kind, t.tolist()))
            continue
        want = np.linalg.solve(M, np.array([f32(q) for q in Q]))
        if kind == "moc":
            # moc's order: hl first (must not be negative), then A, B, C.
            want = np.array([want[0], want[1], want[2], want[3]])
            if want[3] < -1e-6 * np.max(np.abs(want)):
                if ok:
                    fail("moc accepted a negative hl term")
                continue
            if abs(want[3]) < 1e-5 * np.max(np.abs(want)):
                continue  # the sign of a vanishing hl term is the rounding's
            if not ok:
                fail("moc refused a solvable set %s" % t.tolist())
                continue
        got = np.array([float(v) for v in f[1:1 + len(want)]])
        cond = np.linalg.cond(M)
        if np.max(np.abs(got - want)) > 1e-6 * cond * max(1, np.max(np.abs(want))):
            fail("%s %s: %s, numpy %s" % (kind, t.tolist(), got, want))
        solved += 1
    print("solve: %s; trial solvers %d" % (counts, solved))


# ---------------------------------------------------------------------------
# Least squares and cells.

STAGE_SYSTEM = {1: "cubic", 2: "tetragonal", 3: "orthorhombic", 4: "hexagonal", 5: "monoclinic", 6: "triclinic"}


def regressors(stage, h, k, l):
    if stage == 1:
        return [h * h + k * k + l * l]
    if stage == 2:
        return [h * h + k * k, l * l]
    if stage == 4:
        return [h * h + h * k + k * k, l * l]
    x = [h * h, k * k, l * l]
    if stage >= 5:
        x.append(h * l)
    if stage == 6:
        x += [h * k, k * l]
    return x


def params_of_form(stage, f):
    A, B, C, hl, hk, kl = f
    return {1: [A], 2: [A, C], 4: [A, C], 3: [A, B, C], 5: [A, B, C, hl], 6: [A, B, C, hl, hk, kl]}[stage]


def form_of_params(stage, p):
    if stage == 1:
        return [p[0], p[0], p[0], 0, 0, 0]
    if stage == 2:
        return [p[0], p[0], p[1], 0, 0, 0]
    if stage == 4:
        return [p[0], p[0], p[1], 0, p[0], 0]
    if stage == 3:
        return [p[0], p[1], p[2], 0, 0, 0]
    if stage == 5:
        return [p[0], p[1], p[2], p[3], 0, 0]
    return list(p)


def refinement_cases(rng, count):
    cases = []
    for stage in (1, 2, 3, 4, 5, 6):
        for _ in range(count):
            cell = random_cell(rng, STAGE_SYSTEM[stage])
            f = form_of_cell(cell)
            lines = sin2_lines(f, 0.25)
            rng.shuffle(lines)
            if stage == 5:
                lines = [q for q in lines if q[1] * q[3] != 0 or q[3] == 0]
            entries = []
            seen = set()
            for q, h, k, l in lines:
                # one of each pair as the evaluation lists them
                key = tuple(regressors(stage, h, k, l))
                if key in seen:
                    continue
                seen.add(key)
                entries.append((h, k, l, q + rng.normal(0, 5e-5)))
                if len(entries) >= 25:
                    break
            cases.append((stage, cell, f, entries))
    return cases


def run_refinements(cases):
    text = ""
    for stage, cell, f, entries in cases:
        text += "%d %d %.7f\n" % (stage, len(entries), WAVE)
        text += "".join("%d %d %d %.9g\n" % e for e in entries)
    out = run(["lstsq"], text).strip().split("\n")
    return [(out[2 * i].split(), out[2 * i + 1].split()) for i in range(len(cases))]


def check_lstsq():
    rng = np.random.default_rng(5)
    cases = refinement_cases(rng, 15)
    for (stage, cell, f, entries), (ls, _) in zip(cases, run_refinements(cases)):
        X = np.array([regressors(stage, h, k, l) for h, k, l, _ in entries], dtype=float)
        y = np.array([f32(v) for *_, v in entries])
        want = np.linalg.lstsq(X, y, rcond=None)[0]
        n_eq, ok = int(ls[0]), int(ls[1])
        got = np.array([float(v) for v in ls[2:2 + len(want)]])
        if n_eq != len(entries) or ok != 1:
            fail("stage %d: n_eq %d ok %d" % (stage, n_eq, ok))
            continue
        if np.max(np.abs(got - want)) > 2e-6 * np.linalg.cond(X.T @ X) ** 0.5 * np.max(np.abs(want)) + 1e-7:
            fail("stage %d: %s, lstsq %s" % (stage, got, want))
    print("lstsq: %d refinements" % len(cases))


def cell_params(stage, uc):
    p = uc.parameters()
    return {1: [p[0]], 2: [p[0], p[2]], 4: [p[0], p[2]], 3: list(p[:3]), 5: [p[0], p[1], p[2], p[4]],
            6: list(p)}[stage]


def check_cell():
    rng = np.random.default_rng(6)
    cases = refinement_cases(rng, 12)
    checked = 0
    for (stage, cell, f, entries), (ls, cl) in zip(cases, run_refinements(cases)):
        np_ = {1: 1, 2: 2, 4: 2, 3: 3, 5: 4, 6: 6}[stage]
        sol = [float(v) for v in ls[2:2 + np_]]
        okc = int(cl[0])
        got_cell = [float(v) for v in cl[1:7]]
        sig = [float(v) for v in cl[7:13]]
        vol = float(cl[13])
        if okc != 1:
            fail("stage %d: cell refused" % stage)
            continue
        uc = cell_of_form(form_of_params(stage, sol))
        want = uc.parameters()
        for k in range(6):
            tol = 2e-5 * want[k] if k < 3 else 2e-3
            if abs(got_cell[k] - want[k]) > tol:
                fail("stage %d: cell %s, uctbx %s" % (stage, got_cell, want))
                break
        if abs(vol - uc.volume()) > 1e-4 * uc.volume():
            fail("stage %d: volume %s, uctbx %s" % (stage, vol, uc.volume()))
        # the residual sum of the refined form against numpy
        X = np.array([regressors(stage, h, k, l) for h, k, l, _ in entries], dtype=float)
        y = np.array([f32(v) for *_, v in entries])
        r = y - X @ np.array(sol)
        if abs(float(cl[14]) - r @ r) > 1e-3 * (r @ r) + 1e-12:
            fail("stage %d: residual sum %s, numpy %s" % (stage, cl[14], r @ r))
        # deviations by numeric propagation: s² (XᵀX)⁻¹ through finite differences
        X = np.array([regressors(stage, h, k, l) for h, k, l, _ in entries], dtype=float)
        y = np.array([f32(v) for *_, v in entries])
        p = np.linalg.lstsq(X, y, rcond=None)[0]
        res = y - X @ p
        s2 = res @ res / (len(y) - np_)
        cov = s2 * np.linalg.inv(X.T @ X)
        base = np.array(cell_params(stage, cell_of_form(form_of_params(stage, p))))
        Jn = np.zeros((len(base), np_))
        for j in range(np_):
            dp = np.array(p, dtype=float)
            step = 1e-6 * abs(p[j]) + 1e-9
            dp[j] += step
            up = np.array(cell_params(stage, cell_of_form(form_of_params(stage, dp))))
            dp[j] -= 2 * step
            dn = np.array(cell_params(stage, cell_of_form(form_of_params(stage, dp))))
            Jn[:, j] = (up - dn) / (2 * step)
        sig_num = np.sqrt(np.maximum(np.diag(Jn @ cov @ Jn.T), 0))
        # the program's deviations in the order of the refined quantities
        names = {1: [0], 2: [0, 2], 4: [0, 2], 3: [0, 1, 2], 5: [0, 1, 2, 4], 6: [0, 1, 2, 3, 4, 5]}[stage]
        for q, w in zip(names, sig_num):
            g = sig[q]
            if abs(g - w) > 0.03 * w + 1e-6:
                fail("stage %d: sigma of %s %s, numeric %s" % (stage, "abc" [q] if q < 3 else "angle %d" % q, g, w))
        checked += 1
    print("cell: %d cells with their deviations" % checked)


# ---------------------------------------------------------------------------
# Figures of merit on the shared set.

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))
from peak_lists import load_peak_lists  # noqa: E402  (the shared set's one reader)


def tth(q):
    return 114.59156 * math.atan(math.sqrt(q) / math.sqrt(1 - q))


def check_merit():
    # The published example.
    out = run(["merit"], "fom 0.1 0.00005 37 20 0.03\n").split()
    if int(out[0]) != 27 or abs(float(out[1]) - 18.518) > 0.001:
        fail("M20/F20 of the example: %s" % out)
    stage_of = {"c": 1, "t": 2, "o": 3, "h": 4, "m": 5, "a": 6}
    rows = []
    for L in load_peak_lists():
        if L["VARIANT"] not in ("exact", "errors", "weak"):
            continue
        stage = stage_of[L["LATTICE"][0]]
        wave = L["WAVE"]
        f = form_of_cell(L["CELL"], wave)
        obs = sorted(math.sin(math.radians(t / 2)) ** 2 for t in L["lines"])
        if stage in (2, 4):
            f = [f[0], f[2], 0, 0, 0, 0]  # the h,k part and the l coefficient
        rows.append((L, stage, f, obs))
    text = ""
    for L, stage, f, obs in rows:
        text += "case %d %.7f %.6f %.6f %.6f %s %d %s\n" % (stage, L["WAVE"], 0.0003, 0.05, 0.0006,
                                                          " ".join("%.9g" % x for x in f), len(obs),
                                                          " ".join("%.9g" % q for q in obs))
    out = run(["merit"], text).strip().split("\n")
    compared = lower = seen30 = 0
    for i, (L, stage, f, obs) in enumerate(rows):
        head = [int(x) for x in out[4 * i].split()]
        ranges = [out[4 * i + 1 + r].split() for r in range(3)]
        n20, n30, nall, merit = head[:4]
        wave = L["WAVE"]
        n = len(obs)
        q20 = obs[19] if n >= 20 else 0
        q30 = obs[29] if n >= 30 else 0
        # calculated lines of the P lattice of the system: cctbx, distinct values
        full = form_of_cell(L["CELL"], wave)
        lines = sin2_lines(full, obs[-1] + 0.0012, wave)
        tol = lambda q: 0.0006 if q > 0.05 else 0.0003
        values = sorted(set(round(q[0], 10) for q in lines))
        # the matching of the listing: each observed line with its nearest calculated line
        d_q, d_t = {20: [], 30: [], "all": []}, {20: [], 30: [], "all": []}
        ambiguous = False
        for o in obs:
            near = sorted(values, key=lambda v: abs(v - o))[:2]
            if abs(near[0] - o) > tol(o):
                continue
            if len(near) > 1 and abs(near[1] - o) <= tol(o):
                ambiguous = True
            for key, lim in ((20, q20), (30, q30), ("all", obs[-1])):
                if o <= lim:
                    d_q[key].append(abs(o - near[0]))
                    d_t[key].append(abs(tth(o) - tth(near[0])))
        if ambiguous:
            continue
        # de Wolff: N = distinct calculated values up to Q_N
        for key, lim, n_prog, rng_out, K in ((20, q20, n20, ranges[0], 20), (30, q30, n30, ranges[1], 30),
                                             ("all", obs[-1], nall, ranges[2], n)):
            if lim == 0 or not d_q[key]:
                continue
            n_dw = sum(1 for v in values if v <= lim + 1e-9)
            eps = sum(d_q[key]) / len(d_q[key])
            mean_t = sum(d_t[key]) / len(d_t[key])
            if n_prog < n_dw:
                fail("%s range %s: %d possible lines counted, de Wolff's %d" % (L["name"], key, n_prog, n_dw))
            if eps == 0 or mean_t == 0:
                continue
            m_prog, f_prog = int(rng_out[1]), float(rng_out[2])
            m_part = int(lim / (2 * eps * n_prog) + 0.5)
            f_part = K / (mean_t * n_prog) + 0.5
            m_dw = lim / (2 * eps * n_dw)
            # single precision: each |dQ| carries about one unit in the last place of Q,
            # each |d2theta| one of 2theta, which matters for near-exact lists
            rel_m = 0.002 + 2.5e-7 * lim / eps
            rel_f = 0.005 + 1.5e-5 / mean_t
            if abs(m_prog - m_part) > max(1, rel_m * m_part):
                fail("%s M(%s) %d, recomputed with its count %d" % (L["name"], key, m_prog, m_part))
            if abs(f_prog - f_part) > rel_f * f_part + 0.01:
                fail("%s F(%s) %s, recomputed with its count %s" % (L["name"], key, f_prog, f_part))
            if m_prog > m_dw * (1 + rel_m) + 1:
                fail("%s M(%s) %d above de Wolff's %.2f" % (L["name"], key, m_prog, m_dw))
            if n_prog > n_dw:
                lower += 1
            compared += 1
            seen30 += key == 30
    if compared < 20:
        fail("only %d ranges compared" % compared)
    if not seen30:
        fail("no list with a range of 30 lines")
    print("merit: %d ranges of %d lists (%d of 30 lines); %d with more possible lines than de Wolff's count" %
          (compared, len(rows), seen30, lower))


{"choice": check_choice, "density": check_density, "amb": check_amb, "count": check_count, "solve": check_solve,
 "lstsq": check_lstsq, "cell": check_cell, "merit": check_merit}[MODE]()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("ok")
