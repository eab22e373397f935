#!/usr/bin/python3
"""Checks Lumbrix's powder phase refinement against cctbx and numpy.

    lumbrix_refpw_oracle.py DUMP MODE

DUMP is the lumbrix_peaks_dump program. Each case is a cctbx random
structure written as a control file and a .POW file (tools/make_lumbrix_jobs.py:
groups of lines within 0.03 degrees 2-theta at 1.54 A), taken through the
powder input, the Wilson plot and the normalisation. MODE:
  model  carbon structures, expanded to P1, as the point-atom model of a
         peak-model cycle: the structure factors the refinement reads against
         cctbx's (constant scattering factors Z, no temperature factor); the
         group sums, the repartitioned E of the overlapped reflections and CC
         recomputed with numpy; the shares eps m sum f^2 E^2 / DOBS^2 of every
         group whose members are all overlapped against the shares
         m |F|^2 / sum m |F|^2 of cctbx's structure factors of the structure
  solve  several phase sets per structure: the best set's strong phases
         against cctbx's after the best allowed origin shift (and the other
         hand in acentric groups), and the overlapped E of E.TMP nearer
         cctbx's shares than the equal shares of the normalisation; prints
         the table
Exits non-zero and prints the first failures when anything disagrees.
"""
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import miller, sgtbx
from cctbx.array_family import flex
from cctbx.development import random_structure
from cctbx.eltbx import tiny_pse, xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_lumbrix_jobs as jobs  # noqa: E402

DUMP, MODE = sys.argv[1], sys.argv[2]
failures = []

# space group, elements of the asymmetric unit, seed, phase sets tried
CASES = [
    ("P 21 21 21", ["C"] * 5 + ["O"], 201, 8),
    ("P 41", ["C"] * 5 + ["O"], 202, 8),
    ("P 1 21/c 1", ["C"] * 6 + ["O"], 203, 8),
    ("P -1", ["C"] * 7 + ["O"], 204, 8),
]
D_MIN = 1.0


def fail(msg):
    failures.append(msg)


def dump(commands, cwd=None):
    out = subprocess.run([DUMP], input="\n".join(commands) + "\n", capture_output=True, text=True, cwd=cwd)
    if out.returncode != 0:
        raise RuntimeError("dump failed: " + out.stdout[-2000:] + out.stderr[-2000:])
    return out.stdout.splitlines()


def structure(sg, elements, seed):
    random.seed(seed)
    flex.set_random_seed(seed)
    return random_structure.xray_structure(space_group_info=sgtbx.space_group_info(sg), elements=elements,
                                           volume_per_atom=18, min_distance=1.5, general_positions_only=True,
                                           use_u_iso=True, random_u_iso=False, u_iso=0.025)


def prepare(tmp, case, xs=None):
    """The case's files and its normalisation; the records of ESORT.TMP (h, k,
    l, E, eps, m, n, g, Fabs, s2, fj2), the class counts and the .POW lines.
    The seeds are global: a caller running cases on threads makes their
    structures beforehand, on one thread, and passes them as xs."""
    sg, elements, seed, _ = case
    if xs is None:
        xs = structure(sg, elements, seed)
    d = os.path.join(tmp, "refpw%d" % seed)
    os.makedirs(d)
    with open(os.path.join(d, "W.CDR"), "w") as f:
        f.write(jobs.cdr_text("refpw oracle", xs))
    recs = jobs.pow_records(xs, D_MIN)
    jobs.write_pow(os.path.join(d, "W.POW"), recs)
    ncell = xs.expand_to_p1().scatterers().size()
    head = ["cdr W.CDR", "set ELIM 1.15", "set NCELL %d" % ncell, "xecpow W",
            "scapow %r" % min(r[6] for r in recs)]
    out = dump(head + ["epow"], cwd=d)
    ep = [l.split() for l in out if l.startswith("epow")]
    if not ep:
        raise RuntimeError("%s: %s" % (sg, out[-3:]))
    counts = tuple(int(v) for v in ep[0][1:5])
    srec = [l.split() for l in out if l.startswith("s ")]
    sorted_recs = [(int(r[1]), int(r[2]), int(r[3]), float(r[4]), float(r[5]), int(r[6]), int(r[7]), int(r[8]),
                    float(r[9]), float(r[10]), float(r[11])) for r in srec]
    return xs, d, head + ["epow"], counts, sorted_recs, recs


def true_shares(xs, pow_recs):
    """cctbx's share m |F|^2 / sum m |F|^2 of each reflection in its group, by
    its indices as the normalisation writes them (l >= 0)."""
    ms = miller.build_set(xs, anomalous_flag=False, d_min=D_MIN)
    fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    f2 = {tuple(h): abs(v) ** 2 for h, v in zip(fc.indices(), fc.data())}
    group_sum = {}
    for h, fg, m, n, grp, tt, dd in pow_recs:
        group_sum[grp] = group_sum.get(grp, 0.0) + m * f2[tuple(h)]
    out = {}
    for h, fg, m, n, grp, tt, dd in pow_recs:
        key = tuple(-v for v in h) if h[2] < 0 else tuple(h)
        out[key] = m * f2[tuple(h)] / group_sum[grp] if group_sum[grp] > 0 else 0.0
    return out


def point_factors(xs, indices):
    """cctbx's structure factors of the structure with constant scattering
    factors Z and no temperature factor."""
    p = xs.deep_copy_scatterers()
    for sc in p.scatterers():
        sc.u_iso = 0.0
    table = {}
    for t in set(sc.scattering_type for sc in p.scatterers()):
        table[t] = xray_scattering.gaussian(float(tiny_pse.table(t).atomic_number()))
    p.scattering_type_registry(custom_dict=table)
    ms = miller.set(p.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
    return np.array(list(ms.structure_factors_from_scatterers(xray_structure=p, algorithm="direct").f_calc().data()))


def check_model(tmp):
    # One element only: the point atoms' structure factors are then the
    # structure's over a common f(s) exp(-B s^2), the same for the members of
    # a group but for their small spread in s.
    for case in CASES:
        case = (case[0], ["C"] * len(case[1]), case[2] + 50, case[3])
        sg = case[0]
        xs, d, head, (nl, nw, no, nm), srec, pow_recs = prepare(tmp, case)
        nlw, nlwo = nl + nw, nl + nw + no
        p1 = xs.expand_to_p1()
        atoms = []
        for sc in p1.scatterers():
            x = [v % 1.0 for v in sc.site]
            atoms += ["%.7f %.7f %.7f %d" % (x[0], x[1], x[2], tiny_pse.table(sc.scattering_type).atomic_number())]
        out = dump(head + ["refpw_model 1 " + " ".join(atoms)], cwd=d)
        f = [l.split() for l in out if l.startswith("f ")]
        cc_line = [l.split() for l in out if l.startswith("cc ")]
        if len(f) != nlwo or not cc_line:
            fail("%s: %d structure factors for %d reflections: %s" % (sg, len(f), nlwo, out[-2:]))
            continue
        cc, dv = float(cc_line[0][1]), float(cc_line[0][2])
        hkl = [tuple(int(v) for v in r[1:4]) for r in f]
        if hkl != [r[:3] for r in srec[:nlwo]]:
            fail("%s: the structure factors are not in the order of ESORT.TMP" % sg)
            continue
        ours = np.array([complex(float(r[4]), float(r[5])) for r in f])
        ref = dv * point_factors(xs, hkl)
        # Whole-degree angles: within 1 % of the largest and 2 degrees where |F| is large.
        big = np.abs(ref) > 0.2 * np.abs(ref).max()
        dev = np.abs(ours - ref).max() / np.abs(ref).max()
        dphi = np.abs((np.degrees(np.angle(ours[big] / ref[big])) + 180) % 360 - 180).max()
        if dev > 0.01 or dphi > 2.0:
            fail("%s: model structure factors %.4f of the largest off cctbx's, phases up to %.2f degrees" %
                 (sg, dev, dphi))
        # The group sums, the repartition and CC in numpy from the factors read.
        e = np.array([r[3] for r in srec[:nlwo]], dtype=np.float64)
        eps = np.array([r[4] for r in srec[:nlwo]])
        m = np.array([r[5] for r in srec[:nlwo]])
        n = np.array([r[6] for r in srec[:nlwo]])
        grp = np.array([r[7] for r in srec[:nlwo]])
        dobs = np.array([r[8] for r in srec[:nlwo]])
        fj2 = np.array([r[10] for r in srec[:nlwo]])
        g2 = np.abs(ours) ** 2
        s = {}
        for i in range(nlwo):
            s[grp[i]] = s.get(grp[i], 0.0) + eps[i] * m[i] * fj2[i] * g2[i]
        want = e.copy()
        for i in range(nlw, nlwo):
            want[i] = math.sqrt(g2[i]) * dobs[i] / math.sqrt(s[grp[i]]) if s[grp[i]] > 0 else e[i]
        got = np.array([float(r[6]) for r in f])
        rel = np.abs(got - want) / np.maximum(want, 1e-3)
        if rel.max() > 2e-4:
            i = int(rel.argmax())
            fail("%s %s: E %.6f after the repartition, numpy %.6f" % (sg, hkl[i], got[i], want[i]))
        phases = np.array([int(r[7]) for r in f])
        want_ph = np.array([int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)
                            for v in 57.3 * np.arctan2(ours.imag.astype(np.float32), ours.real.astype(np.float32))])
        if np.abs(phases - want_ph).max() > 1:
            fail("%s: phases read from the model differ from nint(57.3 atan2(B, A)) by up to %d" %
                 (sg, np.abs(phases - want_ph).max()))
        s1 = s2 = s3 = 0.0
        for i in range(nlwo):
            if i < nl and n[i] < 1:
                w = max(1, abs(n[i]))
                dd = math.sqrt(s[grp[i]])
                s1 += dd * dobs[i] / w
                s2 += dobs[i] ** 2 / w
                s3 += dd * dd / w
            else:
                s1 += math.sqrt(g2[i]) * want[i]
                s2 += want[i] ** 2
                s3 += g2[i]
        cc_want = math.sqrt(s1 * s1 / (s2 * s3))
        if abs(cc - cc_want) > 2e-4:
            fail("%s: CC %.6f, numpy %.6f" % (sg, cc, cc_want))
        # The shares of whole overlapped groups against cctbx's.
        shares = true_shares(xs, pow_recs)
        members = {}
        for i in range(len(srec)):
            members.setdefault(srec[i][7], []).append(i)
        devs = []
        mean_g2 = np.mean(g2)
        for g_, idx in members.items():
            if len(idx) < 2 or not all(nlw <= i < nlwo for i in idx):
                continue
            # Whole-degree angles move |G|^2 by up to about 1 % of the largest:
            # groups far weaker than the average are left out. So are groups
            # whose members differ in epsilon: the shares weigh the model's
            # |G|^2, which holds epsilon already, by epsilon once more.
            if np.mean([g2[i] for i in idx]) < 0.2 * mean_g2 or len(set(eps[i] for i in idx)) > 1:
                continue
            for i in idx:
                ours_share = eps[i] * m[i] * fj2[i] * got[i] ** 2 / dobs[i] ** 2
                devs.append(abs(ours_share - shares[hkl[i]]))
        if not devs:
            fail("%s: no whole overlapped group" % sg)
            continue
        devs = np.array(devs)
        print("model %-10s %4d reflections (%3d overlapped): structure factors within %.4f, %.2f deg; "
              "CC %.4f; shares of %d members within %.4f of cctbx's (median %.4f)" %
              (sg, nlwo, no, dev, dphi, cc, len(devs), devs.max(), np.median(devs)))
        if devs.max() > 0.015 or np.median(devs) > 0.003:
            fail("%s: repartitioned shares up to %.4f off cctbx's" % (sg, devs.max()))


def origin_error(xs, hkl, e, ours, ref):
    """E-weighted mean phase difference after the best allowed origin shift
    (1/24 steps, then 1/720 along continuous directions) and the better hand."""
    g = xs.space_group()
    sgi = xs.space_group_info()
    h = np.array(hkl, dtype=float)
    steps = np.arange(24) / 24.0
    grid = np.array([(a, b, c) for a in steps for b in steps for c in steps])
    allowed = np.array([sgi.is_allowed_origin_shift(tuple(s), 1e-6) for s in grid])
    grid = grid[allowed]
    ssi = sgtbx.structure_seminvariants(g)
    cont = [np.array(vm.v, dtype=float) for vm in ssi.vectors_and_moduli() if vm.m == 0]
    best = 1e9
    for hand in ((1,) if g.is_centric() else (1, -1)):
        def err(shifts):
            d = hand * ours[None, :] - ref[None, :] - 360.0 * shifts @ h.T
            d = np.abs((d + 180.0) % 360.0 - 180.0)
            return (d * e[None, :]).sum(axis=1) / e.sum()
        v = err(grid)
        k = int(v.argmin())
        start, val = grid[k], v[k]
        for c in cont:
            fine = start[None, :] + np.outer(np.arange(-30, 31) / 720.0, c / np.abs(c).max())
            fv = err(fine)
            if fv.min() < val:
                start, val = fine[int(fv.argmin())], fv.min()
        best = min(best, val)
    return best


def check_solve(tmp):
    from concurrent.futures import ThreadPoolExecutor

    def run(case, xs):
        xs, d, head, counts, srec, pow_recs = prepare(tmp, case, xs)
        out = dump(head + ["refpw %r" % ((k + 1) / (case[3] + 1.0)) for k in range(case[3])], cwd=d)
        return xs, counts, srec, pow_recs, out

    # Random structures on this thread: seeding and drawing on several threads
    # at once would interleave and make other structures from run to run.
    made = [structure(sg, elements, seed) for sg, elements, seed, _ in CASES]
    with ThreadPoolExecutor(4) as ex:
        results = list(ex.map(run, CASES, made))
    print("case       NLARGE NWEAK NOVL NMED  best set: CC    error   shares: before  after   sets below 30")
    for case, (xs, (nl, nw, no, nm), srec, pow_recs, out) in zip(CASES, results):
        sg = case[0]
        sets, cur = [], None
        for line in out:
            w = line.split()
            if w[0] == "refpw":
                cur = {"cc": float(w[1]), "p": [], "t": []}
                sets.append(cur)
            elif w[0] == "error":
                fail("%s: %s" % (sg, line))
            elif cur is not None and w[0] in ("p", "t"):
                cur[w[0]].append(w[1:])
        if len(sets) != case[3]:
            fail("%s: %d sets refined of %d" % (sg, len(sets), case[3]))
            continue
        hkl = [r[:3] for r in srec[:nl]]
        ms = miller.set(xs.crystal_symmetry(), flex.miller_index(hkl), anomalous_flag=False)
        fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
        ref = np.degrees(np.array([math.atan2(v.imag, v.real) for v in fc.data()]))
        e = np.array([r[3] for r in srec[:nl]])
        res = []
        for s in sets:
            ours = np.array([float(p[4]) for p in s["p"][:nl]])
            res.append((origin_error(xs, hkl, e, ours, ref), s["cc"], s))
        best = min(res, key=lambda r: r[0])
        # Shares of the overlapped reflections of whole overlapped groups.
        shares = true_shares(xs, pow_recs)
        nlw, nlwo = nl + nw, nl + nw + no
        groups = {}
        for i, r in enumerate(srec):
            groups.setdefault(r[7], []).append(i)
        before = after = 0.0
        count = 0
        for idx in groups.values():
            if len(idx) < 2 or not all(nlw <= i < nlwo for i in idx) or len(set(srec[i][4] for i in idx)) > 1:
                continue
            for i in idx:
                r = srec[i]
                t = best[2]["t"][i]
                w = r[4] * r[5] * r[10] / r[8] ** 2
                before += abs(w * r[3] ** 2 - shares[r[:3]])
                after += abs(r[5] * r[10] * float(t[3]) ** 2 / r[8] ** 2 - shares[r[:3]])
                count += 1
        print("%-10s %6d %5d %4d %4d  %14.3f %7.1f   %14.3f %6.3f   %d" % (
            sg, nl, nw, no, nm, best[1], best[0], before / max(count, 1), after / max(count, 1),
            sum(r[0] < 30 for r in res)))
        if not best[0] < 30:
            fail("%s: the best of %d sets has a mean phase error of %.1f degrees" % (sg, case[3], best[0]))
        elif not after < before:
            fail("%s: the best set's shares are %.3f off cctbx's, the equal shares %.3f" %
                 (sg, after / count, before / count))


def main():
    tmp = tempfile.mkdtemp(prefix="lumbrix_refpw_oracle_")
    try:
        if MODE == "model":
            check_model(tmp)
        elif MODE == "solve":
            check_solve(tmp)
        else:
            sys.exit("unknown mode " + MODE)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d failures:" % len(failures))
        for f in failures[:40]:
            print("  " + f)
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
