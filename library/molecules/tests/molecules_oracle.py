#!/usr/bin/python3
"""Checks molecular_crystals against independent libraries.

usage: molecules_oracle.py <molecules_dump> euler|orient|readers|listing|connectivity

euler: set_euler_matrix "P" against scipy Rotation.from_euler('ZYZ') on a 15
  degree grid, "E" against the same at (phi + 90, theta, chi - 90); det +1.
orient: fix_orient_cartesian keeps all distances (scipy pdist); its frame
  against the Q factor of numpy QR of (r2 - r1, r3 - r1).
readers: generated MOLE/MOLEX files read by both readers: each value equals
  numpy.float32 of its word, both readers give the same molecules.
listing: write_molecule against the listing rendered here from the record.
connectivity: the bonded pairs against scipy cKDTree.query_pairs filtered by
  Dmin and H-H, on 10 to 2,000 atoms; the references of every atom below it,
  distinct, N1 the nearest bonded earlier atom.
"""
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from scipy.spatial import cKDTree  # a missing oracle fails the test
from scipy.spatial.distance import pdist
from scipy.spatial.transform import Rotation

FAILS = []


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print('FAIL', msg)


def run(dump, request):
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


def f32(v):
    return float(np.float32(v))


# ---- euler ----

def check_euler(dump):
    grid = []
    for phi in range(-180, 181, 15):
        for theta in range(0, 181, 15):
            for chi in range(-180, 181, 15):
                grid.append((phi, theta, chi))
    req = ''.join('E P %d %d %d\nE E %d %d %d\n' % (p, t, c, p, t, c) for p, t, c in grid)
    out = run(dump, req)
    assert len(out) == 2 * len(grid), len(out)
    for k, (p, t, c) in enumerate(grid):
        mp = np.array([float(v) for v in out[2 * k].split()]).reshape(3, 3)
        me = np.array([float(v) for v in out[2 * k + 1].split()]).reshape(3, 3)
        rp = Rotation.from_euler('ZYZ', [p, t, c], degrees=True).as_matrix()
        re = Rotation.from_euler('ZYZ', [p + 90, t, c - 90], degrees=True).as_matrix()
        if np.abs(mp - rp).max() > 2e-6:
            fail('P %s: %s against %s' % ((p, t, c), mp, rp))
        if np.abs(me - re).max() > 2e-6:
            fail('E %s: %s against %s' % ((p, t, c), me, re))
        for m in (mp, me):
            if abs(np.linalg.det(m) - 1) > 1e-5 or np.abs(m.T @ m - np.eye(3)).max() > 1e-5:
                fail('not a rotation at %s' % ((p, t, c),))
    print('euler: %d triples' % len(grid))


# ---- orient ----

def check_orient(dump):
    rng = np.random.default_rng(11)
    cases = []
    for _ in range(300):
        n = int(rng.integers(3, 25))
        xyz = rng.uniform(-8, 8, size=(n, 3)).astype(np.float32)
        cases.append(xyz)
    req = ''
    for xyz in cases:
        req += 'O %d\n' % len(xyz) + ''.join('%.9g %.9g %.9g\n' % tuple(map(float, p)) for p in xyz)
    out = run(dump, req)
    pos = 0
    for xyz in cases:
        n = len(xyz)
        if out[pos].startswith('ERR'):
            fail('refused: %s' % out[pos])
            pos += 1
            continue
        got = np.array([[float(v) for v in out[pos + i].split()] for i in range(n)])
        axes = np.array([float(v) for v in out[pos + n].split()]).reshape(3, 3)
        pos += n + 1
        x = xyz.astype(np.float64)
        if np.abs(pdist(got) - pdist(x)).max() > 2e-4:
            fail('distances changed, n=%d' % n)
        q, r = np.linalg.qr(np.column_stack([x[1] - x[0], x[2] - x[0]]))
        for j in range(2):
            if r[j, j] < 0:
                q[:, j] = -q[:, j]
        if np.abs(axes[:, 0] - q[:, 0]).max() > 1e-5 or np.abs(axes[:, 1] - q[:, 1]).max() > 1e-5:
            fail('frame: %s against QR %s' % (axes, q))
        if np.abs(axes[:, 2] - np.cross(q[:, 0], q[:, 1])).max() > 1e-5:
            fail('z axis not x cross y')
        if np.abs(got[0]).max() != 0 or abs(got[1][1]) > 1e-5 or abs(got[1][2]) > 1e-5 or got[1][0] <= 0:
            fail('atoms 1 and 2 not at the origin and on +x: %s' % got[:2])
        if abs(got[2][2]) > 1e-4 or got[2][1] <= 0:
            fail('atom 3 not in the xy plane with y > 0: %s' % got[2])
        # the rotation of the other atoms: frame coordinates of r - r1
        expect = (x - x[0]) @ axes
        if np.abs(got - expect).max() > 2e-4:
            fail('coordinates against the frame, n=%d' % n)
    print('orient: %d molecules' % len(cases))


# ---- readers ----

def word(rng):
    return '%.6f' % rng.uniform(-50, 50)


def gen_block(rng, idx):
    """A MOLE or MOLEX block: its text and the values it should give."""
    n = rng.randint(1, 12)
    kind = rng.choice(['C', 'F', 'S', 'Z', 'cart', 'frac'])
    molex = rng.random() < 0.6
    name = 'mol%d_%s' % (idx, ''.join(rng.choice('abcxyz') for _ in range(rng.randint(0, 10))))
    lines = ['%s %d %s %s' % ('MOLEX' if molex else rng.choice(['MOLE', 'mole', 'Molecule']), n, name, kind)]
    exp = {'name': name[:20], 'n': n, 'kind': kind[0].upper(), 'molex': molex}
    if molex:
        c = [word(rng) for _ in range(3)]
        o = [word(rng) for _ in range(3)]
        ang = rng.choice(['E', 'euler', 'P', 'x', 'polar'])
        th = rng.choice(['TLS', 'tls', 'T', 'TL', 'XLS', 'NONE', 'xxS'])
        lines.append(' '.join(c + o + [ang, th]))
        mc = [word(rng) for _ in range(6)]
        lines.append(' '.join(mc))
        exp['centre'] = [f32(float(v)) for v in c]
        exp['orient'] = [f32(float(v)) for v in o]
        exp['mcentre'] = [f32(float(v)) for v in mc[:3]]
        exp['morient'] = [f32(float(v)) for v in mc[3:]]
        exp['angles'] = 'E' if ang[0].upper() == 'E' else 'P'
        thu = (th.upper() + '   ')[:3]
        exp['thermal'] = thu
        for key, pos, cnt in (('t', 0, 6), ('l', 1, 6), ('s', 2, 9)):
            if thu[pos] == 'TLS'[pos]:
                v = [word(rng) for _ in range(cnt)]
                m = [word(rng) for _ in range(cnt)]
                lines.append(' '.join(v))
                if rng.random() < 0.3:
                    lines.append('! a comment between')
                lines.append(' '.join(m))
                exp[key] = [f32(float(x)) for x in v]
                exp['m' + key] = [f32(float(x)) for x in m]
            else:
                exp[key] = [0.0] * cnt
                exp['m' + key] = [0.0] * cnt
    atoms = []
    for i in range(1, n + 1):
        xyz = [word(rng) for _ in range(3)]
        if exp['kind'] == 'Z':
            conn = [i - 1 if i > 1 else 0, i - 2 if i > 2 else 0, i - 3 if i > 3 else 0]
        else:
            conn = [0, 0, 0] if rng.random() < 0.5 else [max(i - 1, 0), max(i - 2, 0), max(i - 3, 0)]
        b, o = word(rng), word(rng)
        vary = rng.random() < 0.4
        label = 'A%d' % i
        sym = rng.choice(['C', 'O', 'H', 'Fe3+'])
        fields = [label, sym] + xyz + [str(k) for k in conn] + [b, o]
        codes = []
        if vary:
            fields.append(rng.choice(['VARY', 'vary']))
            codes = [word(rng) for _ in range(rng.choice([3, 5]))]
        if rng.random() < 0.2:
            fields.append('! trailing words')
        lines.append('  '.join(fields))
        if vary:
            lines.append(' '.join(codes))
        mc = [f32(float(x)) for x in codes[:3]] if codes else [0.0] * 3
        atoms.append({
            'label': label, 'sym': sym,
            'xyz': [f32(float(x)) for x in xyz], 'conn': conn,
            'biso': f32(float(b)), 'occ': f32(float(o)),
            'm': mc + ([f32(float(codes[3])), f32(float(codes[4]))] if len(codes) == 5 else [0.0, 0.0]),
        })
    exp['atoms'] = atoms
    if exp['kind'] == 'Z':
        exp['connset'] = True
    else:
        exp['connset'] = all(a['conn'] != [0, 0, 0] or idx < 3 for idx, a in enumerate(atoms))
        ok = True
        for i, a in enumerate(atoms, 1):
            k4, k5, k6 = a['conn']
            wrong = k4 >= i or k5 >= i or k6 >= i
            if i == 3:
                wrong = wrong or k4 < 1 or k5 < 1
            if i > 3:
                wrong = wrong or min(k4, k5, k6) < 1
            if wrong:
                ok = False
        exp['connset'] = ok
    if exp['kind'] == 'Z' and n >= 2:
        atoms[1]['conn'] = [1, 0, 0]
    return lines, exp


def parse_record(lines, pos):
    rec = {}
    rec['name'] = lines[pos][5:]
    w = lines[pos + 1].split()
    rec['n'] = int(w[1])
    rec['kind'] = w[3]
    rec['incrystal'] = w[5] == '1'
    rec['connset'] = w[9] == '1'
    seg = lines[pos + 1]
    rec['angles'] = seg[seg.index('angles [') + 8]
    t0 = seg.index('thermal [') + 9
    rec['thermal'] = seg[t0:t0 + 3]
    pos += 2
    for key in ('centre', 'mcentre', 'orient', 'morient', 't', 'mt', 'l', 'ml', 's', 'ms', 'euler_mat'):
        w = lines[pos].split()
        assert w[0] == key, (w[0], key)
        rec[key] = [f32(float(v)) for v in w[1:]]
        pos += 1
    rec['atoms'] = []
    while pos < len(lines) and lines[pos].startswith('atom ['):
        s = lines[pos]
        label = s[6:12]
        sym = s[15:19]
        v = s[21:].split()
        rec['atoms'].append({'label': label, 'sym': sym, 'xyz': [f32(float(x)) for x in v[0:3]],
                             'conn': [int(x) for x in v[3:6]], 'biso': f32(float(v[6])), 'occ': f32(float(v[7])),
                             'm': [f32(float(x)) for x in v[8:13]]})
        pos += 1
    return rec, pos


def compare_molecule(tag, exp, rec):
    if rec['name'] != exp['name'] or rec['n'] != exp['n'] or rec['kind'] != exp['kind']:
        fail('%s header %s against %s' % (tag, (rec['name'], rec['n'], rec['kind']), exp))
        return
    if rec['incrystal'] != exp['molex'] or rec['connset'] != exp['connset']:
        fail('%s flags %s %s against %s %s' % (tag, rec['incrystal'], rec['connset'], exp['molex'], exp['connset']))
    if exp['molex']:
        for key in ('centre', 'orient', 'mcentre', 'morient', 't', 'mt', 'l', 'ml', 's', 'ms'):
            if rec[key] != exp[key]:
                fail('%s %s %s against %s' % (tag, key, rec[key], exp[key]))
        if rec['angles'] != exp['angles'] or rec['thermal'] != exp['thermal']:
            fail('%s angle/thermal kinds' % tag)
        r = Rotation.from_euler('ZYZ', np.array(exp['orient']) + ([90, 0, -90] if exp['angles'] == 'E' else 0),
                                degrees=True).as_matrix()
        if np.abs(np.array(rec['euler_mat']).reshape(3, 3) - r).max() > 2e-5:
            fail('%s Euler_Mat' % tag)
    for i, (a, b) in enumerate(zip(exp['atoms'], rec['atoms']), 1):
        if a['label'].ljust(6) != b['label'] or a['sym'].ljust(4)[:4] != b['sym']:
            fail('%s atom %d names %r %r' % (tag, i, b['label'], b['sym']))
        for key in ('xyz', 'conn', 'biso', 'occ', 'm'):
            if a[key] != b[key]:
                fail('%s atom %d %s: %s against %s' % (tag, i, key, b[key], a[key]))


def check_readers(dump):
    rng = random.Random(17)
    tmp = tempfile.mkdtemp(prefix='molecules_oracle_')
    files = 0
    for f in range(60):
        blocks = [gen_block(rng, f * 10 + k) for k in range(rng.randint(1, 4))]
        text = []
        for lines, _ in blocks:
            text.append('KEYWORD before the block %d' % rng.randint(0, 9))
            text.extend(lines)
        path = os.path.join(tmp, 'f%d.cfl' % f)
        with open(path, 'w') as fh:
            fh.write('\n'.join(text) + '\n')
        out = run(dump, 'M %s\n' % path)
        files += 1
        for reader, endtag in (('file', 'FILEEND'), ('var', 'VAREND')):
            got = []
            while out and out[0] == 'MOL':
                rec, pos = parse_record(out, 1)
                assert out[pos] == 'END'
                got.append(rec)
                out = out[pos + 1:]
            if not out[0].startswith(endtag):
                fail('%s: no end line: %s' % (reader, out[0]))
            msg = out[0][len(endtag) + 1:]
            want = 'Molecule not found in file!' if reader == 'file' else 'Not found Molecule'
            if msg != want:
                fail('%s: stopped with %r' % (reader, msg))
            out = out[1:]
            if len(got) != len(blocks):
                fail('%s %s: %d molecules read, %d written' % (path, reader, len(got), len(blocks)))
                continue
            for (lines, exp), rec in zip(blocks, got):
                compare_molecule('%s %s %s' % (path, reader, exp['name']), exp, rec)
        os.remove(path)
    os.rmdir(tmp)
    print('readers: %d files' % files)


# ---- listing ----

def F(w, d, v):
    s = '%*.*f' % (w, d, v)
    return '*' * w if len(s) > w else s


def I(w, v):
    s = '%*d' % (w, v)
    return '*' * w if len(s) > w else s


KIND_LINE = {'C': 'CARTESIAN COORDINATES', 'F': 'FRACTIONAL COORDINATES', 'S': 'SPHERICAL COORDINATES',
             'Z': 'Z-MATRIX'}
HEADS = {'C': 'Atom    Type        XC          YC          ZC    N1  N2  N3 ',
         'F': 'Atom    Type        X           Y           Z     N1  N2  N3 ',
         'S': 'Atom    Type    distance      Theta       Phi     N1  N2  N3 ',
         'Z': 'Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 '}


def render(rec):
    name = rec['name']
    k = rec['kind']
    out = ['', '', ' =>  MOLECULE of name :  ' + name,
           '            Type of Molecular description: ' + KIND_LINE.get(k.upper(), 'UNKNOWN '),
           '                          Number of atoms: ' + I(3, rec['n'])]
    pad = ' ' * 28
    if rec['incrystal']:
        out.append('         Fractional coordinates of centre: ' + ''.join(F(11, 5, v) for v in rec['centre']))
        out.append('                         Refinement codes: ' + ''.join(F(11, 5, v) for v in rec['mcentre']))
        head = ('   Orientation EULER angles (alp,bet,gam): ' if rec['angles'] == 'E'
                else '   Orientation POLAR angles (PHI,THE,CHI): ')
        out.append(head + ''.join(F(11, 5, v) for v in rec['orient']) + ' (radians:' +
                   ''.join(F(9, 5, v * 0.017453292519943295) for v in rec['orient']) + ')')
        out.append('                         Refinement codes: ' + ''.join(F(11, 5, v) for v in rec['morient']))
        th = rec['thermal']
        if th[0] == 'T':
            out.append('       T-tensor (T11,T22,T33,T12,T13,T23): ' + ''.join(F(11, 5, v) for v in rec['t']))
            out.append('                         Refinement codes: ' + ''.join(F(11, 5, v) for v in rec['mt']))
        if th[1] == 'L':
            out.append('       L-tensor (L11,L22,L33,L12,L13,L23): ' + ''.join(F(11, 5, v) for v in rec['l']))
            out.append('                         Refinement codes: ' + ''.join(F(11, 5, v) for v in rec['ml']))
        if th[2] == 'S':
            labels = ['       S-tensor             (S11,S12,S13): ', '     + Refinement codes     (S21,S22,S23): ',
                      '                            (S31,S32,S33): ']
            for i in range(3):
                out.append(labels[i] + ''.join(F(11, 5, v) for v in rec['s'][3 * i:3 * i + 3]) + '     ' +
                           ''.join(F(11, 5, v) for v in rec['ms'][3 * i:3 * i + 3]))
        out.append(pad + HEADS.get(k.upper(), 'Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ') +
                   '     Biso        Occ ')
    else:
        out.append(pad + HEADS.get(k.upper(), 'Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 '))
    for a in rec['atoms']:
        line = pad + a['label'] + '  ' + a['sym'] + ''.join(F(12, 5, v) for v in a['xyz']) + \
            ''.join(I(4, v) for v in a['conn'])
        if rec['incrystal']:
            line += F(12, 5, a['biso']) + F(12, 5, a['occ'])
            out.append(line)
            m = a['m']
            if any(abs(np.float32(v)) > np.float32(1e-5) for v in m):
                out.append(' ' * 40 + ''.join(F(12, 5, v) for v in m[:3]) + ' ' * 12 + F(12, 5, m[3]) + F(12, 5, m[4]))
        else:
            out.append(line)
    if k in 'CcFf':
        excluded = 'ZE  ' if rec['incrystal'] else 'DU  '
        s = np.zeros(3, dtype=np.float32)
        cnt = 0
        for a in rec['atoms']:
            if a['sym'] == excluded:
                continue
            s = (s + np.array(a['xyz'], dtype=np.float32)).astype(np.float32)
            cnt += 1
        if cnt:
            s = (s / np.float32(cnt)).astype(np.float32)
        out += ['', '', '  => Geometrical centre of molecule ( ' + name + ' ):' + ''.join(F(10, 5, float(v)) for v in s)]
    out += ['', '  => Euler Matrix of molecule ( ' + name + ' ):']
    e = rec['euler_mat']
    for i in range(3):
        out.append(pad + ''.join(F(10, 5, v) for v in e[3 * i:3 * i + 3]))
    return out


def check_listing(dump):
    rng = random.Random(23)
    tmp = tempfile.mkdtemp(prefix='molecules_listing_')
    count = 0
    for f in range(120):
        lines, exp = gen_block(rng, f)
        # dummy atoms now and then
        for j, l in enumerate(lines):
            if l.startswith('A') and rng.random() < 0.15:
                w = l.split('  ')
                w[1] = rng.choice(['ZE', 'DU'])
                lines[j] = '  '.join(w)
        path = os.path.join(tmp, 'l%d.cfl' % f)
        with open(path, 'w') as fh:
            fh.write('\n'.join(lines) + '\n')
        out = run(dump, 'L %s\n' % path)
        os.remove(path)
        rec, pos = parse_record(out, 0)
        assert out[pos] == 'LISTING', out[pos]
        got = out[pos + 1:-1]
        want = render(rec)
        count += 1
        if got != want:
            for a, b in zip(got + [''] * 5, want + [''] * 5):
                if a != b:
                    fail('listing %d:\n got  %r\n want %r' % (f, a, b))
                    break
    os.rmdir(tmp)
    print('listing: %d molecules' % count)


# ---- connectivity ----

def check_connectivity(dump):
    rng = np.random.default_rng(31)
    total = 0
    for n in (10, 30, 100, 400, 1000, 2000):
        for rep in range(3 if n <= 400 else 1):
            # random clouds of organic density, a few per cent hydrogen
            side = (n / 0.08) ** (1 / 3)
            xyz = rng.uniform(0, side, size=(n, 3)).astype(np.float32)
            syms = np.where(rng.random(n) < 0.3, 'H', rng.choice(['C', 'O', 'N', ' H', 'h'], n))
            dmin, dmax = [(0.6, 3.0), (0.9, 2.2), (0.0, 1.8)][rep % 3]
            req = 'B %d %.9g %.9g\n' % (n, dmin, dmax) + ''.join(
                '%s %.9g %.9g %.9g\n' % (s.strip() or 'X', *map(float, p)) for s, p in zip(syms, xyz))
            out = run(dump, req)
            end = out.index('END')
            got = set(tuple(map(int, l.split())) for l in out[:end])
            x64 = xyz.astype(np.float64)
            tree = cKDTree(x64)
            want = set()
            for i, j in tree.query_pairs(dmax * (1 + 1e-6)):
                i, j = min(i, j), max(i, j)
                d = np.float32(np.sqrt(np.sum((xyz[j] - xyz[i]).astype(np.float32) ** 2, dtype=np.float32)))
                if not (np.float32(dmin) <= d <= np.float32(dmax)):
                    continue
                if syms[i].strip() == 'H' and syms[j].strip() == 'H':
                    continue
                want.add((i + 1, j + 1))
            total += 1
            if got != want:
                extra = sorted(got - want)[:5]
                missing = sorted(want - got)[:5]
                fail('n=%d bonds: extra %s missing %s' % (n, extra, missing))
            rest = out[end + 1:]
            if rest[0].startswith('ERR'):
                # the molecule must then hold an atom that no breadth-first walk reaches
                adj = {i: set() for i in range(1, n + 1)}
                for i, j in want:
                    adj[i].add(j)
                    adj[j].add(i)
                seen, todo = {1}, [1]
                while todo:
                    a = todo.pop()
                    for b in adj[a]:
                        if b not in seen:
                            seen.add(b)
                            todo.append(b)
                if len(seen) == n:
                    fail('n=%d: connected molecule refused: %s' % (n, rest[0]))
                continue
            rows = [tuple(map(int, l.split())) for l in rest[1:1 + n]]
            old = [r[0] for r in rows]
            if sorted(old) != list(range(1, n + 1)):
                fail('n=%d: not a permutation' % n)
                continue
            pts = x64[np.array(old) - 1]
            bonded = {(min(a, b), max(a, b)) for a, b in want}
            for i in range(2, n + 1):
                refs = rows[i - 1][1:]
                need = min(i - 1, 3)
                r = refs[:need]
                if any(v < 1 or v >= i for v in r) or len(set(r)) != need:
                    fail('n=%d atom %d references %s' % (n, i, refs))
                    break
                cands = [k for k in range(1, i) if (min(old[k - 1], old[i - 1]), max(old[k - 1], old[i - 1])) in bonded]
                dist = {k: np.linalg.norm(pts[i - 1] - pts[k - 1]) for k in cands}
                if not cands or refs[0] not in cands or dist[refs[0]] > min(dist.values()) + 1e-5:
                    fail('n=%d atom %d: N1 %d not the nearest bonded earlier atom' % (n, i, refs[0]))
                    break
    print('connectivity: %d clouds' % total)


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    {'euler': check_euler, 'orient': check_orient, 'readers': check_readers, 'listing': check_listing,
     'connectivity': check_connectivity}[mode](dump)
    if FAILS:
        print('%d failures' % len(FAILS))
        sys.exit(1)
    print('OK')


if __name__ == '__main__':
    main()
