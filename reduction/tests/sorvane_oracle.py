#!/usr/bin/python3
"""Checks the data reduction against cctbx (and numpy) on synthetic jobs made by
tools/make_sorvane_jobs.py and on python3-cctbx's thpp data.

    sorvane_oracle.py DUMP MODE

DUMP is the sorvane_dump program. MODE:
  layouts    the same 30 observations in all nine layouts merge to one table,
             equal to cctbx's merge_equivalents (gaussian)
  thpp       thpp.hkl (kind 0, P 21/n): 294 absences as sys_absent_flags, the
             groups and means as merge_equivalents, R-internal near r_int() and
             equal to its definition recomputed with numpy on cctbx's groups,
             R-weighted and every group sigma recomputed with numpy
  families   one synthetic job per crystal family: the same checks
  anomalous  NFRDL: the anomalous merge
  kvec       the star against cctbx's operators; every satellite H + k_j goes
             to its (arm, H); satellites never merge with fundamentals
  twin       the twin law (h,-k,-l) of mmtbx's twin_laws for thpp gives P.h
  angles     get_angles on the stated case and on random UB matrices; the
             normal-beam vector against numpy
Exits non-zero and prints the first failures when anything disagrees.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_sorvane_jobs as jobs  # noqa: E402

failures = []


def fail(msg):
    failures.append(msg)


def dump(mode, red):
    out = subprocess.run([DUMP, mode, red], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("dump failed on %s: %s" % (red, out.stdout + out.stderr))
    res = {"obs": [], "absent": [], "groups": [], "domains": [], "arms": []}
    for line in out.stdout.splitlines():
        w = line.split()
        if w[0] == "obs":
            res["obs"].append((tuple(float(x) for x in w[2:5]), float(w[5]), float(w[6]), float(w[7])))
        elif w[0] == "absent":
            res["absent"].append(int(w[1]))
        elif w[0] == "group":
            res["groups"].append({"H": tuple(int(x) for x in w[1:4]), "count": int(w[4]), "arm": int(w[5]),
                                  "mean": float(w[6]), "sigma": float(w[7]), "dubious": int(w[8]),
                                  "members": [int(x) for x in w[10:]], "domains": []})
        elif w[0] == "domain":
            res["groups"][-1]["domains"].append((tuple(float(x) for x in w[2:5]), int(w[5])))
        elif w[0] == "stat":
            res["stat"] = (float(w[1]), float(w[2]), float(w[3]), int(w[4]))
        elif w[0] == "arm":
            res["arms"].append(tuple(float(x) for x in w[2:5]))
    return res


def read_input(meta, folder):
    """The observations as the reader keeps them: indices, I, sigma after the fix-ups."""
    path = meta["file"] if os.path.isabs(meta["file"]) else os.path.join(folder, meta["file"])
    rows = []
    for line in open(path):
        if meta["kind"] == 0:
            h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
            if h == (0, 0, 0):
                break
            i, s = float(line[12:20]), float(line[20:28])
        else:
            w = line.split()
            h, i, s = tuple(int(round(float(x))) for x in w[:3]), float(w[3]), float(w[4])
        if i < 1e-4:
            i = 1e-4
        if s < 1e-5:
            s = math.sqrt(abs(i))
        rows.append((h, i, s))
    return rows


def check_merge(name, red, meta, folder, r_int_tol=0.1):
    res = dump("merge", red)
    cs = crystal.symmetry(unit_cell=tuple(meta["cell"]), space_group_symbol=meta["symbol"])
    anomalous = meta.get("anomalous", False)
    rows = read_input(meta, folder)
    ma = miller.array(miller.set(cs, flex.miller_index([r[0] for r in rows]), anomalous_flag=anomalous),
                      data=flex.double([r[1] for r in rows]), sigmas=flex.double([r[2] for r in rows]))
    absent = ma.sys_absent_flags().data()
    # Absences: the same observations (compared by indices and values).
    ours_absent = sorted((res["obs"][i - 1][0], round(res["obs"][i - 1][2], 2)) for i in res["absent"])
    theirs_absent = sorted((tuple(float(x) for x in r[0]), round(r[1], 2)) for r, a in zip(rows, absent) if a)
    if len(ours_absent) != len(theirs_absent) or any(
            a[0] != b[0] or abs(a[1] - b[1]) > 0.011 for a, b in zip(ours_absent, theirs_absent)):
        fail("%s: %d absences, cctbx %d" % (name, len(ours_absent), len(theirs_absent)))
    present = ma.select(~absent)
    merged = present.merge_equivalents(algorithm="gaussian")
    marray = merged.array()
    if len(res["groups"]) != marray.size():
        fail("%s: %d groups, cctbx %d" % (name, len(res["groups"]), marray.size()))
    # Means by reflection of the asymmetric unit.
    asu = {}
    for h, v in zip(marray.indices(), marray.data()):
        asu[h] = v
    ours = {}
    for g in res["groups"]:
        s = miller.set(cs, flex.miller_index([g["H"]]), anomalous_flag=anomalous).map_to_asu()
        ours[s.indices()[0]] = g
    bad = 0
    for h, v in asu.items():
        g = ours.get(h)
        if g is None:
            fail("%s: no group for %s" % (name, h))
            bad += 1
        elif abs(g["mean"] - v) > max(0.0011, 2e-7 * abs(v)):
            fail("%s: <I> of %s is %.4f, cctbx %.4f" % (name, h, g["mean"], v))
            bad += 1
        if bad > 5:
            break
    # Second opinion: gemmi's merge of the same observations.
    gi = gemmi.Intensities()
    pres_g = [r for r, a in zip(rows, absent) if not a]
    gi.set_data(gemmi.UnitCell(*meta["cell"]), gemmi.SpaceGroup(meta["symbol"]),
                np.array([r[0] for r in pres_g], dtype=np.int32), np.array([r[1] for r in pres_g]),
                np.array([r[2] for r in pres_g]))
    gi.merge_in_place(gemmi.DataType.Anomalous if anomalous else gemmi.DataType.Mean)
    signs = list(gi.isign_array) if anomalous else [1] * len(gi.value_array)
    gm = miller.set(cs, flex.miller_index([tuple(int(x) * (1 if sgn >= 0 else -1) for x in h)
                                           for h, sgn in zip(gi.miller_array, signs)]),
                    anomalous_flag=anomalous).map_to_asu().indices()
    if len(gm) != len(res["groups"]):
        fail("%s: %d groups, gemmi %d" % (name, len(res["groups"]), len(gm)))
    for h, v in zip(gm, gi.value_array):
        g = ours.get(h)
        if g is None or abs(g["mean"] - v) > max(0.0011, 2e-7 * abs(v)):
            fail("%s: <I> of %s is %s, gemmi %.4f" % (name, h, g and g["mean"], v))
            break
    # R values and sigmas recomputed with numpy on cctbx's groups.
    pres_rows = [r for r, a in zip(rows, absent) if not a]
    mapped = miller.set(cs, flex.miller_index([r[0] for r in pres_rows]), anomalous_flag=anomalous).map_to_asu()
    groups = {}
    for h, r in zip(mapped.indices(), pres_rows):
        groups.setdefault(h, []).append(r)
    sd = si = a_sum = b_sum = 0.0
    n_eq = 0
    for h, members in groups.items():
        if len(members) < 2:
            continue
        i = np.array([m[1] for m in members])
        s = np.array([m[2] for m in members])
        w = 1 / s ** 2
        mean = np.sum(w * i) / np.sum(w)
        v = 1 / np.sum(w)
        d = mean - i
        sd += np.sum(np.abs(d))
        si += np.sum(i)
        b_sum += np.sum(v * d ** 2 / s ** 2)
        a_sum += np.sum(v * (i / s) ** 2)
        n_eq += len(members)
    r_int = 100 * sd / max(si, 1)
    r_w = 100 * math.sqrt(b_sum / max(a_sum, 1))
    stat = res["stat"]
    if abs(stat[0] - r_int) > 0.005 or abs(stat[1] - r_w) > 0.005 or stat[3] != n_eq:
        fail("%s: R-int %.4f R-w %.4f N %d, numpy %.4f %.4f %d" % (name, stat[0], stat[1], stat[3], r_int, r_w, n_eq))
    cr = merged.r_int() * 100
    if abs(cr - stat[0]) > r_int_tol * max(cr, 0.1):
        fail("%s: R-int %.3f far from cctbx r_int %.3f" % (name, stat[0], cr))
    # The sigma rule on our own groups: the mean sigma, or the spread when larger.
    for g in res["groups"]:
        i = np.array([res["obs"][m - 1][2] for m in g["members"]])
        s = np.array([res["obs"][m - 1][3] for m in g["members"]])
        w = (1 / s ** 2) / np.sum(1 / s ** 2)
        mean = np.sum(w * i)
        spread = math.sqrt(np.sum(w * (mean - i) ** 2))
        sig = max(np.mean(s), spread) if spread >= np.mean(s) else np.mean(s)
        if abs(sig - g["sigma"]) > max(2e-4, 1e-5 * sig):
            fail("%s: sigma of %s is %.5f, numpy %.5f" % (name, g["H"], g["sigma"], sig))
            break
        rel = np.abs(mean - i) / mean
        dub = int(np.any(rel > 0.25))
        if dub != g["dubious"] and not np.any(np.abs(rel - 0.25) < 1e-4):
            fail("%s: dubious mark of %s" % (name, g["H"]))
            break
    return res


def mode_layouts(folder):
    jobs.job_layouts(folder)
    tables = []
    for kind in range(9):
        red = os.path.join(folder, "layout_%d.red" % kind)
        res = dump("merge", red)
        tables.append(sorted((g["H"], g["count"], round(g["mean"], 3), round(g["sigma"], 3)) for g in res["groups"]))
        tables[-1].append(("absent", len(res["absent"])))
    for kind in range(1, 9):
        if tables[kind] != tables[0]:
            fail("layout %d merges to another table than layout 0" % kind)
    meta = json.load(open(os.path.join(folder, "layout_1.json")))
    check_merge("layout 1", os.path.join(folder, "layout_1.red"), meta, folder)


def mode_thpp(folder):
    jobs.job_thpp(folder)
    red = os.path.join(folder, "thpp.red")
    meta = json.load(open(os.path.join(folder, "thpp.json")))
    res = check_merge("thpp", red, meta, folder, r_int_tol=0.01)
    if len(res["absent"]) != 294:
        fail("thpp: %d absences, not 294" % len(res["absent"]))


def mode_families(folder):
    jobs.job_families(folder)
    for family, _, _ in jobs.FAMILIES:
        name = "family_" + family
        meta = json.load(open(os.path.join(folder, name + ".json")))
        check_merge(name, os.path.join(folder, name + ".red"), meta, folder, r_int_tol=0.25)


def mode_anomalous(folder):
    jobs.job_anomalous(folder)
    meta = json.load(open(os.path.join(folder, "anomalous.json")))
    res = check_merge("anomalous", os.path.join(folder, "anomalous.red"), meta, folder, r_int_tol=0.25)
    # Without NFRDL the same data merge Friedel mates: fewer groups.
    red = os.path.join(folder, "anomalous_friedel.red")
    with open(red, "w") as f:
        f.write("".join(l for l in open(os.path.join(folder, "anomalous.red")) if not l.startswith("NFRDL")))
    if len(dump("merge", red)["groups"]) >= len(res["groups"]):
        fail("anomalous: the Friedel law does not merge the mates")


def mode_kvec(folder):
    jobs.job_kvec(folder)
    meta = json.load(open(os.path.join(folder, "kvec.json")))
    res = dump("merge", os.path.join(folder, "kvec.red"))
    arms = [tuple(a) for a in meta["arms"]]

    def same(a, b):
        return all(abs((x - y) - round(x - y)) < 1e-4 for x, y in zip(a, b))

    if len(res["arms"]) != len(arms) or not all(any(same(a, b) for b in res["arms"]) for a in arms):
        fail("kvec: star %s, cctbx %s" % (res["arms"], arms))
    for g in res["groups"]:
        hs = [res["obs"][m - 1][0] for m in g["members"]]
        for h in hs:
            if g["arm"] == 0:
                expected = tuple(int(round(x)) for x in h)
                if not all(abs(x - round(x)) < 1e-3 for x in h):
                    fail("kvec: satellite %s in a group of arm 0" % (h,))
            else:
                k = res["arms"][g["arm"] - 1]
                d = tuple(x - y for x, y in zip(h, k))
                if not all(abs(x - round(x)) < 1e-3 for x in d):
                    fail("kvec: %s is not H + k_%d" % (h, g["arm"]))
                expected = None
            if g["arm"] == 0 and g["H"] != expected and len(g["members"]) == 1:
                fail("kvec: H of %s is %s" % (h, g["H"]))
    # Every group holds one kind of observation only.
    for g in res["groups"]:
        kinds = {all(abs(x - round(x)) < 1e-3 for x in res["obs"][m - 1][0]) for m in g["members"]}
        if len(kinds) > 1:
            fail("kvec: a group mixes satellites and fundamentals")


def mode_twin(folder):
    from mmtbx.scaling import twin_analyses
    jobs.job_thpp(folder)
    meta = json.load(open(os.path.join(folder, "thpp_twin.json")))
    cs = crystal.symmetry(unit_cell=tuple(meta["cell"]), space_group_symbol=meta["symbol"])
    rows = read_input(meta, folder)
    ma = miller.array(miller.set(cs, flex.miller_index([r[0] for r in rows])), data=flex.double([r[1] for r in rows]),
                      sigmas=flex.double([r[2] for r in rows])).set_observation_type_xray_intensity()
    merged = ma.merge_equivalents().array()
    laws = twin_analyses.twin_laws(miller_array=merged)
    ops = [str(op.operator.r().as_hkl()) for op in laws.operators]
    if "h,-k,-l" not in ops:
        fail("twin: mmtbx gives %s, not h,-k,-l" % ops)
    p = np.array(meta["twin"], dtype=float)
    res = dump("twin", os.path.join(folder, "thpp_twin.red"))
    for g in res["groups"]:
        h = np.array(res["obs"][g["members"][0] - 1][0])
        d1, d2 = g["domains"]
        if not np.allclose(d1[0], h, atol=1e-4) or not np.allclose(d2[0], p @ h, atol=1e-4):
            fail("twin: domains of %s are %s %s" % (h, d1, d2))
            break
        if d1[1] != 1 or d2[1] != 1:
            fail("twin: integer domain indices of %s do not contribute" % (h,))
            break


def angles_numpy(ub, h, lam):
    z = ub @ h
    r = np.linalg.norm(z)
    if r < 1e-5 or r * lam / 2 > 1:
        return (0, 0, 0, 0)
    om = math.degrees(math.asin(r * lam / 2))
    return (2 * om, om, math.degrees(math.atan2(z[2], math.hypot(z[0], z[1]))), math.degrees(math.atan2(z[1], z[0])))


def mode_angles(folder):
    rng = np.random.default_rng(7)
    cases = [(0.25 * np.eye(3), np.array([0, 4, 0]), 1.0), (0.25 * np.eye(3), np.array([0, 9, 0]), 1.0)]
    for _ in range(200):
        cases.append((rng.normal(0, 0.1, (3, 3)), rng.integers(-6, 7, 3), float(rng.uniform(0.5, 2.5))))
    text = "".join(" ".join("%.7g" % x for x in list(u.flatten()) + list(h) + [lam]) + "\n" for u, h, lam in cases)
    out = subprocess.run([DUMP, "angles"], input=text, capture_output=True, text=True).stdout.split("\n")
    first = [float(x) for x in out[0].split()]
    if not np.allclose(first, [60, 30, 0, 90], atol=1e-4):
        fail("angles: the stated case gives %s" % first)
    if [float(x) for x in out[1].split()] != [0, 0, 0, 0]:
        fail("angles: (0 9 0) outside the sphere gives %s" % out[1])
    for (u, h, lam), line in zip(cases, out):
        got = [float(x) for x in line.split()]
        want = angles_numpy(u, h, lam)
        if not np.allclose(got, want, atol=2e-3):
            fail("angles: %s %s %s gives %s, numpy %s" % (u.tolist(), h, lam, got, want))
            break
    # Normal beam: z1 = phi(omega)^T z4(lambda, gamma, nu).
    beam = [(float(rng.uniform(0.5, 2)), float(rng.uniform(-90, 90)), float(rng.uniform(-180, 180)),
             float(rng.uniform(-30, 30))) for _ in range(100)]
    text = "".join("%.6f %.6f %.6f %.6f\n" % b for b in beam)
    out = subprocess.run([DUMP, "beam"], input=text, capture_output=True, text=True).stdout.split("\n")
    for (lam, g, o, nu), line in zip(beam, out):
        gr, orr, nr = map(math.radians, (g, o, nu))
        z4 = np.array([math.sin(gr) * math.cos(nr), math.cos(gr) * math.cos(nr) - 1, math.sin(nr)]) / lam
        phi = np.array([[math.cos(orr), math.sin(orr), 0], [-math.sin(orr), math.cos(orr), 0], [0, 0, 1]])
        want = phi.T @ z4
        got = np.array([float(x) for x in line.split()])
        if not np.allclose(got, want, atol=1e-5):
            fail("beam: %s gives %s, numpy %s" % ((lam, g, o, nu), got, want))
            break


MODES = {"layouts": mode_layouts, "thpp": mode_thpp, "families": mode_families, "anomalous": mode_anomalous,
         "kvec": mode_kvec, "twin": mode_twin, "angles": mode_angles}

if __name__ == "__main__":
    DUMP, mode = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        MODES[mode](folder)
    if failures:
        print("%d failures in %s:" % (len(failures), mode))
        for f in failures[:20]:
            print("  " + f)
        sys.exit(1)
    print("sorvane oracle %s: all checks agree" % mode)
