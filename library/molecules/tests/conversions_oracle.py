#!/usr/bin/python3
"""Checks the coordinate converters of molecular_crystals against independent libraries.

usage: conversions_oracle.py <conversions_dump> cell|conversions|zmatrix|spherical|routes|formula

cell: Cr_Orth_cel of frame "A" against cctbx unit_cell.orthogonalization_matrix
  and gemmi UnitCell.orth; frame "C": Cr_Orth_cel^T Cr_Orth_cel against
  cctbx metrical_matrix; Orth_Cr_cel its inverse (numpy).
conversions: cartesian_to_fractional against Centre + gemmi fractionalize(R x),
  R from scipy Rotation ("E": angles phi + 90, chi - 90), and the way back to
  1e-6 of the fractional coordinates, on random triclinic cells.
zmatrix: get_z_from_cartesian against gemmi distance, angle and dihedral (the
  torsion is the mirror of gemmi's); zmatrix_to_cartesian against ASE's
  Z-matrix reader given the mirrored torsions (all distances, the handedness
  of every atom from the fourth); cartesian_to_zmatrix rebuilt by ASE.
spherical: both directions against numpy on 10,000 points, the poles and the origin.
routes: a placed molecule in a triclinic cell taken to fractional coordinates
  by ten routes and by the atom list: all give the sites of the first route,
  whose gemmi distances equal the Cartesian ones and which equal the oracle's
  Centre + fractionalize(R x).
formula: empiric_formula_molec against pymatgen Composition (counts, weight).
"""
import random
import subprocess
import sys

import gemmi  # a missing oracle fails the test
import numpy as np
from ase.io.zmatrix import parse_zmatrix
from cctbx import uctbx
from pymatgen.core import Composition
from scipy.spatial.transform import Rotation

FAILS = []


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print('FAIL', msg)


def run(dump, request):
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


def floats(line):
    return [float(v) for v in line.split()]


def random_cell(rng):
    while True:
        a, b, c = (rng.uniform(3, 20) for _ in range(3))
        al, be, ga = (rng.uniform(60, 120) for _ in range(3))
        ca, cb, cg = np.cos(np.radians([al, be, ga]))
        if 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 0.05:
            return (round(a, 4), round(b, 4), round(c, 4), round(al, 3), round(be, 3), round(ga, 3))


def rotation(kind, p, t, c):
    if kind == 'E':
        p, c = p + 90, c - 90
    return Rotation.from_euler('ZYZ', [p, t, c], degrees=True).as_matrix()


def fractionalize(cell, centre, rot, xyz):
    uc = gemmi.UnitCell(*cell)
    out = []
    for x in xyz:
        v = rot @ np.array(x)
        f = uc.fractionalize(gemmi.Position(*v))
        out.append(np.array([f.x, f.y, f.z]) + np.array(centre))
    return np.array(out)


def random_molecule(rng, n):
    return [[round(rng.uniform(-4, 4), 4) for _ in range(3)] for _ in range(n)]


# ---- cell ----

def check_cell(dump):
    rng = random.Random(11)
    cells = [random_cell(rng) for _ in range(200)] + [(10, 10, 10, 90, 90, 90), (5, 6, 7, 90, 100, 90)]
    req = ''.join('K %s %s %s %s %s %s %s\n' % (cell + (fr,)) for cell in cells for fr in 'AC')
    out = run(dump, req)
    assert len(out) == 4 * len(cells), len(out)
    k = 0
    for cell in cells:
        uc = uctbx.unit_cell(cell)
        gm = gemmi.UnitCell(*cell)
        for fr in 'AC':
            m = np.array(floats(out[k])).reshape(3, 3)
            inv = np.array(floats(out[k + 1])).reshape(3, 3)
            k += 2
            if fr == 'A':
                ref = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
                if not np.allclose(m, ref, atol=2e-5 * max(cell[:3])):
                    fail('cell %s frame A: %s against cctbx %s' % (cell, m.tolist(), ref.tolist()))
                g = np.array(gm.orth.mat.tolist())
                if not np.allclose(m, g, atol=2e-5 * max(cell[:3])):
                    fail('cell %s frame A against gemmi' % (cell,))
            g = np.array(uc.metrical_matrix())
            metric = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
            if not np.allclose(m.T @ m, metric, rtol=2e-5, atol=2e-4 * max(cell[:3]) ** 2 * 1e-2):
                fail('cell %s frame %s: metric differs' % (cell, fr))
            if not np.allclose(inv @ m, np.eye(3), atol=1e-5):
                fail('cell %s frame %s: Orth_Cr_cel is not the inverse' % (cell, fr))
    print('cell: %d cells' % len(cells))


# ---- conversions ----

def check_conversions(dump):
    rng = random.Random(5)
    cases = []
    for _ in range(300):
        cell = random_cell(rng)
        kind = rng.choice('EP')
        ang = (round(rng.uniform(-180, 180), 3), round(rng.uniform(0, 180), 3), round(rng.uniform(-180, 180), 3))
        centre = tuple(round(rng.uniform(-1, 2), 4) for _ in range(3))
        cases.append((cell, kind, ang, centre, random_molecule(rng, rng.randint(1, 12))))
    req = ''
    for cell, kind, ang, centre, xyz in cases:
        req += 'CF %s %s %s %s %s %s %s %s %s %s %s %s %s %d\n' % (cell + (kind,) + ang + centre + (len(xyz),))
        req += ''.join('%s %s %s\n' % tuple(x) for x in xyz)
    out = run(dump, req)
    pos = 0
    for cell, kind, ang, centre, xyz in cases:
        n = len(xyz)
        got = np.array([floats(out[pos + i]) for i in range(n)])
        assert out[pos + n] == 'BACK'
        back = np.array([floats(out[pos + n + 1 + i]) for i in range(n)])
        pos += 2 * n + 1
        want = fractionalize(cell, centre, rotation(kind, *ang), xyz)
        if not np.allclose(got, want, atol=2e-6 * (1 + np.abs(want).max()) * 4):
            fail('C->F cell %s %s %s: %s against %s' % (cell, kind, ang, got.tolist(), want.tolist()))
        # F -> C -> F: the way back, taken forward again by the oracle.
        again = fractionalize(cell, centre, rotation(kind, *ang), back.tolist())
        if not np.allclose(again, got, atol=1e-6 * (1 + np.abs(got).max()) * 4):
            fail('F->C->F cell %s: %s against %s' % (cell, again.tolist(), got.tolist()))
        if not np.allclose(back, np.array(xyz), atol=2e-5 * (1 + np.abs(np.array(xyz)).max()) * 4):
            fail('C->F->C cell %s: %s against %s' % (cell, back.tolist(), xyz))
    print('conversions: %d molecules' % len(cases))


# ---- zmatrix ----

def ase_positions(rows, n):
    """ASE's Z-matrix reader on our rows (d, theta, phi, n1, n2, n3), with the torsion mirrored."""
    lines = ['C']
    if n >= 2:
        lines.append('C 1 %r' % rows[1][0])
    if n >= 3:
        r = rows[2]
        lines.append('C %d %r %d %r' % (r[3], r[0], r[4], r[1]))
    for i in range(3, n):
        d, t, p, a, b, c = rows[i]
        lines.append('C %d %r %d %r %d %r' % (a, d, b, t, c, -p))
    return np.array(parse_zmatrix('\n'.join(lines)).positions)


def handedness(x, i):
    """Sign of (r2 - r1) . ((r3 - r1) x (ri - r1))."""
    return np.sign(np.dot(x[1] - x[0], np.cross(x[2] - x[0], x[i] - x[0])))


def compare_shapes(tag, ours, ref):
    n = len(ours)
    for i in range(n):
        for j in range(i):
            a, b = np.linalg.norm(ours[i] - ours[j]), np.linalg.norm(ref[i] - ref[j])
            if abs(a - b) > 2e-4 * (1 + b):
                fail('%s: distance %d-%d %.6f against %.6f' % (tag, i + 1, j + 1, a, b))
                return
    for i in range(3, n):
        h1, h2 = handedness(ours, i), handedness(ref, i)
        if h1 != h2 and abs(np.dot(ref[1] - ref[0], np.cross(ref[2] - ref[0], ref[i] - ref[0]))) > 1e-3:
            fail('%s: atom %d on the other side (mirror image)' % (tag, i + 1))
            return


def check_zmatrix(dump):
    rng = random.Random(7)
    # Per-atom geometry against gemmi.
    quads = []
    for _ in range(3000):
        quads.append([[round(rng.uniform(-3, 3), 4) for _ in range(3)] for _ in range(4)])
    req = ''.join('GZ %s\n' % ' '.join('%s' % v for p in q for v in p) for q in quads)
    out = run(dump, req)
    for q, line in zip(quads, out):
        d, t, p = floats(line)
        x, a, b, c = (gemmi.Position(*v) for v in q)
        wd = x.dist(a)
        wt = np.degrees(gemmi.calculate_angle(x, a, b))
        wp = -np.degrees(gemmi.calculate_dihedral(x, a, b, c))  # the mirror of gemmi's sign
        if abs(wp + 180) < 1e-3:
            wp = 180.0
        if abs(d - wd) > 1e-5 * (1 + wd) or abs(t - wt) > 2e-3:
            fail('GZ %s: d, theta %s %s against %s %s' % (q, d, t, wd, wt))
        dp = (p - wp + 180) % 360 - 180
        if abs(dp) > 5e-3 and np.linalg.norm(np.cross(np.subtract(q[2], q[1]), np.subtract(q[3], q[2]))) > 1e-2:
            fail('GZ %s: torsion %s against -gemmi %s' % (q, p, wp))

    # Z-matrix to Cartesian against ASE.
    zms = []
    for _ in range(200):
        n = rng.randint(1, 12)
        rows = [[0, 0, 0, 0, 0, 0]]
        if n >= 2:
            rows.append([round(rng.uniform(0.8, 2.0), 4), 0, 0, 1, 0, 0])
        if n >= 3:
            ref = rng.choice([1, 2])
            rows.append([round(rng.uniform(0.8, 2.0), 4), round(rng.uniform(60, 150), 3), 0, ref, 3 - ref, 0])
        for i in range(4, n + 1):
            refs = rng.sample(range(1, i), 3)
            rows.append([round(rng.uniform(0.8, 2.0), 4), round(rng.uniform(60, 150), 3),
                         round(rng.uniform(-179.9, 180), 3)] + refs)
        zms.append(rows)
    req = ''
    for rows in zms:
        req += 'ZC %d\n' % len(rows) + ''.join('%s %s %s %d %d %d\n' % tuple(r) for r in rows)
    out = run(dump, req)
    pos = 0
    for k, rows in enumerate(zms):
        n = len(rows)
        if out[pos] != 'OK':
            fail('ZC %d: %s' % (k, out[pos]))
            pos += 1
            continue
        ours = np.array([floats(out[pos + 1 + i]) for i in range(n)])
        pos += n + 1
        if not np.isfinite(ours).all():
            fail('ZC %d: not finite' % k)
            continue
        if abs(ours[0]).max() > 0 or (n >= 2 and (abs(ours[1][1:]).max() > 0 or ours[1][0] <= 0)):
            fail('ZC %d: atom 1 not at the origin or atom 2 not on +x' % k)
        if n >= 3 and (ours[2][2] != 0 or ours[2][1] <= 0):
            fail('ZC %d: atom 3 not in the xy plane with y > 0' % k)
        compare_shapes('ZC %d' % k, ours, ase_positions(rows, n))

    # Cartesian to Z-matrix with the connectivity search, rebuilt by ASE.
    mols = []
    for _ in range(100):
        n = rng.randint(3, 14)
        pts = [np.zeros(3)]
        while len(pts) < n:
            base = pts[rng.randrange(len(pts))]
            v = np.array([rng.gauss(0, 1) for _ in range(3)])
            p = base + 1.5 * v / np.linalg.norm(v)
            if min(np.linalg.norm(p - q) for q in pts) > 1.0:
                pts.append(p)
        mols.append([[round(float(c), 4) for c in p] for p in pts])
    req = ''
    for xyz in mols:
        req += 'CZ %d\n' % len(xyz) + ''.join('%s %s %s\n' % tuple(x) for x in xyz)
    out = run(dump, req)
    pos = 0
    for k, xyz in enumerate(mols):
        n = len(xyz)
        if out[pos] != 'OK':
            fail('CZ %d: %s' % (k, out[pos]))
            pos += 1
            continue
        rows, order = [], []
        for i in range(n):
            w = out[pos + 1 + i].split()
            order.append(int(w[0][1:]) - 1)
            rows.append([float(w[1]), float(w[2]), float(w[3]), int(w[4]), int(w[5]), int(w[6])])
        pos += n + 1
        ref = np.array(xyz)[order]
        compare_shapes('CZ %d' % k, ase_positions(rows, n), ref)
    print('zmatrix: %d quadruples, %d Z-matrices, %d molecules' % (len(quads), len(zms), len(mols)))


# ---- spherical ----

def check_spherical(dump):
    rng = np.random.default_rng(3)
    pts = rng.uniform(-10, 10, size=(10000, 3)).astype(np.float32)
    special = np.array([[0, 0, 2], [0, 0, -2], [0, 0, 0], [1, 1, 0], [3, 0, 4], [0, -1, 0], [-1, 0, 0],
                        [1e-7, -1e-7, 1]], dtype=np.float32)
    pts = np.vstack([pts, special])
    req = 'SP %d\n' % len(pts) + ''.join('%r %r %r\n' % tuple(float(v) for v in p) for p in pts)
    out = run(dump, req)
    n = len(pts)
    sph = np.array([floats(out[i]) for i in range(n)])
    assert out[n] == 'BACK'
    back = np.array([floats(out[n + 1 + i]) for i in range(n)])
    x = pts.astype(np.float64)
    r = np.linalg.norm(x, axis=1)
    with np.errstate(invalid='ignore', divide='ignore'):
        theta = np.where(r > 0, np.degrees(np.arccos(np.clip(x[:, 2] / r, -1, 1))), 0)
    phi = np.degrees(np.arctan2(x[:, 1], x[:, 0]))
    pole = (r == 0) | (np.radians(theta) < 1e-5) | (np.abs(np.radians(theta) - np.pi) < 1e-5)
    phi = np.where(pole, 0, phi)
    for i in range(n):
        dphi = (sph[i, 2] - phi[i] + 180) % 360 - 180
        if abs(sph[i, 0] - r[i]) > 2e-6 * (1 + r[i]) or abs(sph[i, 1] - theta[i]) > 2e-3 or abs(dphi) > 2e-3:
            fail('C->S %s: %s against %s' % (pts[i].tolist(), sph[i].tolist(), [r[i], theta[i], phi[i]]))
        if not pole[i] and np.abs(back[i] - x[i]).max() > 1e-5 * (1 + r[i]) * 4:
            fail('S->C %s: %s' % (pts[i].tolist(), back[i].tolist()))
    # The inverse formulae on the spherical values as they stand.
    s = sph.astype(np.float64)
    t, p = np.radians(s[:, 1]), np.radians(s[:, 2])
    want = np.stack([s[:, 0] * np.sin(t) * np.cos(p), s[:, 0] * np.sin(t) * np.sin(p), s[:, 0] * np.cos(t)], 1)
    if not np.allclose(back, want, atol=1e-4):
        fail('S->C differs from numpy on the spherical values')
    for want_row, got in (([2, 0, 0], sph[n - 8]), ([2, 180, 0], sph[n - 7]), ([0, 0, 0], sph[n - 6]),
                          ([5, 36.869896, 0], sph[n - 4]), ([1, 90, -90], sph[n - 3]), ([1, 90, 180], sph[n - 2])):
        if np.abs(np.array(want_row) - got).max() > 1e-4:
            fail('special point: %s against %s' % (got.tolist(), want_row))
    if sph[n - 1][2] != 0:
        fail('a direction within the pole tolerance keeps phi %s' % sph[n - 1][2])
    print('spherical: %d points' % n)


# ---- routes ----

def check_routes(dump):
    rng = random.Random(17)
    cases = []
    for _ in range(40):
        cell = random_cell(rng)
        kind = rng.choice('EP')
        ang = (round(rng.uniform(-180, 180), 3), round(rng.uniform(5, 175), 3), round(rng.uniform(-180, 180), 3))
        centre = tuple(round(rng.uniform(0, 1), 4) for _ in range(3))
        n = rng.randint(3, 10)
        pts = [np.array([rng.uniform(-0.5, 0.5) for _ in range(3)])]
        while len(pts) < n:
            base = pts[rng.randrange(len(pts))]
            v = np.array([rng.gauss(0, 1) for _ in range(3)])
            p = base + 1.4 * v / np.linalg.norm(v)
            if min(np.linalg.norm(p - q) for q in pts) > 1.0:
                pts.append(p)
        cases.append((cell, kind, ang, centre, [[round(float(c), 4) for c in p] for p in pts]))
    req = ''
    for cell, kind, ang, centre, xyz in cases:
        req += 'RT %s %s %s %s %s %s %s %s %s %s %s %s %s %d\n' % (cell + (kind,) + ang + centre + (len(xyz),))
        req += ''.join('L%d %s %s %s\n' % ((i + 1,) + tuple(x)) for i, x in enumerate(xyz))
    out = run(dump, req)
    pos = 0
    nroutes = 0
    for k, (cell, kind, ang, centre, xyz) in enumerate(cases):
        n = len(xyz)
        want = fractionalize(cell, centre, rotation(kind, *ang), xyz)
        uc = gemmi.UnitCell(*cell)
        while out[pos] != 'END':
            head = out[pos].split()
            name = head[1]
            if len(head) > 2:
                fail('case %d route %s: %s' % (k, name, ' '.join(head[2:])))
                pos += 1
                continue
            sites = {}
            for i in range(n):
                w = out[pos + 1 + i].split()
                sites[w[0]] = np.array([float(v) for v in w[1:]])
            pos += n + 1
            nroutes += 1
            got = np.array([sites['L%d' % (i + 1)] for i in range(n)])
            if not np.allclose(got, want, atol=2e-5):
                fail('case %d route %s: sites differ from the oracle by %g' % (k, name, np.abs(got - want).max()))
            for i in range(n):
                for j in range(i):
                    a = uc.orthogonalize(gemmi.Fractional(*got[i])).dist(uc.orthogonalize(gemmi.Fractional(*got[j])))
                    b = np.linalg.norm(np.subtract(xyz[i], xyz[j]))
                    if abs(a - b) > 2e-4 * (1 + b):
                        fail('case %d route %s: distance %d-%d %g against %g' % (k, name, i + 1, j + 1, a, b))
        pos += 1
    print('routes: %d molecules, %d routes' % (len(cases), nroutes))


# ---- formula ----

def check_formula(dump):
    rng = random.Random(23)
    elements = ['H', 'C', 'N', 'O', 'Fe', 'Cu', 'S', 'P', 'Cl', 'Na', 'U', 'Pb']
    species = {'Fe': ['Fe', 'Fe3+', 'FE'], 'C': ['C', 'C1', 'c'], 'O': ['O', 'O2-'], 'Cu': ['Cu', 'Cu2+']}
    cases = []
    for _ in range(300):
        n = rng.randint(1, 40)
        syms = [rng.choice(elements) for _ in range(n)]
        cases.append((syms, [rng.choice(species.get(s, [s])) for s in syms]))
    out = run(dump, ''.join('FM %d %s\n' % (len(sp), ' '.join(sp)) for _, sp in cases))
    for (syms, sp), line in zip(cases, out):
        w = line.split()
        formula, weight = w[0], float(w[1])
        comp = Composition({s: syms.count(s) for s in set(syms)})
        parsed = Composition(formula)
        if parsed.get_el_amt_dict() != comp.get_el_amt_dict():
            fail('%s: %s against %s' % (sp, formula, comp.formula))
        if abs(weight - float(comp.weight)) > 0.01 * len(syms):
            fail('%s: weight %s against %s' % (sp, weight, float(comp.weight)))
    print('formula: %d molecules' % len(cases))


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    {'cell': check_cell, 'conversions': check_conversions, 'zmatrix': check_zmatrix, 'spherical': check_spherical,
     'routes': check_routes, 'formula': check_formula}[mode](dump)
    if FAILS:
        print('%d failures' % len(FAILS))
        sys.exit(1)
    print('OK')


if __name__ == '__main__':
    main()
