#!/usr/bin/python3
"""Runs Trelisk on generated .zkf files and checks its .tpcr against independent libraries.

usage: trelisk_oracle.py <trelisk>

Molecules of every kind (fractional MOLE and MOLEX blocks, Cartesian,
spherical and Z-matrix MOLEX blocks, angles of kind E and P) with random frame
points in random triclinic cells. The .tpcr is read by a fixed-width reader
made from the column tables of the blocks, and:
- Cr_Orth_cel of the input table against cctbx unit_cell.orthogonalization_matrix;
- the frame matrix against the frame built here with numpy, and the angles of
  the blocks against scipy Rotation.from_matrix(M).as_euler("ZYZ") (away from
  the poles);
- Cartesian block: P3 + Orth_Cr_cel (E xc) gives the fractional positions, E
  rebuilt with scipy from the angles of the molecule's kind ("E": phi + 90,
  chi - 90);
- spherical block against the Cartesian one (numpy);
- Z-matrix block: distances, angles and torsions (the mirror of the IUPAC
  sign) against numpy on the Cartesian block for the same N1, N2, N3; the
  Z-matrix rebuilt here and placed with the block's own centre and angles
  gives the fractional positions again.
"""
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from cctbx import uctbx  # a missing oracle fails the test
from scipy.spatial.transform import Rotation

FAILS = []


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print('FAIL', msg)


def random_cell(rng):
    while True:
        a, b, c = (round(rng.uniform(4, 15), 3) for _ in range(3))
        al, be, ga = (round(rng.uniform(65, 115), 2) for _ in range(3))
        ca, cb, cg = np.cos(np.radians([al, be, ga]))
        if 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 0.1:
            return (a, b, c, al, be, ga)


def chain(rng, n):
    """A molecule of n atoms, atom 1 at the origin, each bonded to an earlier one."""
    pts = [np.zeros(3)]
    while len(pts) < n:
        base = pts[rng.randrange(len(pts))]
        v = np.array([rng.gauss(0, 1) for _ in range(3)])
        p = base + rng.uniform(1.2, 1.6) * v / np.linalg.norm(v)
        if min(np.linalg.norm(p - q) for q in pts) > 1.1:
            pts.append(p)
    return [np.round(p, 4) for p in pts]


def dihedral_iupac(p0, p1, p2, p3):
    b0, b1, b2 = p1 - p0, p2 - p1, p3 - p2
    n1, n2 = np.cross(b0, b1), np.cross(b1, b2)
    return np.degrees(np.arctan2(np.dot(b1 / np.linalg.norm(b1), np.cross(n1, n2)), np.dot(n1, n2)))


def angle(a, b, c):
    u, v = a - b, c - b
    return np.degrees(np.arccos(np.clip(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v), -1, 1)))


def zmatrix_rows(xyz):
    """A Z-matrix of a chain in its own order: references the three atoms before."""
    rows = []
    for i, x in enumerate(xyz):
        if i == 0:
            rows.append((0, 0, 0, 0, 0, 0))
        elif i == 1:
            rows.append((np.linalg.norm(x - xyz[0]), 0, 0, 1, 0, 0))
        elif i == 2:
            rows.append((np.linalg.norm(x - xyz[1]), angle(x, xyz[1], xyz[0]), 0, 2, 1, 0))
        else:
            a, b, c = i - 1, i - 2, i - 3
            rows.append((np.linalg.norm(x - xyz[a]), angle(x, xyz[a], xyz[b]),
                         -dihedral_iupac(x, xyz[a], xyz[b], xyz[c]), a + 1, b + 1, c + 1))
    return rows


def place(rows):
    """Cartesian positions of Z-matrix rows in the Z-matrix's own frame (atom 1 at
    the origin, atom 2 on +x, atom 3 in the xy plane, y > 0)."""
    x = []
    for i, (d, t, p, n1, n2, n3) in enumerate(rows):
        if i == 0:
            x.append(np.zeros(3))
        elif i == 1:
            x.append(np.array([d, 0, 0]))
        elif i == 2:
            if n1 == 1:
                x.append(np.array([d * np.cos(np.radians(t)), d * np.sin(np.radians(t)), 0]))
            else:
                x.append(np.array([x[1][0] - d * np.cos(np.radians(t)), d * np.sin(np.radians(t)), 0]))
        else:
            a, b, c = x[n1 - 1], x[n2 - 1], x[n3 - 1]
            e1 = (b - a) / np.linalg.norm(b - a)
            nrm = np.cross(b - a, c - b)
            e3 = nrm / np.linalg.norm(nrm)
            e2 = np.cross(e3, e1)
            t, p = np.radians(t), np.radians(p)
            x.append(a + d * (np.cos(t) * e1 + np.sin(t) * np.cos(p) * e2 + np.sin(t) * np.sin(p) * e3))
    return x


def euler(kind, phi, theta, chi):
    if kind == 'E':
        phi, chi = phi + 90, chi - 90
    return Rotation.from_euler('ZYZ', [phi, theta, chi], degrees=True).as_matrix()


def make_case(rng, k):
    cell = random_cell(rng)
    uc = uctbx.unit_cell(cell)
    orth = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    frac = np.array(uc.fractionalization_matrix()).reshape(3, 3)
    kind = ['F', 'Fx', 'C', 'S', 'Z'][k % 5]
    akind = rng.choice('EP') if kind != 'F' else 'P'  # a MOLE block has no angle kind
    n = rng.randint(1 if kind == 'Z' else 3, 9)
    xyz = chain(rng, n)
    centre = np.round([rng.uniform(0, 1) for _ in range(3)], 4)
    # Frame points: P3 anywhere, P1 and P2 well apart and not on one line.
    while True:
        p3 = np.round([rng.uniform(-0.5, 1.5) for _ in range(3)], 5)
        p1 = np.round(p3 + [rng.uniform(-0.3, 0.3) for _ in range(3)], 5)
        p2 = np.round(p3 + [rng.uniform(-0.3, 0.3) for _ in range(3)], 5)
        u, v = orth @ (p1 - p3), orth @ (p2 - p3)
        if np.linalg.norm(u) > 1 and np.linalg.norm(v) > 1 and \
                np.linalg.norm(np.cross(u, v)) > 0.3 * np.linalg.norm(u) * np.linalg.norm(v):
            break
    lines = ['CELL %s %s %s %s %s %s' % cell]
    labels = ['A%d' % (i + 1) for i in range(n)]
    if kind in ('F', 'Fx'):
        rot = Rotation.random(random_state=rng.randrange(1 << 30)).as_matrix()
        sites = [centre + frac @ (rot @ x) for x in xyz]
        if kind == 'F':
            lines.append('MOLE %d m%d F' % (n, k))
        else:
            lines.append('MOLEX %d m%d F' % (n, k))
            lines.append('0.1 0.2 0.3 10 20 30 %s NONE' % akind)
            lines.append('0 0 0 0 0 0')
        for lab, s in zip(labels, sites):
            lines.append('%s C %.6f %.6f %.6f 0 0 0 1.5 1.0' % ((lab,) + tuple(s)))
    else:
        lines.append('MOLEX %d m%d %s' % (n, k, kind))
        lines.append('%s %s %s 0 0 0 %s NONE' % (tuple(centre) + (akind,)))
        lines.append('0 0 0 0 0 0')
        if kind == 'C':
            for lab, x in zip(labels, xyz):
                lines.append('%s C %.5f %.5f %.5f 0 0 0 1.5 1.0' % ((lab,) + tuple(x)))
        elif kind == 'S':
            for lab, x in zip(labels, xyz):
                r = np.linalg.norm(x)
                t = np.degrees(np.arccos(x[2] / r)) if r > 0 else 0
                p = np.degrees(np.arctan2(x[1], x[0])) if r > 0 else 0
                lines.append('%s C %.6f %.5f %.5f 0 0 0 1.5 1.0' % (lab, r, t, p))
        else:
            for lab, row in zip(labels, zmatrix_rows(xyz)):
                lines.append('%s C %.6f %.5f %.5f %d %d %d 1.5 1.0' % ((lab,) + tuple(row)))
    lines.append('XYZ_Frame %.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f' % (tuple(p1) + tuple(p2) + tuple(p3)))
    return dict(cell=cell, orth=orth, frac=frac, kind=kind, akind=akind, n=n, p=(p1, p2, p3), text='\n'.join(lines) + '\n')


def fixed(line, start, width):
    return float(line[start - 1:start - 1 + width])


def read_block(lines, title, n):
    """The atoms of one block by the column tables: per atom a dict."""
    i = lines.index(title)
    assert lines[i + 1] == '' and lines[i + 2].startswith('!Atom Typ') and lines[i + 3].startswith('!'), title
    k = i + 4
    atoms = []
    for j in range(n):
        l1, l2, l3, l4 = lines[k:k + 4]
        k += 4
        a = dict(label=l1[0:4].strip(), symbol=l1[5:9].strip(), x=[fixed(l1, 12 + 9 * m, 9) for m in range(3)],
                 b=fixed(l1, 39, 9), occ=fixed(l1, 48, 9))
        if j == 0:
            assert len(l1) == 86 and len(l3) == 86, (l1, l3)
            a.update(p6=fixed(l1, 57, 9), theta=fixed(l1, 66, 9), phi=fixed(l1, 75, 9), spc=int(l1[83:86]),
                     q=[fixed(l3, 3, 9), fixed(l3, 12, 9), fixed(l3, 21, 9)],
                     centre=[fixed(l3, 30 + 9 * m, 9) for m in range(3)], chi=fixed(l3, 57, 9),
                     sat=fixed(l3, 66, 9), deg=int(l3[74:80]), kind=int(l3[80:86]))
            assert l2 == ' ' * 11 + '     0.00' * 8 and l4 == '  ' + '     0.00' * 7, (l2, l4)
        else:
            assert len(l1) == 86 and len(l3) == 29, (l1, l3)
            a.update(q=[fixed(l3, 3, 9), fixed(l3, 12, 9), fixed(l3, 21, 9)], tail=l1[56:83])
            if title.startswith(' => Z-matrix'):
                a['conn'] = [int(l1[64 + 4 * m:68 + 4 * m]) for m in range(3)]
            else:
                assert l1[56:83] == ' ' * 20 + ' 0 0 0 ', l1
            assert l2 == ' ' * 11 + '     0.00' * 5 and l4 == '  ' + '     0.00' * 3, (l2, l4)
        atoms.append(a)
    return atoms


def read_table(lines):
    i = next(k for k, l in enumerate(lines) if l.startswith(' => Euler Matrix (get_euler_from_fract)'))
    rows = [[float(l[10 + 10 * m:20 + 10 * m]) for m in (0, 1, 2, 4, 5, 6, 8, 9, 10)] for l in lines[i + 1:i + 4]]
    rows = np.array(rows)
    return rows[:, 0:3], rows[:, 3:6].T, rows[:, 6:9]


def check_case(k, case, tpcr):
    lines = tpcr.split('\n')
    tag = 'case %d (%s, %s)' % (k, case['kind'], case['akind'])
    fm, points, orth = read_table(lines)
    if not np.allclose(orth, case['orth'], atol=2e-5):
        fail('%s: Cr_Orth_cel %s against cctbx %s' % (tag, orth.tolist(), case['orth'].tolist()))
    p1, p2, p3 = case['p']
    z = case['orth'] @ (p1 - p3)
    z /= np.linalg.norm(z)
    v = case['orth'] @ (p2 - p3)
    v /= np.linalg.norm(v)
    y = np.cross(z, v)
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    want = np.stack([x, y, z], 1)
    if not np.allclose(fm, want, atol=2e-5):
        fail('%s: frame %s against %s' % (tag, fm.tolist(), want.tolist()))
    n = case['n']
    sph = read_block(lines, ' => Spherical internal coordinates r,the,phi', n)
    car = read_block(lines, ' => Cartesian internal coordinates xc,yc,zc', n)
    zm = read_block(lines, ' => Z-matrix type: distance - bond angle - torsion angle', n)
    phi, theta, chi = sph[0]['phi'], sph[0]['theta'], sph[0]['chi']
    if 1 < theta < 179:
        sp = Rotation.from_matrix(want).as_euler('ZYZ', degrees=True)
        d = (np.array([phi, theta, chi]) - sp + 180) % 360 - 180
        if np.abs(d).max() > 2e-3:
            fail('%s: angles %s against scipy %s' % (tag, [phi, theta, chi], sp.tolist()))
    if (sph[0]['p6'], zm[0]['p6'], sph[0]['kind'], car[0]['kind'], zm[0]['kind']) != (1, 4, 0, 1, 3):
        fail('%s: P6 or KIND' % tag)
    # Cartesian block: P3 + Orth_Cr_cel (E xc) gives the sites.
    e = euler(case['akind'], car[0]['phi'], car[0]['theta'], car[0]['chi'])
    sites = np.array([a['x'] for a in car])
    cen = np.array(car[0]['centre'])
    if np.abs(cen - p3).max() > 1e-5:
        fail('%s: X0 Y0 Z0 %s against P3 %s' % (tag, cen.tolist(), p3.tolist()))
    xc = np.array([a['q'] for a in car])
    back = np.array([p3 + case['frac'] @ (e @ q) for q in xc])
    if np.abs(back - sites).max() > 3e-4:
        fail('%s: Cartesian block gives sites off by %g' % (tag, np.abs(back - sites).max()))
    # Spherical block against the Cartesian one.
    s = np.array([a['q'] for a in sph])
    t, p = np.radians(s[:, 1]), np.radians(s[:, 2])
    xs = np.stack([s[:, 0] * np.sin(t) * np.cos(p), s[:, 0] * np.sin(t) * np.sin(p), s[:, 0] * np.cos(t)], 1)
    if np.abs(xs - xc).max() > 2e-3:
        fail('%s: spherical block off the Cartesian one by %g' % (tag, np.abs(xs - xc).max()))
    for blk in (sph, zm):
        if [a['label'] for a in blk] != [a['label'] for a in car] or \
                np.abs(np.array([a['x'] for a in blk]) - sites).max() > 0:
            fail('%s: the blocks pair different atoms' % tag)
    # Z-matrix block against numpy on the Cartesian block.
    q = [np.array(a['q']) for a in zm]
    for j in range(1, n):
        refs = zm[j]['conn']
        d = np.linalg.norm(xc[j] - xc[refs[0] - 1])
        if abs(q[j][0] - d) > 2e-3:
            fail('%s atom %d: distance %g against %g' % (tag, j + 1, q[j][0], d))
        if j >= 2:
            th = angle(xc[j], xc[refs[0] - 1], xc[refs[1] - 1])
            if abs(q[j][1] - th) > 0.1:
                fail('%s atom %d: angle %g against %g' % (tag, j + 1, q[j][1], th))
        if j >= 3:
            a, b, c = xc[refs[0] - 1], xc[refs[1] - 1], xc[refs[2] - 1]
            ph = -dihedral_iupac(xc[j], a, b, c)
            # The Cartesian block has three decimals: the torsion is as good as
            # the atoms stand off the axis a-b.
            ab = (b - a) / np.linalg.norm(b - a)
            h = min(np.linalg.norm(np.cross(xc[j] - a, ab)), np.linalg.norm(np.cross(c - b, ab)))
            if abs((q[j][2] - ph + 180) % 360 - 180) > 0.05 + np.degrees(2e-3 / h):
                fail('%s atom %d: torsion %g against %g' % (tag, j + 1, q[j][2], ph))
    # The Z-matrix placed with its own centre and angles gives the sites again.
    rows = [(a['q'][0], a['q'][1], a['q'][2]) + tuple(a.get('conn', (0, 0, 0))) for a in zm]
    xz = place(rows)
    ez = euler(case['akind'], zm[0]['phi'], zm[0]['theta'], zm[0]['chi'])
    cz = np.array(zm[0]['centre'])
    back = np.array([cz + case['frac'] @ (ez @ x) for x in xz])
    if np.abs(back - sites).max() > 5e-4:
        fail('%s: Z-matrix block gives sites off by %g' % (tag, np.abs(back - sites).max()))


def main():
    trelisk = os.path.abspath(sys.argv[1])
    rng = random.Random(29)
    cases = [make_case(rng, k) for k in range(150)]
    with tempfile.TemporaryDirectory() as tmp:
        for k, case in enumerate(cases):
            path = os.path.join(tmp, 'case%d.zkf' % k)
            with open(path, 'w') as f:
                f.write(case['text'])
            r = subprocess.run([trelisk, path], capture_output=True, text=True, cwd=tmp, stdin=subprocess.DEVNULL)
            if r.returncode != 0 or ' => Molecule #' in r.stdout:
                fail('case %d: %s' % (k, r.stdout[-500:]))
                continue
            with open(os.path.join(tmp, 'case%d.tpcr' % k)) as f:
                tpcr = f.read()
            try:
                check_case(k, case, tpcr)
            except (AssertionError, ValueError, IndexError) as e:
                fail('case %d: unreadable block: %r' % (k, e))
    print('trelisk: %d molecules' % len(cases))
    if FAILS:
        print('%d failures' % len(FAILS))
        sys.exit(1)
    print('OK')


if __name__ == '__main__':
    main()
