#!/usr/bin/python3
"""Checks atom_module and geom_calculations against independent libraries.

usage: atoms_oracle.py <atoms_dump> record|uequiv|geometry|rotations|expansion|orbits|transf|eigen

record: the 292-byte stored form against Python struct, for random records.
uequiv: u_eq against cctbx adptbx.u_star_as_u_iso on triclinic cells.
geometry: distance_fr and angle_uv against uctbx.unit_cell.distance/angle;
  distance_and_sigma against cctbx.geometry.distance(...).variance, cells in
  both Cartesian frames; dihedral angles as the negative of
  ase.geometry.get_dihedrals (+-180 read as -180).
rotations: matrix_phithechi against scipy Rotation.from_euler('ZYZ');
  get_phithechi must rebuild M for random rotations and for rotations about +-z.
expansion: for every one of the 230 groups, random and exact special sites:
  the conventional count equals sgtbx site_symmetry.multiplicity(), the
  primitive one that divided by n_ltr, positions equal sym_equiv_sites modulo 1,
  occupancies occ * M / j; multi the same counts and positions.
orbits: set_orbits_inlist tags equal exactly when cctbx sym_equiv_sites say so.
transf: get_transf_list against pymatgen Structure.make_supercell.
eigen: the principal axes of the listing against adptbx eigensystem (sorted).
search: per atom, the multiset of distances up to dmax of calc_dist_angle,
  calc_dist_angle_sigma and set_tdist_coordination against cctbx
  crystal.pair_asu_table on random structures in P-1, P21/c, C2/c, R-3m
  (hexagonal axes), Fm-3m and Ia-3d with atoms inside, near faces and outside
  [0, 1); each distance's deviation against cctbx.geometry.distance(...).variance,
  cells built in both Cartesian frames.
  The angles of calc_dist_angle's listing against cctbx.geometry.angle.
p1: p1_dist against ase.neighborlist.neighbor_list('ijd') on P1 cells.
"""
import math
import random
import struct
import subprocess
import sys

import numpy as np
from cctbx import adptbx, crystal, geometry, sgtbx, uctbx  # a missing oracle fails the test
from scitbx.array_family import flex

RECORD = '<10s2s4siii3f3f3f3ifffifffi4s5s3x6f6ff6f6iff5ii10f'
FAILS = []


def run(dump, request):
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print('FAIL', msg)


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def rnd_cell(rng, triclinic=True):
    while True:
        a, b, c = (rng.uniform(3, 15) for _ in range(3))
        if triclinic:
            al, be, ga = (rng.uniform(60, 120) for _ in range(3))
        else:
            al = be = ga = 90.0
        try:
            uc = uctbx.unit_cell((a, b, c, al, be, ga))
        except RuntimeError:
            continue
        if uc.volume() > 0.3 * a * b * c:
            return [f32(v) for v in (a, b, c, al, be, ga)]


def fmt(values):
    return ' '.join(repr(float(v)) for v in values)


# ---------------------------------------------------------------- record

def check_record(dump):
    rng = random.Random(101)
    reqs, packed = [], []
    for _ in range(200):
        label = ''.join(rng.choice('ABCFOxyz0123_') for _ in range(rng.randint(1, 10)))
        chem = ''.join(rng.choice('FeOC') for _ in range(rng.randint(1, 2)))
        scatt = ''.join(rng.choice('Fe3+-O') for _ in range(rng.randint(0, 4)))
        u_type = rng.choice(['none', 'beta', 'u_ij', 'b_ij'])
        th_type = rng.choice(['isotr', 'aniso'])
        ints = lambda n: [rng.randint(-2**31, 2**31 - 1) for _ in range(n)]
        reals = lambda n: [f32(rng.uniform(-100, 100)) for _ in range(n)]
        active = [rng.randint(0, 1)]
        z, mult = ints(2)
        x, xs, xm, xr = reals(3), reals(3), reals(3), ints(3)
        occ = reals(3) + ints(1)
        biso = reals(3) + ints(1)
        u, us, ueq, um, ur = reals(6), reals(6), reals(1), reals(6), ints(6)
        ch, mo = reals(2)
        aux, nvar, vf = ints(5), ints(1), reals(10)
        numbers = active + [z, mult] + x + xs + xm + xr + occ + biso + u + us + ueq + um + ur + [ch, mo] + aux + nvar + vf
        reqs.append('R ' + ';'.join([label, chem, scatt, u_type, th_type,
                                     ' '.join(str(v) if isinstance(v, int) else repr(v) for v in numbers)]))
        pad = lambda s, n: s.encode().ljust(n)[:n]
        packed.append(struct.pack(RECORD, pad(label, 10), pad(chem, 2), pad(scatt, 4), active[0], z, mult,
                                  *x, *xs, *xm, *xr, *occ[:3], occ[3], *biso[:3], biso[3],
                                  pad(u_type, 4), pad(th_type, 5), *u, *us, *ueq, *um, *ur, ch, mo, *aux,
                                  *nvar, *vf))
    assert struct.calcsize(RECORD) == 292
    out = run(dump, '\n'.join(reqs) + '\n')
    for i, p in enumerate(packed):
        got, again = out[2 * i], out[2 * i + 1]
        if got != p.hex():
            fail('record %d: %s\n   want %s' % (i, got, p.hex()))
        if again != got:
            fail('record %d does not read back' % i)
    return len(packed)


# ---------------------------------------------------------------- u_eq

def check_uequiv(dump):
    rng = random.Random(7)
    cases = []
    for _ in range(300):
        cell = rnd_cell(rng)
        u = [f32(rng.uniform(0.005, 0.05)) for _ in range(3)] + [f32(rng.uniform(-0.004, 0.004)) for _ in range(3)]
        cases.append((cell, u))
    out = run(dump, ''.join('U %s %s\n' % (fmt(c), fmt(u)) for c, u in cases))
    for (cell, u), line in zip(cases, out):
        uc = uctbx.unit_cell(cell)
        want = adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, u))
        if abs(float(line) - want) > 2e-6 + 2e-5 * abs(want):
            fail('u_eq %s %s: %s, cctbx %s' % (cell, u, line, want))
    return len(cases)


# ---------------------------------------------------------------- geometry

def cart_cov(uc, s):
    o = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    return o @ np.diag(np.array(s) ** 2) @ o.T


def packed_upper(m):
    n = m.shape[0]
    return flex.double([float(m[i, j]) for i in range(n) for j in range(i, n)])


def check_geometry(dump):
    rng = random.Random(11)
    reqs, kinds = [], []
    for _ in range(300):
        cell = rnd_cell(rng)
        x0 = [f32(rng.uniform(-1, 2)) for _ in range(3)]
        x1 = [f32(rng.uniform(-1, 2)) for _ in range(3)]
        reqs.append('D %s %s %s' % (fmt(cell), fmt(x0), fmt(x1)))
        kinds.append(('D', cell, x0, x1))
        u = [f32(rng.uniform(-1, 1)) for _ in range(3)]
        v = [f32(rng.uniform(-1, 1)) for _ in range(3)]
        reqs.append('A %s %s %s' % (fmt(cell), fmt(u), fmt(v)))
        kinds.append(('A', cell, u, v))
    for k in range(300):
        cell = rnd_cell(rng)
        sig = [f32(rng.uniform(0, 0.01)) for _ in range(3)] + [f32(rng.uniform(0, 0.2)) for _ in range(3)]
        frame = 'A' if k % 2 else 'C'
        x0 = [f32(rng.uniform(0, 1)) for _ in range(3)]
        x1 = [f32(rng.uniform(0, 1)) for _ in range(3)]
        s0 = [f32(rng.uniform(0, 0.002)) for _ in range(3)]
        s1 = [f32(rng.uniform(0, 0.002)) for _ in range(3)]
        reqs.append('S %s %s %s %s %s %s %s' % (fmt(cell), fmt(sig), frame, fmt(x0), fmt(x1), fmt(s0), fmt(s1)))
        kinds.append(('S', cell, sig, x0, x1, s0, s1))
    for _ in range(300):
        pts = [[f32(rng.uniform(-3, 3)) for _ in range(3)] for _ in range(4)]
        reqs.append('H ' + ' '.join(fmt(p) for p in pts))
        kinds.append(('H', pts))
    out = run(dump, '\n'.join(reqs) + '\n')
    from ase.geometry import get_dihedrals  # a missing oracle fails the test
    for k, line in zip(kinds, out):
        if k[0] == 'D':
            uc = uctbx.unit_cell(k[1])
            want = uc.distance(k[2], k[3])
            if abs(float(line) - want) > 1e-5 + 3e-6 * want:
                fail('distance %s: %s, cctbx %s' % (k[1:], line, want))
        elif k[0] == 'A':
            uc = uctbx.unit_cell(k[1])
            want = uc.angle(k[2], (0, 0, 0), k[3])
            if want is not None and abs(float(line) - want) > 5e-3:
                fail('angle %s: %s, cctbx %s' % (k[1:], line, want))
        elif k[0] == 'S':
            _, cell, sig, x0, x1, s0, s1 = k
            uc = uctbx.unit_cell(cell)
            sites = (uc.orthogonalize(x0), uc.orthogonalize(x1))
            d = geometry.distance(sites)
            cov = np.zeros((6, 6))
            cov[:3, :3] = cart_cov(uc, s0)
            cov[3:, 3:] = cart_cov(uc, s1)
            cell_cov = np.diag(np.array(sig) ** 2)  # lengths in A^2, angles in degrees^2
            var = d.variance(packed_upper(cov), packed_upper(cell_cov), uc, sgtbx.rt_mx())
            dis, s = (float(v) for v in line.split())
            want = math.sqrt(max(var, 0))
            if abs(dis - d.distance_model) > 1e-4 or abs(s - want) > 2e-6 + 1e-3 * want:
                fail('sigma %s: %s %s, cctbx %s %s' % (k[1:], dis, s, d.distance_model, want))
        else:
            p = np.array(k[1], dtype=float)
            want = -get_dihedrals([p[1] - p[0]], [p[2] - p[1]], [p[3] - p[2]])[0]
            if want > 180 - 1e-9:
                want -= 360
            want = (want + 180) % 360 - 180
            got = float(line)
            diff = abs(got - want)
            if min(diff, 360 - diff) > 2e-3:
                fail('dihedral %s: %s, -ase %s' % (k[1], got, want))
    return len(kinds)


# ---------------------------------------------------------------- rotations

def check_rotations(dump):
    from scipy.spatial.transform import Rotation  # a missing oracle fails the test
    rng = np.random.default_rng(5)
    angles = [[f32(v) for v in (rng.uniform(-math.pi, math.pi), rng.uniform(0, math.pi),
                                rng.uniform(-math.pi, math.pi))] for _ in range(500)]
    out = run(dump, ''.join('M %s\n' % fmt(a) for a in angles))
    for a, line in zip(angles, out):
        want = Rotation.from_euler('ZYZ', a).as_matrix()
        got = np.array([float(v) for v in line.split()]).reshape(3, 3)
        if np.abs(got - want).max() > 2e-6:
            fail('matrix_phithechi %s:\n%s\nscipy\n%s' % (a, got, want))
    mats = [Rotation.random(random_state=int(s)).as_matrix() for s in rng.integers(0, 2**31, 10000)]
    for k in range(400):  # rotations about +z and -z (theta 0 and pi)
        ang = rng.uniform(-math.pi, math.pi)
        m = Rotation.from_euler('z', ang).as_matrix()
        if k % 2:
            m = Rotation.from_euler('ZYZ', [rng.uniform(-math.pi, math.pi), math.pi, ang]).as_matrix()
        mats.append(m)
    mats = [np.array([[f32(v) for v in row] for row in m]) for m in mats]
    out = run(dump, ''.join('P %s\n' % fmt(m.reshape(9)) for m in mats))
    for m, line in zip(mats, out):
        phi, theta, chi, err = line.split()
        if err != '0':
            fail('get_phithechi refused a rotation %s' % m.tolist())
            continue
        rebuilt = Rotation.from_euler('ZYZ', [float(phi), float(theta), float(chi)]).as_matrix()
        if np.abs(rebuilt - m).max() > 2e-5:
            fail('get_phithechi %s -> %s %s %s does not rebuild it' % (m.tolist(), phi, theta, chi))
    return len(angles) + len(mats)


# ---------------------------------------------------------------- groups

def build_group(dump_lines):
    mult, _ = (int(v) for v in dump_lines[0].split())
    sg = sgtbx.space_group()
    for t in dump_lines[1:1 + mult]:
        sg.expand_smx(sgtbx.rt_mx(t.strip()))
    return mult, sg


def same_sets_mod1(a, b, tol=2e-4):
    if len(a) != len(b):
        return False
    used = [False] * len(b)
    for p in a:
        for j, q in enumerate(b):
            if not used[j] and all(abs((x - y) - round(x - y)) <= tol for x, y in zip(p, q)):
                used[j] = True
                break
        else:
            return False
    return True


def group_lines(dump, number):
    out = run(dump, 'G %d\n' % number)
    return out


def special_sites(sg, rng):
    info = sgtbx.space_group_info(group=sg)
    table = info.wyckoff_table()
    sites = []
    for i in range(table.size()):
        pos = table.position(i)
        x = [rng.uniform(0, 1) for _ in range(3)]
        sites.append(pos.special_op() * x)
    return sites


def check_expansion(dump):
    rng = random.Random(3)
    checked = 0
    for number in range(1, 231):
        head = group_lines(dump, number)
        mult, sg = build_group(head)
        if mult <= 0 or sg.order_z() != mult:
            fail('group %d: built with %d operators, cctbx closes them to %d' % (number, mult, sg.order_z()))
            continue
        uc = sgtbx.space_group_info(group=sg).any_compatible_unit_cell(volume=1000)
        sps = crystal.special_position_settings(crystal.symmetry(unit_cell=uc, space_group=sg),
                                                min_distance_sym_equiv=0.001)
        sites = [[rng.uniform(-0.5, 1.5) for _ in range(3)] for _ in range(3)] + special_sites(sg, rng)
        sites = [[f32(v) for v in s] for s in sites]
        req = 'G %d\n' % number + ''.join('X %s\n' % fmt(s) for s in sites)
        out = run(dump, req)[1 + mult:]
        at = 0
        for s in sites:
            conv, prim, mprim, mconv, jprim, jconv = (int(v) for v in out[at].split())
            at += 1
            exp = [[float(v) for v in out[at + i].split()] for i in range(conv)]
            at += conv
            mpos = [[float(v) for v in out[at + i].split()] for i in range(mconv)]
            at += mconv
            ss = sps.site_symmetry(s)
            m = ss.multiplicity()
            n_ltr = sg.n_ltr()
            want = [list(c) for c in sgtbx.sym_equiv_sites(ss).coordinates()]
            tag = 'group %d site %s' % (number, s)
            if conv != m or mconv != m or jconv != m:
                fail('%s: conventional %d, multi %d (mult %d), cctbx %d' % (tag, conv, mconv, jconv, m))
            if prim != m // n_ltr or mprim != m // n_ltr or jprim != m // n_ltr:
                fail('%s: primitive %d, multi %d (mult %d), cctbx %d / %d' % (tag, prim, mprim, jprim, m, n_ltr))
            if not same_sets_mod1([p[:3] for p in exp], want):
                fail('%s: expansion positions differ from sym_equiv_sites' % tag)
            if not same_sets_mod1(mpos, want):
                fail('%s: multi positions differ from sym_equiv_sites' % tag)
            for p in exp:
                if conv and abs(p[3] - mult / conv) > 1e-4:
                    fail('%s: occupancy %s, want %s' % (tag, p[3], mult / conv))
                    break
            checked += 1
    return checked


def check_orbits(dump):
    rng = random.Random(17)
    checked = 0
    for number in list(range(1, 231, 7)) + [225, 227, 230, 166, 194]:
        head = group_lines(dump, number)
        mult, sg = build_group(head)
        uc = sgtbx.space_group_info(group=sg).any_compatible_unit_cell(volume=1000)
        sps = crystal.special_position_settings(crystal.symmetry(unit_cell=uc, space_group=sg),
                                                min_distance_sym_equiv=0.001)
        seeds = [[rng.uniform(0, 1) for _ in range(3)] for _ in range(3)] + special_sites(sg, rng)[:3]
        pts = []
        for s in seeds:
            eq = list(sgtbx.sym_equiv_sites(sps.site_symmetry(s)).coordinates())
            for _ in range(3):
                p = rng.choice(eq)
                pts.append([f32(v + rng.randint(-1, 1)) for v in p])
        rng.shuffle(pts)
        req = 'G %d\nO %d\n' % (number, len(pts)) + ''.join('%s\n' % fmt(p) for p in pts)
        tags = [int(v) for v in run(dump, req)[1 + mult].split()]
        for i in range(len(pts)):
            eq = list(sgtbx.sym_equiv_sites(sps.site_symmetry(pts[i])).coordinates())
            for k in range(len(pts)):
                same = same_sets_mod1([pts[k]], [min(eq, key=lambda e: sum(abs((a - b) - round(a - b))
                                                                           for a, b in zip(e, pts[k])))])
                if (tags[i] == tags[k]) != same:
                    fail('group %d: points %s and %s tagged %d and %d, cctbx %s' %
                         (number, pts[i], pts[k], tags[i], tags[k], 'equivalent' if same else 'distinct'))
            checked += 1
        first = {}
        for t in tags:
            first.setdefault(t, len(first) + 1)
        if any(first[t] != t for t in tags):
            fail('group %d: orbit numbers not in order of first points: %s' % (number, tags))
    return checked


def check_transf(dump):
    from pymatgen.core import Lattice, Structure  # a missing oracle fails the test
    rng = random.Random(23)
    matrices = [[[2, 0, 0], [0, 1, 0], [0, 0, 1]], [[1, 1, 0], [-1, 1, 0], [0, 0, 1]],
                [[0, 1, 1], [1, 0, 1], [1, 1, 0]], [[3, 0, 0], [0, 2, 0], [0, 0, 2]],
                [[1, 2, 0], [0, 1, 0], [1, 0, 2]], [[-1, 0, 0], [0, 2, 1], [0, 1, 2]]]
    checked = 0
    for t in matrices * 5:
        n = rng.randint(1, 5)
        pts = [[f32(rng.uniform(-0.2, 1.2)) for _ in range(3)] for _ in range(n)]
        if n > 1:
            pts.append([f32(v + 1) for v in pts[0]])  # a repeat modulo the old lattice
        req = 'T %s %d\n' % (fmt(sum(t, [])), len(pts)) + ''.join('%s\n' % fmt(p) for p in pts)
        out = run(dump, req)
        count, ifail = (int(v) for v in out[0].split())
        got = [[float(v) for v in line.split()[:3]] for line in out[1:1 + count]]
        distinct = Structure(Lattice.cubic(5.0), ['Na'] * len(pts), pts)
        if len(pts) > 1:
            distinct.merge_sites(tol=1e-3, mode='delete')
        sup = distinct.copy()
        sup.make_supercell(t)
        want = [list(site.frac_coords) for site in sup]
        det = round(abs(np.linalg.det(np.array(t, dtype=float))))
        if ifail != 0 or count != det * len(distinct) or not same_sets_mod1(got, want, 1e-4):
            fail('transf %s of %s: %d points (ifail %d), pymatgen %d' % (t, pts, count, ifail, len(want)))
        checked += 1
    return checked


def check_eigen(dump):
    rng = random.Random(29)
    cases = []
    for _ in range(100):
        cell = rnd_cell(rng)
        uc = uctbx.unit_cell(cell)
        # A positive definite Cartesian tensor, then its beta.
        a = np.array([[rng.uniform(-0.1, 0.1) for _ in range(3)] for _ in range(3)])
        u_cart = a @ a.T + 0.005 * np.eye(3)
        u_star = adptbx.u_cart_as_u_star(uc, [u_cart[0, 0], u_cart[1, 1], u_cart[2, 2],
                                               u_cart[0, 1], u_cart[0, 2], u_cart[1, 2]])
        beta = [f32(v) for v in adptbx.u_star_as_beta(u_star)]
        cases.append((cell, beta))
    out = run(dump, ''.join('E %s %s\n' % (fmt(c), fmt(b)) for c, b in cases))
    blocks, cur = [], []
    for line in out:
        if line == 'END':
            blocks.append(cur)
            cur = []
        else:
            cur.append(line)
    for (cell, beta), block in zip(cases, blocks):
        uc = uctbx.unit_cell(cell)
        u_cart = adptbx.u_star_as_u_cart(uc, adptbx.beta_as_u_star(beta))
        es = adptbx.eigensystem(u_cart)
        want = sorted(es.values())
        rows = [l for l in block if l[25:39] in ('          ---(', '          --- ')]
        got = sorted(float(l[15:25]) for l in rows)
        ueq = [float(l.split(':')[1]) for l in block if 'Uequiv' in l][0]
        if len(rows) != 3 or any(abs(g - w) > 2e-5 for g, w in zip(got, want)):
            fail('eigenvalues %s %s: %s, cctbx %s' % (cell, beta, got, want))
        if abs(ueq - adptbx.u_cart_as_u_iso(u_cart)) > 1e-4:
            fail('Uequiv %s %s: %s, cctbx %s' % (cell, beta, ueq, adptbx.u_cart_as_u_iso(u_cart)))
        # Each eigenvector is a unit vector with U v = lambda v.
        m = np.array([[u_cart[0], u_cart[3], u_cart[4]], [u_cart[3], u_cart[1], u_cart[5]],
                      [u_cart[4], u_cart[5], u_cart[2]]])
        for l in rows:
            lam = float(l[15:25])
            v = np.array([float(l[39 + 11 * i:50 + 11 * i]) for i in range(3)])
            # The dump builds the cell with x along a, cctbx's frame.
            if abs(np.linalg.norm(v) - 1) > 1e-4 or np.abs(m @ v - lam * v).max() > 5e-5:
                fail('eigenvector %s of %s is not one of %s' % (v, lam, m.tolist()))
    return len(cases)


def asu_distances(uc, sg, sites, dmax):
    cs = crystal.symmetry(unit_cell=uc, space_group=sg)
    am = cs.asu_mappings(buffer_thickness=dmax)
    am.process_sites_frac(original_sites=flex.vec3_double(sites), min_distance_sym_equiv=0.0005)
    pat = crystal.pair_asu_table(asu_mappings=am)
    pat.add_all_pairs(distance_cutoff=dmax)
    out = []
    for i, dic in enumerate(pat.table()):
        ds = []
        rt_i_inv = am.get_rt_mx(i, 0).inverse()
        for j, groups in dic.items():
            for grp in groups:
                for j_sym in grp:
                    rt = rt_i_inv.multiply(am.get_rt_mx(j, j_sym))
                    ds.append((uc.distance(sites[i], rt * sites[j]), j, rt))
        out.append(ds)
    return out


def check_search(dump):
    rng = random.Random(31)
    specs = [(2, (5.1, 6.2, 7.3, 80, 95, 105)), (14, (5.5, 6.0, 7.0, 90, 100, 90)),
             (15, (9.0, 6.0, 7.0, 90, 110, 90)), (166, (5.0, 5.0, 12.0, 90, 90, 120)),
             (225, (7.0, 7.0, 7.0, 90, 90, 90)), (230, (9.0, 9.0, 9.0, 90, 90, 90))]
    checked = angles = 0
    for number, cell in specs:
        for frame in 'CA':
            for trial in range(3):
                n = rng.randint(2, 5)
                head = group_lines(dump, number)
                _, sg0 = build_group(head)
                sites = []
                while len(sites) < n:
                    k = len(sites)
                    x = [rng.uniform(0, 1) for _ in range(3)]
                    if k % 3 == 1:
                        x[rng.randint(0, 2)] = rng.choice([0.004, 0.996, 0.998])
                    # Clear of special positions: images closer than the search's
                    # duplicate test (0.001) would make the count depend on rounding.
                    near = False
                    for op in sg0.all_ops():
                        y = op * x
                        d = sum(abs((a - b) - round(a - b)) for a, b in zip(y, x))
                        near = near or 0 < d < 0.004
                    if near:
                        continue
                    if k % 3 == 2:
                        x = [v + rng.choice([-1, 1, 2]) for v in x]
                    sites.append([f32(v) for v in x])
                sig = [0.002 * (1 + rng.random()) for _ in range(3)] + [0.05 * rng.random() for _ in range(3)]
                sig = [f32(v) for v in sig]
                ssig = [[f32(rng.uniform(0, 0.003)) for _ in range(3)] for _ in sites]
                dmax = f32(rng.uniform(2.5, 4.0))
                cellf = [f32(v) for v in cell]
                req = 'N %d %r %s %d\n%s %s\n' % (number, dmax, frame, n, fmt(cellf), fmt(sig)) + ''.join(
                    '%s %s\n' % (fmt(p), fmt(s)) for p, s in zip(sites, ssig))
                out = run(dump, req)
                mult = int(out[0].split()[0])
                _, sg = build_group(out)
                rest = out[1 + mult:]
                uc = uctbx.unit_cell(cellf)
                want = asu_distances(uc, sg, sites, dmax)
                tag = 'group %d frame %s sites %s dmax %s' % (number, frame, sites, dmax)
                blocks = []
                for b in range(3):
                    err = rest[b * (n + 1)]
                    rows = rest[b * (n + 1) + 1: (b + 1) * (n + 1)]
                    if err != '0':
                        fail('%s: search %d stopped with an error' % (tag, b))
                    blocks.append([[float(v) for v in r.split()[1:]] for r in rows])
                for i in range(n):
                    w = sorted(d for d, _, _ in want[i] if d <= dmax - 1e-4)
                    edge = [d for d, _, _ in want[i] if abs(d - dmax) < 1e-4]
                    for b, name in enumerate(['calc_dist_angle', 'calc_dist_angle_sigma', 'set_tdist_coordination']):
                        vals = blocks[b][i][::2] if b == 1 else blocks[b][i]
                        got = sorted(v for v in vals if v <= dmax - 1e-4)
                        if len(got) != len(w) or any(abs(x - y) > 2e-4 for x, y in zip(got, w)):
                            fail('%s atom %d: %s %s, cctbx %s' % (tag, i + 1, name, got, w))
                    # Deviations: each distance of the sigma search against cctbx's variance of the pair.
                    pairs = blocks[1][i]
                    for dist, j, rt in want[i]:
                        x0, x1 = sites[i], rt * sites[j]
                        dd = geometry.distance((uc.orthogonalize(x0), uc.orthogonalize(x1)))
                        r = np.array(rt.r().as_double()).reshape(3, 3)
                        cov = np.zeros((6, 6))
                        cov[:3, :3] = cart_cov(uc, ssig[i])
                        # The image's coordinates carry the parent's deviations, as the search takes them.
                        cov[3:, 3:] = cart_cov(uc, ssig[j])
                        var = dd.variance(packed_upper(cov), packed_upper(np.diag(np.array(sig) ** 2)), uc, sgtbx.rt_mx())
                        s_want = math.sqrt(max(var, 0))
                        near = [pairs[2 * m + 1] for m in range(len(pairs) // 2) if abs(pairs[2 * m] - dist) < 2e-4]
                        if dist <= dmax - 1e-4 and not any(abs(s - s_want) <= 2e-6 + 2e-3 * s_want for s in near):
                            fail('%s atom %d distance %s: sigmas %s, cctbx %s' % (tag, i + 1, dist, near, s_want))
                    checked += 1
                if trial == 0:
                    angles += check_angles(dump, req.replace('N', 'W', 1), uc, tag)
    if angles == 0:
        fail('no angle was checked')
    return checked + angles


def check_angles(dump, req, uc, tag):
    """The three angles of each pair of arms in the listing against cctbx."""
    lines = run(dump, req)
    centre, n = None, 0
    for k, line in enumerate(lines):
        if line.startswith('   -  Angles around atom: '):
            centre = [float(line[31 + 8 * m:39 + 8 * m]) for m in range(3)]
        elif line.startswith('         (') and centre is not None:
            j = [float(line[18 + 8 * m:26 + 8 * m]) for m in range(3)]
            kk = [float(line[53 + 8 * m:61 + 8 * m]) for m in range(3)]
            got = [float(lines[k - 3 + m][28:36]) for m in range(3)]
            c, a, b = (uc.orthogonalize(p) for p in (centre, j, kk))
            want = [geometry.angle((a, c, b)).angle_model, geometry.angle((c, b, a)).angle_model,
                    geometry.angle((c, a, b)).angle_model]
            # The listing gives positions to 1e-4 of the cell: the angles carry
            # that rounding over the shortest side of the triangle.
            sides = [math.dist(a, c), math.dist(b, c), math.dist(a, b)]
            tol = 0.05 + math.degrees(4 * 0.5e-4 * max(uc.parameters()[:3]) * math.sqrt(3) / max(min(sides), 1e-6))
            if any(abs(g - w) > tol for g, w in zip(got, want)):
                fail('%s: angles %s at %s, %s, %s; cctbx %s' % (tag, got, centre, j, kk, want))
            n += 1
    return n


def check_p1(dump):
    from ase import Atoms  # a missing oracle fails the test
    from ase.neighborlist import neighbor_list
    rng = random.Random(37)
    checked = 0
    for trial in range(12):
        cell = rnd_cell(rng) if trial % 2 else [f32(rng.uniform(3, 9)) for _ in range(3)] + [90.0, 90.0, 90.0]
        n = rng.randint(1, 12)
        sites = [[f32(rng.uniform(-0.2, 1.2)) for _ in range(3)] for _ in range(n)]
        dmax = f32(rng.uniform(2.0, 6.0))
        out = run(dump, 'Q %r %d\n%s\n' % (dmax, n, fmt(cell)) + ''.join('%s\n' % fmt(p) for p in sites))
        if out[0] != '0':
            fail('p1_dist stopped with an error on %s' % sites)
            continue
        uc = uctbx.unit_cell(cell)
        at = Atoms('H%d' % n, scaled_positions=sites, cell=list(uc.parameters()), pbc=True)
        # ASE's frame puts a along x, as cctbx does; positions as given (not wrapped).
        at.set_scaled_positions(sites)
        ii, jj, dd = neighbor_list('ijd', at, float(dmax) + 1e-3)
        for i in range(n):
            want = sorted(d for a, d in zip(ii, dd) if a == i and d <= dmax - 1e-4)
            got = sorted(float(v) for v in out[1 + i].split()[1:] if float(v) <= dmax - 1e-4)
            if len(got) != len(want) or any(abs(x - y) > 2e-4 for x, y in zip(got, want)):
                fail('p1 cell %s sites %s dmax %s atom %d: %s, ase %s' % (cell, sites, dmax, i + 1, got, want))
            checked += 1
    return checked


CHECKS = {'record': check_record, 'uequiv': check_uequiv, 'geometry': check_geometry,
          'rotations': check_rotations, 'expansion': check_expansion, 'orbits': check_orbits,
          'transf': check_transf, 'eigen': check_eigen, 'search': check_search, 'p1': check_p1}


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    n = CHECKS[mode](dump)
    if FAILS:
        print('%s: %d of the checks failed' % (mode, len(FAILS)))
        sys.exit(1)
    if n == 0:
        print('%s: nothing was checked' % mode)
        sys.exit(1)
    print('%s: %d cases agree' % (mode, n))


if __name__ == '__main__':
    main()
