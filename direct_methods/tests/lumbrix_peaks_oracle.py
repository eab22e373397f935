#!/usr/bin/python3
"""Checks Lumbrix's peak search, peak environment and result files against
cctbx and numpy.

    lumbrix_peaks_oracle.py DUMP MODE

DUMP is the lumbrix_peaks_dump program. MODE:
  peaks        maps of known structures (atoms on special positions among
               them) made by the map step: the candidate maxima are the
               grid maxima of cctbx's peak_list (all 26 neighbours) on the same
               FOU.TMP grid, ranked and placed as numpy recomputes them, and
               near cctbx's interpolated sites (median within 0.1 grid step);
               the peaks are unique under the group and their multiplicity is
               order_z / site_symmetry(PEQ).multiplicity()
  environment  neighbours of every peak between SEPMIN and SEPMAX against the
               images that pair_asu_table(distance_cutoff=SEPMAX) finds, in
               orthogonal, monoclinic, hexagonal and triclinic cells; the
               listing holds the same; connec leaves every peak on an image of
               itself and joins a molecule
  powder       .POW files of structures in every Laue class with systematic
               overlap: LUMXASI.POW marks a group exactly when its members are
               related by the metric holohedry (lattice_symmetry.group) and not
               by the Laue group; DMIN and the Laue class; the Wilson plot of
               scapow gives back the structure's B and scale, its shells as
               numpy counts them; epow's E.TMP (shares of the groups, epsilon
               as cctbx's) and its four class lists recomputed with numpy;
               RVAL and RALL of the true structure as the peak list near 0,
               of the atoms moved by 0.6 A well above, of no atom the worst
  files        .ZVT: its GENR lines expand (expand_smx) to the input group,
               the ATOM lines label the peaks heaviest type first; .MAP: its
               G10.4 fields are FOU.TMP's core to four digits; the element
               symbols against tiny_pse
Exits non-zero and prints the first failures when anything disagrees.
"""
import cmath
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import crystal, maptbx, sgtbx, uctbx, xray
from cctbx.array_family import flex
from cctbx.development import random_structure
from cctbx.eltbx import tiny_pse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_lumbrix_jobs as jobs  # noqa: E402

DUMP, MODE = sys.argv[1], sys.argv[2]
failures = []


def fail(msg):
    failures.append(msg)


def dump(commands, cwd=None):
    out = subprocess.run([DUMP], input="\n".join(commands) + "\n", capture_output=True, text=True, cwd=cwd)
    if out.returncode != 0:
        raise RuntimeError("dump failed: " + out.stdout[-2000:] + out.stderr[-2000:])
    return out.stdout.splitlines()


def nint(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def structure(sg, elements, seed, special=(), volume_per_atom=18):
    """A random structure of general positions plus atoms on the given special sites."""
    random.seed(seed)
    flex.set_random_seed(seed)
    sgi = sgtbx.space_group_info(sg)
    xs = random_structure.xray_structure(space_group_info=sgi, elements=elements, volume_per_atom=volume_per_atom,
                                         min_distance=1.5, general_positions_only=True, use_u_iso=True,
                                         random_u_iso=False, u_iso=0.025)
    for k, (el, site) in enumerate(special):
        xs.add_scatterer(xray.scatterer(label="S%d" % k, site=site, u=0.025, scattering_type=el))
    return xs


def write_fas(path, xs, d_min=1.0):
    fc = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    with open(path, "w") as f:
        for ih, v in zip(fc.indices(), fc.data()):
            f.write("%4d%4d%4d%10.2f%5d\n" % (ih[0], ih[1], ih[2], round(abs(v), 2),
                                              nint(math.degrees(math.atan2(v.imag, v.real)))))


def write_cdr(path, xs, title="oracle job"):
    with open(path, "w") as f:
        f.write(jobs.cdr_text(title, xs))


def read_fou(path, nx, ny, nz):
    a = np.fromfile(path, dtype=np.float32)
    if a.size != (nx + 2) * (ny + 2) * (nz + 2):
        raise RuntimeError("FOU.TMP holds %d values" % a.size)
    return a.reshape(nz + 2, ny + 2, nx + 2)


def parse_peaks(out):
    peaks = [tuple(float(v) for v in l.split()[2:7]) for l in out if l.startswith("peak ")]
    cands = [tuple(float(v) for v in l.split()[1:5]) for l in out if l.startswith("cand ")]
    return peaks, cands


def frac_diff(a, b):
    return [((x - y) + 0.5) % 1.0 - 0.5 for x, y in zip(a, b)]


# ---------------------------------------------------------------- peaks
PEAK_CASES = [
    # space group, elements of general positions, seed, special sites (element, site), PEQ
    ("P 1", ["C"] * 8, 41, [], 0.3333),
    ("P -1", ["C"] * 6 + ["O"], 42, [("N", (0.5, 0.5, 0.0))], 0.3333),
    ("P 1 21/c 1", ["C"] * 6 + ["N"], 43, [("O", (0.0, 0.0, 0.0))], 0.3333),
    ("C 1 2/c 1", ["C"] * 5 + ["O"], 44, [("N", (0.0, 0.23, 0.25)), ("S", (0.0, 0.0, 0.0))], 0.3333),
    ("P 21 21 21", ["C"] * 8 + ["O"], 45, [], 0.3333),
    ("P b c a", ["C"] * 5 + ["N"], 46, [("O", (0.0, 0.0, 0.0))], 0.3333),
    ("R -3 :H", ["C"] * 4 + ["O"], 47, [("N", (0.0, 0.0, 0.21)), ("S", (0.0, 0.0, 0.5))], 0.3333),
    ("I 41/a :2", ["C"] * 4 + ["O"], 48, [("N", (0.0, 0.25, 0.1)), ("S", (0.0, 0.25, 0.625))], 0.3333),
    ("P 4 m m", ["C"] * 3, 49, [("O", (0.0, 0.0, 0.3)), ("N", (0.5, 0.0, 0.6)), ("C", (0.27, 0.27, 0.1))], 0.3333),
    ("P n a 21", ["C"] * 6 + ["O"], 50, [], 0.6),
]


def cctbx_peaks(xs, rho_xyz, interpolate, cutoff):
    uc = xs.unit_cell()
    nx, ny, nz = rho_xyz.shape
    cg = maptbx.crystal_gridding(uc, space_group_info=sgtbx.space_group_info("P 1"),
                                 symmetry_flags=maptbx.use_space_group_symmetry,
                                 pre_determined_n_real=(nx, ny, nz))
    tags = cg.tags()
    data = flex.double(rho_xyz.astype(np.float64).ravel())
    data.resize(flex.grid(nx, ny, nz))
    pl = maptbx.peak_list(data=data, tags=tags.tags().tag_array(), peak_search_level=3, max_peaks=0, peak_cutoff=cutoff,
                          interpolate=interpolate)
    return list(pl.sites()), list(pl.heights()), [pl.grid_indices(i) for i in range(pl.size())]


def numpy_candidates(rho, romax, roave, rosig, n):
    """The candidate list recomputed: the 26-neighbour maxima above ROSIG in
    height classes, scan order (k, then i, then j) within a class, placed by the
    three-point parabola along each axis, in single precision."""
    f = np.float32
    nx, ny, nz = rho.shape
    is_max = rho > f(rosig)
    for a in (-1, 0, 1):
        for b in (-1, 0, 1):
            for c in (-1, 0, 1):
                if (a, b, c) != (0, 0, 0):
                    is_max &= rho >= np.roll(rho, (-a, -b, -c), axis=(0, 1, 2))
    w = f(0.001) * (f(romax) - f(roave))
    rows = []
    for i, j, k in zip(*np.nonzero(is_max)):
        v = rho[i, j, k]
        q = (v - f(roave)) / w
        cls = 0 if q >= 1001 else (1000 if q < 1 else 1000 - int(q))

        def off(m, p):
            den = f(2) * (m - f(2) * v + p)
            return f(0) if den == 0 else (m - p) / den

        def wrap(x):
            x = f(x + f(1))
            x = f(x - f(np.trunc(x)))
            x = f(x + f(40))
            return f(x - f(np.trunc(x)))

        dx = off(rho[(i - 1) % nx, j, k], rho[(i + 1) % nx, j, k])
        dy = off(rho[i, (j - 1) % ny, k], rho[i, (j + 1) % ny, k])
        dz = off(rho[i, j, (k - 1) % nz], rho[i, j, (k + 1) % nz])
        pos = (wrap((f(i) + dx) / f(nx)), wrap((f(j) + dy) / f(ny)), wrap((f(k) + dz) / f(nz)))
        rows.append(((cls, k, i, j), f(1000) * v / f(romax), pos, (i, j, k)))
    rows.sort(key=lambda r: r[0])
    return rows[:n], len(rows)


def check_peaks(tmp):
    n_cases = 0
    for sg, elements, seed, special, peq in PEAK_CASES:
        xs = structure(sg, elements, seed, special)
        g = xs.space_group()
        uc = xs.unit_cell()
        special_sites = [sc.site for sc in xs.scatterers()[len(xs.scatterers()) - len(special):]]
        d = os.path.join(tmp, "peaks%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "P.CDR"), xs)
        write_fas(os.path.join(d, "P.FAS"), xs)
        ncell = int(round(sum(xs.unit_cell_content().values())))
        out = dump(["cdr P.CDR", "set NCELL %d" % ncell, "set EXFAC 1.2", "set PEQ %r" % peq, "map P", "search 1"],
                   cwd=d)
        heads = [l for l in out if l.startswith("map ") or l.startswith("error")]
        if not heads or not heads[0].startswith("map"):
            fail("%s: %s" % (sg, heads))
            continue
        w = heads[0].split()
        nx, ny, nz = int(w[1]), int(w[2]), int(w[3])
        romax, roave, rosig = float(w[4]), float(w[5]), float(w[6])
        found = [l for l in out if l.startswith("found")][0].split()
        nfound, nat = int(found[1]), int(found[2])
        peaks, cands = parse_peaks(out)
        fou = read_fou(os.path.join(d, "FOU.TMP"), nx, ny, nz)
        rho = np.ascontiguousarray(np.transpose(fou[1:-1, 1:-1, 1:-1], (2, 1, 0)))  # [i][j][k]
        # The grid maxima: cctbx's peak_list over all 26 neighbours (level 3) on
        # the same grid, without and with its interpolation.
        sites_i, heights_i, _ = cctbx_peaks(xs, rho, True, rosig)
        sites_g, heights_g, grid_g = cctbx_peaks(xs, rho, False, rosig)
        ref_max = {tuple(int(v) for v in gi) for gi, h in zip(grid_g, heights_g) if h > np.float32(rosig)}
        want, n_max = numpy_candidates(rho, romax, roave, rosig, int(np.float32(1.2) * np.float32(ncell)))
        ours_max = {r[3] for r in numpy_candidates(rho, romax, roave, rosig, 10 ** 9)[0]}
        if ours_max != ref_max:
            fail("%s: %d grid maxima, cctbx peak_list %d (%d differ)" % (sg, len(ours_max), len(ref_max),
                                                                      len(ours_max ^ ref_max)))
        if nfound != len(want) or len(cands) != nfound:
            fail("%s: NFOUND %d (%d candidates), expected min(%d, %d maxima)" % (sg, nfound, len(cands),
                                                                             int(1.2 * ncell), n_max))
            continue
        for r, c in zip(want, cands):
            if abs(c[0] - r[1]) > 1e-4 * abs(r[1]) or max(abs(a - b) for a, b in zip(c[1:4], r[2])) > 2e-6:
                fail("%s: candidate %s, numpy %s %s" % (sg, c, r[1], r[2]))
                break
        # Against cctbx's interpolated sites. cctbx fits the cross terms as
        # well, the program's parabola runs along each axis alone: the two
        # agree within 0.1 grid step for the typical peak, within 0.3 for all.
        grid = np.array([nx, ny, nz], dtype=float)
        steps = []
        for c in cands:
            steps.append(min(max(abs(v) for v in np.array(frac_diff(c[1:4], s)) * grid) for s in sites_i))
        if steps and (np.median(steps) > 0.1 or max(steps) > 0.3):
            fail("%s: candidates from cctbx's interpolated peaks: median %.3f, worst %.3f grid steps"
                 % (sg, np.median(steps), max(steps)))
        # The peaks: unique under the group, positions in [0, 1), HP(1) = 1,
        # multiplicity as cctbx's site symmetry counts it.
        if nat == 0 or abs(peaks[0][4] - 1) > 1e-6:
            fail("%s: %d peaks, first height %s" % (sg, nat, peaks[0][4] if peaks else None))
            continue
        tol = [peq / p for p in uc.parameters()[:3]]
        ops = list(g.all_ops())
        for a in range(len(peaks)):
            pa = peaks[a][:3]
            if not all(0 <= v < 1 for v in pa):
                fail("%s: peak %d at %s is outside [0, 1)" % (sg, a + 1, pa))
            for b in range(a):
                pb = peaks[b][:3]
                for op in ops:
                    dd = frac_diff(pa, op * pb)
                    if all(abs(v) < t * 0.999 for v, t in zip(dd, tol)):
                        fail("%s: peaks %d and %d are equivalent" % (sg, b + 1, a + 1))
                        break
            m = round(1 / peaks[a][3])
            m_in = g.order_z() // sgtbx.site_symmetry(uc, g, pa, peq, True).multiplicity()
            m_out = g.order_z() // sgtbx.site_symmetry(uc, g, pa, peq * math.sqrt(3), True).multiplicity()
            if m_in == m_out and m != m_in:
                fail("%s: peak %d at %s has m %d, cctbx order_z/multiplicity %d" % (sg, a + 1, pa, m, m_in))
        # The atoms on special positions come out with their site symmetry.
        for site in special_sites:
            hits = [p for p in peaks if any(max(abs(v) for v in frac_diff(p[:3], op * site)) < 0.02 for op in ops)]
            want_m = g.order_z() // sgtbx.site_symmetry(uc, g, site, 0.1, True).multiplicity()
            if not hits:
                fail("%s: no peak at the special site %s" % (sg, site))
            elif round(1 / hits[0][3]) != want_m:
                fail("%s: the peak at the special site %s has m %d, cctbx %d" % (sg, site, round(1 / hits[0][3]),
                                                                               want_m))
        n_cases += 1
        print("peaks %-12s grid %3d %3d %3d: %3d maxima, NFOUND %3d, %2d peaks; from cctbx's sites median %.3f, "
              "worst %.3f grid steps" % (sg, nx, ny, nz, n_max, nfound, nat, np.median(steps), max(steps)))
    print("peaks: %d maps" % n_cases)


# ---------------------------------------------------------------- environment
ENV_CASES = [
    # name, structure, SEPMIN, SEPMAX
    ("thpp", None, 1.2, 1.75),
    ("P21/c", ("P 1 21/c 1", ["C"] * 8, 61), 1.0, 3.0),
    ("P-1", ("P -1", ["C"] * 8, 62), 1.0, 3.0),
    ("R-3", ("R -3 :H", ["C"] * 4 + ["O"], 63), 1.0, 2.9),
    ("P6", ("P 6", ["C"] * 5, 64), 1.0, 3.0),
    ("C2/c", ("C 1 2/c 1", ["C"] * 5, 65), 1.2, 3.0),
    ("P212121", ("P 21 21 21", ["C"] * 6, 66), 1.0, 3.2),
    ("Fm-3m", ("F m -3 m", ["C"], 67), 0.5, 3.0),
]


def env_structure(spec):
    if spec is None:
        xs = jobs.structure("thpp", [], 3.0, 0)
        return xs.select(~xs.hd_selection())
    sg, elements, seed = spec
    return structure(sg, elements, seed)


def cctbx_images(xs, sepmin, sepmax):
    """Per site: the distinct images within (SEPMIN, SEPMAX) as (j, distance, position)."""
    uc = xs.unit_cell()
    pat = xs.pair_asu_table(distance_cutoff=sepmax + 0.01)
    am = pat.asu_mappings()
    sites = xs.sites_frac()
    out = []
    for i, asu_dict in enumerate(pat.table()):
        rt_i_inv = am.get_rt_mx(i, 0).inverse()
        found = []
        for j, groups in asu_dict.items():
            for group in groups:
                for j_sym in group:
                    pos = rt_i_inv.multiply(am.get_rt_mx(j, j_sym)) * sites[j]
                    dist = uc.distance(sites[i], pos)
                    # One position once, whichever site reaches it (thpp's
                    # disordered N3 and C3 share one).
                    if sepmin < dist < sepmax and not any(uc.distance(pos, f[2]) < 0.05 for f in found):
                        found.append((j, dist, pos))
        out.append(found)
    return out


def connec_numpy(uc, g, sites, sepmax):
    """The moves of connec, recomputed: for each peak i and each peak j from
    i - 1 on, the last image c + s (R p_j + t) + (u, v, w) of each operator
    within SEPMAX of peak i becomes peak j."""
    p = [list(s) for s in sites]
    ltr = [t.as_double() for t in g.ltr()]
    signs = (1, -1) if g.is_centric() else (1,)
    smx = list(g.smx())
    n = len(p)
    for i in range(n):
        for j in range(max(i - 1, 0), n):
            for op in smx:
                rp = op * tuple(p[j])
                for c in ltr:
                    for sg in signs:
                        d = [c[a] + sg * rp[a] - p[i][a] for a in range(3)]
                        for u in range(-2, 3):
                            for v in range(-2, 3):
                                for w in range(-2, 3):
                                    e = (d[0] + u, d[1] + v, d[2] + w)
                                    if uc.length(e) < sepmax:
                                        p[j] = [p[i][a] + e[a] for a in range(3)]
    return p


def check_environment(tmp):
    ops_checked = 0
    for name, spec, sepmin, sepmax in ENV_CASES:
        xs = env_structure(spec)
        g = xs.space_group()
        uc = xs.unit_cell()
        d = os.path.join(tmp, "env_" + name.replace("/", ""))
        os.makedirs(d)
        write_cdr(os.path.join(d, "E.CDR"), xs)
        sites = [tuple(v % 1.0 for v in sc.site) for sc in xs.scatterers()]
        n = len(sites)
        peaks = "peaks " + " ".join("%.7f %.7f %.7f 1 1" % s for s in sites)
        cmds = ["cdr E.CDR", "set SEPMIN %r" % sepmin, "set SEPMAX %r" % sepmax, peaks]
        cmds += ["neighbours %d" % (i + 1) for i in range(n)]
        cmds += ["set IDIST 1", "set IANG 1", "set ILAST 0", "entorn E.LPT", "connec"]
        out = dump(cmds, cwd=d)
        if out[0] != "ok":
            fail("%s: %s" % (name, out[0]))
            continue
        ours, cur = [], None
        for l in out:
            if l.startswith("nb "):
                w = l.split()
                cur.append((int(w[1]) - 1, float(w[2]), int(w[3]), tuple(float(v) for v in w[4:7]),
                            tuple(float(v) for v in w[7:10])))
            elif l == "end":
                ours.append(cur)
                cur = []
            elif cur is None and l == "ok":
                cur = []
        ref = cctbx_images(xs, sepmin, sepmax)
        rts = {op.r().num(): op for op in g.smx()}
        smx = list(g.smx())
        n_pairs = 0
        for i in range(n):
            got = sorted(round(e[1], 3) for e in ours[i])
            want = sorted(round(r[1], 3) for r in ref[i])
            if len(want) >= 50:
                if len(got) != 50:
                    fail("%s peak %d: %d neighbours listed, cctbx has %d (the table holds 50)" % (name, i + 1,
                                                                                              len(got), len(want)))
                continue
            if len(got) != len(want) or any(abs(a - b) > 2e-3 for a, b in zip(got, want)):
                fail("%s peak %d: distances %s, cctbx pair_asu_table %s" % (name, i + 1, got, want))
                continue
            n_pairs += len(got)
            # Each neighbour: the position from its symmetry code and whole-cell translation.
            for j, dist, code, dvec, t in ours[i]:
                if not any(all(abs(((v - c) + 0.5) % 1 - 0.5) < 2e-4 for v, c in zip(t, ltr.as_double()))
                           for ltr in g.ltr()):
                    fail("%s peak %d: translation %s is no lattice translation" % (name, i + 1, t))
                    break
                op = smx[abs(code) - 1]
                img = [v * (1 if code > 0 else -1) for v in (op * sites[j])]
                pos = [a + b for a, b in zip(sites[i], dvec)]
                if max(abs(a - (b + c)) for a, b, c in zip(pos, img, t)) > 2e-4:
                    fail("%s peak %d: neighbour %d at %s is not s (R p + t) + %s (code %d)" % (name, i + 1, j + 1,
                                                                                          pos, t, code))
                    break
                if abs(uc.distance(sites[i], pos) - dist) > 2e-3:
                    fail("%s peak %d: distance %.4f, cctbx %.4f" % (name, i + 1, dist, uc.distance(sites[i], pos)))
                    break
        # The listing: the same neighbours, and angles as cctbx's unit cell gives them.
        lpt = open(os.path.join(d, "E.LPT")).read().splitlines()
        dist_lines = [l for l in lpt if len(l) == 66 and l[5:8] != "  -"]
        if len(dist_lines) != sum(len(o) for o in ours):
            fail("%s: %d distance lines in the listing, %d neighbours" % (name, len(dist_lines),
                                                                       sum(len(o) for o in ours)))
        ang_lines = [l for l in lpt if l[5:8] == "  -"]
        want_angles = sum(len(o) * (len(o) - 1) // 2 for o in ours)
        if len(ang_lines) != want_angles:
            fail("%s: %d angle lines, expected %d" % (name, len(ang_lines), want_angles))
        centre, k_line = -1, 0
        for l in lpt:
            if l.startswith(" CODE"):
                centre += 1
                pairs = [(a, b) for a in range(len(ours[centre])) for b in range(a + 1, len(ours[centre]))]
                k_line = 0
            elif l[5:8] == "  -" and centre >= 0:
                a, b = pairs[k_line]
                k_line += 1
                pa = [x + y for x, y in zip(sites[centre], ours[centre][a][3])]
                pb = [x + y for x, y in zip(sites[centre], ours[centre][b][3])]
                ang = uc.angle(pa, sites[centre], pb)
                if abs(float(l[13:21]) - ang) > 0.02 or abs(float(l[21:29]) - uc.distance(pa, pb)) > 2e-3:
                    fail("%s: angle line %r, cctbx %.2f %.3f" % (name, l, ang, uc.distance(pa, pb)))
                    break
        # connec: the moves recomputed, and every peak on an image of itself.
        moved = [tuple(float(v) for v in l.split()[2:5]) for l in out if l.startswith("peak ")]
        want = connec_numpy(uc, g, sites, sepmax)
        for i, (p, q, s0) in enumerate(zip(moved, want, sites)):
            if max(abs(a - b) for a, b in zip(p, q)) > 1e-4:
                fail("%s: connec moved peak %d to %s, numpy %s" % (name, i + 1, p, q))
                break
            if not any(all(abs(v - round(v)) < 2e-4 for v in (a - b for a, b in zip(p, op * s0)))
                       for op in g.all_ops()):
                fail("%s: connec moved peak %d to %s, no image of %s" % (name, i + 1, p, s0))
                break
        parent = list(range(n))

        def find(a):
            while parent[a] != a:
                a = parent[a]
            return a
        for a in range(n):
            for b in range(a):
                if uc.distance(moved[a], moved[b]) < sepmax:
                    parent[find(a)] = find(b)
        fragments = len({find(a) for a in range(n)})
        ops_checked += 1
        print("environment %-8s %3d peaks, %4d neighbours as cctbx; %d fragments after connec" % (name, n, n_pairs,
                                                                                            fragments))
    print("environment: %d structures" % ops_checked)


# ---------------------------------------------------------------- files
def g10(v):
    """One G10.4 field as the E-map writes it (the rule, written out again)."""
    n = abs(v)
    if n == 0 or 0.099995 <= n < 9999.5:
        dec = 3 if n == 0 else 4 if n < 0.99995 else 3 if n < 9.9995 else 2 if n < 99.995 else 1 if n < 999.95 else 0
        t = "%.*f" % (dec, v) + ("." if dec == 0 else "")
        if len(t) > 6 and t.startswith("-0."):
            t = "-" + t[2:]
        return "%6s    " % t
    e = math.floor(math.log10(n)) + 1
    m = round(n / 10 ** e, 4)
    if m >= 1:
        m, e = m / 10, e + 1
    digits = "%.4f" % m  # 0.dddd
    t = ("-" + digits[1:]) if v < 0 else digits
    return "%s%s%s%02d" % (t, "E", "+" if e >= 0 else "-", abs(e))


FILE_GROUPS = ["P 1", "P -1", "P 1 21/c 1", "C 1 2/c 1", "P b c a", "R -3 :H", "I 41/a :2", "F m -3 m", "P 21 21 21",
               "P n a 21", "P 6", "A m m 2", "B 1 1 2/m", "I 2 3", "F d d 2"]


def genr_group(lines):
    g = sgtbx.space_group()
    for l in lines:
        if l.startswith("GENR"):
            g.expand_smx(sgtbx.rt_mx(l[4:].strip()))
    return g


def op_set(g):
    return sorted(op.mod_positive().as_xyz() for op in g.all_ops())


def check_files(tmp):
    # Element symbols.
    out = dump(["symbol %d" % z for z in range(0, 106)])
    for z, line in zip(range(0, 106), out):
        sym = line.split("[")[1][:2]
        want = "XX" if z in (0, 105) else "KU" if z == 104 else "%-2s" % tiny_pse.table(z).symbol().upper()
        if sym != want:
            fail("symbol of %d: %r, want %r" % (z, sym, want))
    # Scene files: the GENR lines build the group; the atoms their labels.
    n_groups = 0
    for k, sg in enumerate(FILE_GROUPS):
        xs = structure(sg, ["C", "O"], 70 + k)
        xs.add_scatterer(xray.scatterer(label="FE", site=(0.11, 0.23, 0.37), u=0.02, scattering_type="Fe"))
        g = xs.space_group()
        d = os.path.join(tmp, "zvt%d" % k)
        os.makedirs(d)
        text = jobs.cdr_text("scene %s" % sg, xs)
        if sg == "P 21 21 21":
            # Two SYMM blocks add up: the second after the cell content.
            lines = text.splitlines()
            i = lines.index("SYMM")
            ops = lines[i + 1:i + 5]
            lines[i + 3:i + 5] = []
            at = lines.index("&CONTROL /")
            lines[at:at] = ["SYMM"] + ops[2:]
            text = "\n".join(lines) + "\n"
        open(os.path.join(d, "Z.CDR"), "w").write(text)
        # Peaks: the atoms of the structure, lightest first, with their 1/m;
        # then three more than the cell holds.
        sites = [(sc.site, sc.multiplicity()) for sc in xs.scatterers()]
        peaks = [(s, 1.0 / (g.order_z() / m), 1.0 - 0.1 * i) for i, (s, m) in enumerate(sites)]
        peaks += [((0.3, 0.3, 0.3 + 0.1 * i), 1.0, 0.2) for i in range(3)]
        cmd = "peaks " + " ".join("%.6f %.6f %.6f %.8f %.4f" % (tuple(s) + (o, h)) for s, o, h in peaks)
        res = dump(["cdr Z.CDR", cmd, "vistalon Z"], cwd=d)
        if res[-1] != "ok":
            fail("%s: %s" % (sg, res))
            continue
        zvt = open(os.path.join(d, "Z.ZVT")).read().splitlines()
        if zvt[0] != "! File generated by LUMBRIX" or zvt[1] != "! " + ("scene %s" % sg).ljust(80):
            fail("%s: comment lines %r" % (sg, zvt[:2]))
        cell = [float(v) for v in zvt[2].split()[1:7]]
        if zvt[2][:4] != "CELL" or not zvt[2].endswith("  DISPLAY MULTIPLE") or max(
                abs(a - b) for a, b in zip(cell, xs.unit_cell().parameters())) > 1e-3:
            fail("%s: %r" % (sg, zvt[2]))
        genr = [l for l in zvt if l.startswith("GENR")]
        if any(len(l) not in (28, 80) for l in genr):
            fail("%s: GENR lines of %s characters" % (sg, sorted({len(l) for l in genr})))
        built = genr_group(genr)
        if op_set(built) != op_set(g):
            fail("%s: the GENR lines build a group of order %d, not the input's %d" % (sg, built.order_z(),
                                                                                       g.order_z()))
        if zvt[len(genr) + 3] != "BOX  -0.5 1.5  -0.5 1.5  -0.5 1.5":
            fail("%s: no BOX line after the GENR lines" % sg)
        atoms = zvt[len(genr) + 4:]
        # The labels: types heaviest first, each until its count in the cell is used up.
        content = xs.unit_cell_content()
        types = sorted(content, key=lambda e: -tiny_pse.table(e).atomic_number())
        bounds, c = [], 0
        for e in types:
            c += round(content[e])
            bounds.append((c, e.upper()))
        n = 0
        for i, ((s, o, h), line) in enumerate(zip(peaks, atoms)):
            n = int(n + g.order_z() * o + 1e-3)
            want = next((e for c, e in bounds if n <= c), "H")
            s32 = tuple(float(np.float32(float("%.6f" % v))) for v in s)  # as the peak list holds them
            o32 = float(np.float32(float("%.8f" % o)))
            want_line = "ATOM%4d %-2s %12.5f%12.5f%12.5f%9d%10.5f" % ((i + 1, want) + s32 + (nint(1000 * h), o32))
            if line != want_line:
                fail("%s: %r, expected %r" % (sg, line, want_line))
                break
        if len(atoms) != len(peaks):
            fail("%s: %d ATOM lines for %d peaks" % (sg, len(atoms), len(peaks)))
        n_groups += 1
    # E-maps: the G10.4 fields are the FOU.TMP core, section by section.
    n_maps = 0
    for sg, seed in (("P 1 21/c 1", 81), ("P 21 21 21", 82), ("R -3 :H", 83)):
        xs = structure(sg, ["C"] * 5 + ["O"], seed)
        d = os.path.join(tmp, "map%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "M.CDR"), xs)
        write_fas(os.path.join(d, "M.FAS"), xs)
        out = dump(["cdr M.CDR", "map M", "output M"], cwd=d)
        if out[-1] != "ok":
            fail("%s: %s" % (sg, out))
            continue
        w = out[1].split()
        nx, ny, nz = int(w[1]), int(w[2]), int(w[3])
        core = read_fou(os.path.join(d, "FOU.TMP"), nx, ny, nz)[1:-1, 1:-1, 1:-1]  # [k][j][i]
        lines = open(os.path.join(d, "M.MAP")).read().split("\n")
        if lines[0] != "$$GAXYZ  A" or lines[1] != " E-MAP FROM LUMBRIX".ljust(80):
            fail("%s: header %r" % (sg, lines[:2]))
        cell = [float(lines[2][10 * i:10 * i + 10]) for i in range(6)]
        want_cell = "".join(g10(float(np.float32(v))) for v in
                            [float(x) for x in open(os.path.join(d, "M.CDR")).read().splitlines()[2].split()])
        if lines[2] != want_cell or max(abs(a / b - 1) for a, b in zip(cell, xs.unit_cell().parameters())) > 5e-4:
            fail("%s: cell line %r, expected %r" % (sg, lines[2], want_cell))
        if lines[3] != "".join("%5d" % v for v in (nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1)):
            fail("%s: grid line %r" % (sg, lines[3]))
        per_section = (nx * ny + 7) // 8
        body = lines[4:]
        if body[-1] == "":
            body = body[:-1]
        if len(body) != per_section * nz:
            fail("%s: %d value lines, expected %d" % (sg, len(body), per_section * nz))
            continue
        bad = 0
        for k in range(nz):
            sec = body[k * per_section:(k + 1) * per_section]
            fields = [l[10 * m:10 * m + 10] for l in sec for m in range(len(l) // 10)]
            vals = core[k].ravel()  # j outer, i fastest
            if len(fields) != nx * ny or any(len(l) % 10 for l in sec):
                fail("%s: section %d holds %d fields" % (sg, k, len(fields)))
                break
            for f, v in zip(fields, vals):
                if f != g10(float(v)) or abs(float(f) - v) > 5e-4 * abs(v) + 1e-30 and abs(float(f) - v) > 0.5e-4:
                    bad += 1
                    if bad < 4:
                        fail("%s: section %d: %r for %r (expected %r)" % (sg, k, f, float(v), g10(float(v))))
        n_maps += 1
        print("files: %s E-map %d x %d x %d checked" % (sg, nx, ny, nz))
    print("files: 106 symbols, %d scene files, %d E-maps" % (n_groups, n_maps))


# ---------------------------------------------------------------- powder
POWDER_CASES = [
    # space group, Laue class number, elements, seed
    ("P 4", 4, ["C"] * 6 + ["O"], 91),
    ("I 41/a :2", 4, ["C"] * 5 + ["O"], 92),
    ("P 4/m m m", 5, ["C"] * 4, 93),
    ("P -3", 6, ["C"] * 6, 94),
    ("R -3 :H", 6, ["C"] * 5 + ["O"], 95),
    ("P -3 1 m", 7, ["C"] * 5, 96),
    ("P -3 m 1", 8, ["C"] * 5, 97),
    ("P 6", 9, ["C"] * 5, 98),
    ("P a -3", 11, ["C"] * 4 + ["O"], 99),
    ("P 21 21 21", 3, ["C"] * 6, 100),
]


def check_powder(tmp):
    from cctbx.sgtbx import lattice_symmetry
    n_marked_total = 0
    for sg, laue_class, elements, seed in POWDER_CASES:
        xs = structure(sg, elements, seed)
        uc = xs.unit_cell()
        g = xs.space_group()
        d = os.path.join(tmp, "pow%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "W.CDR"), xs)
        recs = jobs.pow_records(xs, 1.0)
        jobs.write_pow(os.path.join(d, "W.POW"), recs)
        out = dump(["cdr W.CDR", "xecpow W"], cwd=d)
        w = out[-1].split()
        if w[0] != "dmin":
            fail("%s: %s" % (sg, out[-1]))
            continue
        dmin, lc = float(w[1]), int(w[2])
        if lc != laue_class:
            fail("%s: Laue class %d, expected %d" % (sg, lc, laue_class))
        if abs(dmin - min(r[6] for r in recs)) > 1e-5:
            fail("%s: DMIN %.5f, the file's smallest d %.5f" % (sg, dmin, min(r[6] for r in recs)))
        lines = open(os.path.join(d, "LUMXASI.POW")).read().splitlines()
        if len(lines) != len(recs):
            fail("%s: %d lines in LUMXASI.POW for %d reflections" % (sg, len(lines), len(recs)))
            continue
        # The metric holohedry, its rotations acting on the indices.
        holo = lattice_symmetry.group(uc, max_delta=0.01)
        rots = [np.array(op.r().num()).reshape(3, 3) for op in holo.all_ops()]

        def orbit(h):
            out = set()
            for r in rots:
                t = tuple(int(v) for v in np.array(h) @ r)
                out.add(t)
                out.add(tuple(-v for v in t))
            return out
        groups = {}
        for r in recs:
            groups.setdefault(r[4], []).append(r)
        n_marked = 0
        for (h, fg, m, n, grp, tt, dd), line in zip(recs, lines):
            members = groups[grp]
            systematic = n > 1 and all(mm[0] in orbit(members[0][0]) for mm in members)
            want_n = -n if systematic and laue_class in (4, 6, 7, 8, 9, 11) else n
            f32 = lambda v: float(np.float32(float(v)))
            want = "%4d%4d%4d%16.4f%3d%3d%5d%8.3f%11.5f" % (h + (f32("%.3f" % fg), m, want_n, grp, f32("%.4f" % tt),
                                                              f32("%.5f" % dd)))
            if line != want:
                fail("%s: %r, expected %r%s" % (sg, line, want, " (systematic overlap)" if systematic else ""))
                break
            n_marked += want_n < 0
        n_marked_total += n_marked
        print("powder %-10s class %2d: %4d lines, %4d groups, %3d lines marked" % (sg, lc, len(recs), len(groups),
                                                                                    n_marked))
    if n_marked_total == 0:
        fail("no systematic overlap in the table")
    print("powder: %d structures" % len(POWDER_CASES))


def check_scapow(tmp):
    from cctbx import adptbx
    for sg, elements, seed, b_iso, scale in (("P 1 21/c 1", ["C"] * 14 + ["O"] * 2, 111, 3.0, 2.0),
                                             ("P 4", ["C"] * 14 + ["N"] * 2, 112, 2.0, 1.0),
                                             ("P b c a", ["C"] * 10 + ["O"] * 2, 113, 4.0, 0.5)):
        random.seed(seed)
        flex.set_random_seed(seed)
        xs = random_structure.xray_structure(space_group_info=sgtbx.space_group_info(sg), elements=elements,
                                             volume_per_atom=18, min_distance=1.3, general_positions_only=True,
                                             use_u_iso=True, random_u_iso=False, u_iso=adptbx.b_as_u(b_iso))
        d = os.path.join(tmp, "scapow%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "W.CDR"), xs)
        recs = jobs.pow_records(xs, 0.9, scale=scale)
        jobs.write_pow(os.path.join(d, "W.POW"), recs)
        out = dump(["cdr W.CDR", "xecpow W", "scapow %r" % min(r[6] for r in recs)], cwd=d)
        if not out[-1].startswith("wilson"):
            fail("%s: %s" % (sg, out[-1]))
            continue
        sk, bo = (float(v) for v in out[-1].split()[1:3])
        if abs(bo - b_iso) > 0.6 or abs(sk / scale - 1) > 0.12:
            fail("%s: BO %.3f SK %.3f, the structure's B %.2f and scale %.2f" % (sg, bo, sk, b_iso, scale))
        # The shells recomputed: counts, overlapped counts and the observed sums.
        shells = [[float(v) for v in l.split()[1:]] for l in out if l.startswith("shell")]
        lines = [l for l in open(os.path.join(d, "LUMXASI.POW")).read().splitlines()]
        n_ref = [0] * len(shells)
        n_ov = [0] * len(shells)
        o_sum = [0.0] * len(shells)
        c = 0
        for l in lines:
            m, n, dd, f = int(l[28:31]), int(l[31:34]), float(l[50:61]), float(l[12:28])
            c += 1
            s = np.float32(1) / (np.float32(2) * np.float32(dd))
            j = next((t for t, sh in enumerate(shells) if np.float32(sh[0]) < s <= np.float32(sh[1])), len(shells) - 1)
            n_ref[j] += m
            n_ov[j] += m if abs(n) > 1 else 0
            if c == abs(n):
                o_sum[j] += f * f
                c = 0
        for j, sh in enumerate(shells):
            if int(sh[5]) != n_ref[j] or int(sh[6]) != n_ov[j] or abs(sh[4] / o_sum[j] - 1) > 1e-4:
                fail("%s shell %d: N %d Nov %d O %.6g, numpy %d %d %.6g" % (sg, j + 1, sh[5], sh[6], sh[4], n_ref[j],
                                                                         n_ov[j], o_sum[j]))
        print("scapow %-10s BO %.3f (B %.1f), SK %.3f (scale %.2f), %d shells" % (sg, bo, b_iso, sk, scale,
                                                                                len(shells)))


def check_epow(tmp):
    f = np.float32
    for sg, elements, seed, dsfou in (("P 1 21/c 1", ["C"] * 14 + ["O"] * 2, 121, 0.0), ("P 4", ["C"] * 12, 122, 1.2),
                                      ("P -3", ["C"] * 10, 123, 0.0), ("P 21 21 21", ["C"] * 12, 124, 1.1)):
        xs = structure(sg, elements, seed)
        g = xs.space_group()
        d = os.path.join(tmp, "epow%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "W.CDR"), xs)
        recs = jobs.pow_records(xs, 0.95)
        jobs.write_pow(os.path.join(d, "W.POW"), recs)
        cmds = ["cdr W.CDR", "set DSFOU %r" % dsfou, "set ELIM 1.15", "xecpow W", "scapow %r" % min(r[6] for r in recs),
                "epow"]
        out = dump(cmds, cwd=d)
        head = [l for l in out if l.startswith("epow") or l.startswith("error")]
        if not head or not head[0].startswith("epow"):
            fail("%s: %s" % (sg, head or out[-1]))
            continue
        w = head[0].split()
        nlarge, nweak, novl, nmed, ngroup = (int(v) for v in w[1:6])
        sk, dmin, ew, eratio = (float(v) for v in w[6:10])
        erec = [l.split() for l in out if l.startswith("e ")]
        srec = [l.split() for l in out if l.startswith("s ")]
        lines = open(os.path.join(d, "LUMXASI.POW")).read().splitlines()
        pl = [(int(l[0:4]), int(l[4:8]), int(l[8:12]), f(float(l[12:28])), int(l[28:31]), int(l[31:34]),
               int(l[34:39]), f(float(l[50:61]))) for l in lines]
        bo = f(float([l for l in out if l.startswith("epow")][0] and 0) or 0)
        # The groups kept: every line within DSFOU of a group whole within it.
        kept_groups = {}
        for h, k, l, F, m, n, grp, dd in pl:
            if dd >= f(dsfou):
                kept_groups.setdefault(grp, []).append((h, k, l, F, m, n, dd))
        whole = [grp for grp, mem in kept_groups.items() if len(mem) == abs(mem[0][5])]
        want_ngroup = max(grp for grp in kept_groups if all(g2 in whole for g2 in kept_groups if g2 <= grp))
        if ngroup != want_ngroup:
            fail("%s: NGROUP %d, expected %d" % (sg, ngroup, want_ngroup))
        if len(erec) != sum(1 for r in pl if r[6] <= ngroup):
            fail("%s: E.TMP holds %d records" % (sg, len(erec)))
            continue
        # Shares: W(g) from the records' eps m sum f^2; every member of a group the same E.
        wgs = {}
        for r in erec:
            wgs[int(r[8])] = wgs.get(int(r[8]), 0.0) + float(r[5]) * int(r[6]) * float(r[11])
        by_group = {}
        for r, p in zip(erec, (q for q in pl if q[6] <= ngroup)):
            h = tuple(int(v) for v in r[1:4])
            want_h = tuple(-v for v in p[:3]) if p[2] < 0 else p[:3]
            if h != want_h:
                fail("%s: E.TMP %s for the line %s" % (sg, h, p[:3]))
                break
            if float(r[5]) != g.epsilon(h):
                fail("%s %s: epsilon %s, cctbx %d" % (sg, h, r[5], g.epsilon(h)))
                break
            e_want = float(r[9]) / math.sqrt(wgs[int(r[8])])
            if abs(float(r[4]) - e_want) > 2e-4 * max(1, e_want):
                fail("%s %s: E %s, F_abs / sqrt(W(g)) %.6f" % (sg, h, r[4], e_want))
                break
            by_group.setdefault(int(r[8]), set()).add(r[4])
        # Each member's own s^2 in its temperature factor: the members of a
        # group differ by the factor's change across the group's lines.
        # The scale: F_abs = F exp(BO s^2) / SK with SK^2 = sum of the groups' F^2 exp(2 BO s^2) over the
        # sum of eps m sum f^2 (every line kept when no group is cut).
        bo = [float(l.split()[2]) for l in out if l.startswith("wilson")][0]
        kept = [q for q in pl if q[6] <= ngroup]
        if dsfou == 0:
            o_sum, c = 0.0, 0
            for q in kept:
                c += 1
                if c == abs(q[5]):
                    o_sum += float(q[3]) ** 2 * math.exp(2 * bo * 0.25 / float(q[7]) ** 2)
                    c = 0
            sk_want = math.sqrt(o_sum / sum(wgs.values()))
            if abs(sk / sk_want - 1) > 2e-4:
                fail("%s: SK %.6f, numpy %.6f" % (sg, sk, sk_want))
        for r, q in zip(erec, kept):
            want = float(q[3]) * math.exp(bo * float(r[10])) / sk
            if abs(float(r[9]) / want - 1) > 2e-5:
                fail("%s %s: F_abs %s, numpy %.6f" % (sg, q[:3], r[9], want))
                break
        if any(max(float(v) for v in vals) > 1.02 * min(float(v) for v in vals) for vals in by_group.values()):
            fail("%s: members of a group with E more than 2 %% apart" % sg)
        # The class lists recomputed.
        es = [f(float(r[4])) for r in erec]
        ns = [int(r[7]) for r in erec]
        elim = f(1.15)

        def nint_(v):
            return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)

        def desc(i):
            return min(700, max(1, 701 - nint_(float(f(100) * es[i]))))

        def asc(i):
            return min(1000, max(1, nint_(float(f(1000) * es[i])) + 1))
        idx = range(len(erec))
        strong = sorted([i for i in idx if es[i] >= elim and ns[i] < 2], key=desc)
        rest = [i for i in idx if not (es[i] >= elim and ns[i] < 2)]
        n_w = min(nint_(float(f(1.05) * f(len(strong)))), len(rest))
        weak = sorted(rest, key=asc)[:n_w]
        lim = es[weak[-1]]
        # Stage 2: as many as lie at or below the limit, ranked again among all.
        weak = sorted(rest, key=asc)[:sum(1 for i in rest if es[i] <= lim)]
        lim = es[weak[-1]]
        wset = set(weak)
        over = sorted([i for i in idx if es[i] > lim and ns[i] > 1 and i not in wset], key=desc)
        med = sorted([i for i in idx if lim < es[i] < elim and ns[i] < 2 and i not in wset], key=desc)
        if (nlarge, nweak, novl, nmed) != (len(strong), len(weak), len(over), len(med)):
            fail("%s: lists %s, numpy %s; EW %r, numpy %r" % (sg, (nlarge, nweak, novl, nmed), (len(strong), len(weak),
                                                                                          len(over), len(med)), ew,
                                                               float(lim)))
            continue
        want = [tuple(erec[i][1:4]) for i in strong + weak + over + med]
        got = [tuple(r[1:4]) for r in srec]
        if want != got:
            first = next(k for k, (a, b) in enumerate(zip(want, got)) if a != b) if len(want) == len(got) else -1
            fail("%s: ESORT.TMP order differs from numpy's (first at slot %d)" % (sg, first + 1))
        if abs(ew - float(lim)) > 1e-6 or abs(eratio - len(weak) / len(strong)) > 1e-5:
            fail("%s: EW %.6f ERATIO %.5f, numpy %.6f %.5f" % (sg, ew, eratio, lim, len(weak) / len(strong)))
        eave, e2ave = float(w[10]), float(w[11])
        ms = [int(erec[i][6]) for i in strong + weak]
        want_e = sum(m * float(es[i]) for m, i in zip(ms, strong + weak)) / sum(ms)
        want_e2 = sum(m * float(es[i]) ** 2 for m, i in zip(ms, strong + weak)) / sum(ms)
        if abs(eave - want_e) > 1e-4 * want_e or abs(e2ave - want_e2) > 1e-4 * want_e2:
            fail("%s: EAVE %.6f E2AVE %.6f, numpy %.6f %.6f" % (sg, eave, e2ave, want_e, want_e2))
        if int(w[15]) != nint_(2.9 * math.sqrt(nlarge)):
            fail("%s: NCICLE %s for %d strong" % (sg, w[15], nlarge))
        rots = [np.array(op.r().num()).reshape(3, 3) for op in g.smx()]
        within = [q[:3] for q in pl if q[7] >= f(dsfou)]
        want_max = [max(abs(int(v)) for h in within for r in rots for v in [(np.array(h) @ r)[a]]) for a in range(3)]
        if [int(v) for v in w[12:15]] != want_max:
            fail("%s: maximum indices %s, numpy %s" % (sg, w[12:15], want_max))
        if len(set(strong + weak + over + med)) != len(strong + weak + over + med):
            fail("%s: a reflection in two lists" % sg)
        print("epow %-10s %4d records, %3d groups: %3d strong, %3d weak, %3d overlapped, %3d medium"
              % (sg, len(erec), ngroup, nlarge, nweak, novl, nmed))


def check_rvalues(tmp):
    """RVAL and RALL of the true structure given as the peak list, against the
    E.TMP of a refinement without cycles (the E as the normalisation gives
    them): near 0; the same structure with its atoms moved by 0.6 A: well
    above; no atom: the worst values and no denominator."""
    for sg, elements, seed in (("P 21 21 21", ["C"] * 8 + ["O"] * 2, 131), ("P 4", ["C"] * 6 + ["O"], 132),
                               ("P -3", ["C"] * 6, 133), ("P 6", ["C"] * 5 + ["N"], 134),
                               ("P 1 21/c 1", ["C"] * 9 + ["O"], 135)):
        xs = structure(sg, elements, seed)
        d = os.path.join(tmp, "rval%d" % seed)
        os.makedirs(d)
        write_cdr(os.path.join(d, "W.CDR"), xs)
        recs = jobs.pow_records(xs, 1.0)
        jobs.write_pow(os.path.join(d, "W.POW"), recs)
        cont = sorted({tiny_pse.table(sc.scattering_type).atomic_number() for sc in xs.scatterers()})

        def atoms(shift):
            rnd = random.Random(seed)
            rows = []
            uc = xs.unit_cell()
            for sc in xs.scatterers():
                v = [rnd.gauss(0, 1) for _ in range(3)]
                n = math.sqrt(sum(c * c for c in v))
                dx = uc.fractionalize([shift * c / n for c in v])
                site = [a + b for a, b in zip(sc.site, dx)]
                rows.append("%d %.6f %.6f %.6f 1.0" % ((cont.index(tiny_pse.table(sc.scattering_type).atomic_number())
                                                         + 1,) + tuple(site)))
            return "atoms " + " ".join(rows)
        cmds = ["cdr W.CDR", "set ELIM 1.15", "set NCICLE 0", "set NFOCUS 0", "xecpow W",
                "scapow %r" % min(r[6] for r in recs), "epow", "refpw 0.2", atoms(0.0), "wfoupw 0.7", atoms(0.6),
                "wfoupw 0.7", "atoms", "wfoupw 0.7"]
        out = [l for l in dump(cmds, cwd=d) if l.startswith("wfoupw") or l.startswith("error")]
        if len(out) != 3 or any(l.startswith("error") for l in out):
            fail("rvalues %s: %s" % (sg, out))
            continue
        (rv, ra, ns, ok), (rv2, ra2, _, _), (rv0, ra0, _, ok0) = [
            (float(w[1]), float(w[2]), int(w[3]), int(w[4])) for w in (l.split() for l in out)]
        n_sys = sum(1 for l in open(os.path.join(d, "LUMXASI.POW")) if int(l[31:34]) < 0)
        if not ok or ns == 0 or not (-0.01 <= rv < 2.0) or not (-0.01 <= ra < 1.0):
            fail("rvalues %s: the true model gives RVAL %.3f RALL %.3f over %d strong" % (sg, rv, ra, ns))
        if not (rv2 > 4 * max(rv, 1.0) and ra2 > 4 * max(ra, 0.5)):
            fail("rvalues %s: atoms moved by 0.6 A give RVAL %.3f RALL %.3f (true %.3f %.3f)" % (sg, rv2, ra2, rv, ra))
        if ok0 or rv0 != 1000.0 or ra0 != 200.0:
            fail("rvalues %s: no atom gives RVAL %r RALL %r defined %d" % (sg, rv0, ra0, ok0))
        print("rvalues %-10s %3d strong, %3d lines in systematic overlap: true RVAL %.3f RALL %.3f, moved %.1f %.1f"
              % (sg, ns, n_sys, rv, ra, rv2, ra2))


def main():
    tmp = tempfile.mkdtemp(prefix="lumbrix_peaks_oracle_")
    try:
        if MODE == "peaks":
            check_peaks(tmp)
        elif MODE == "environment":
            check_environment(tmp)
        elif MODE == "files":
            check_files(tmp)
        elif MODE == "powder":
            check_powder(tmp)
            check_scapow(tmp)
            check_epow(tmp)
            check_rvalues(tmp)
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
