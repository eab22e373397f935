#!/usr/bin/python3
"""Checks maps_calculations against independent libraries.

usage: maps_oracle.py <maps_dump> statistics|resampling|blobs|structures

statistics: statistic_map against numpy float64 max, min, mean and std(ddof=0)
  on random maps of several sizes, units and offsets, constant maps and maps
  of tiny spread.
resampling: load_extendedmap (boxes with limits in [-1, 2], rising and
  falling, and the whole cell) and load_section (the three planes, indices
  0..n+1) against scipy.ndimage.map_coordinates(order=1, mode='grid-wrap') on
  random periodic maps.
blobs: Cartesian-isotropic Gaussians placed at every image of a few centres
  (general and special positions, cctbx operators) on grids of 24 to 96 in
  P-1, P21/c, C2/c, R-3m, P63/mmc, Fm-3m and Ia-3d: one peak per centre, its
  refined position within 1e-4 of the centre modulo the group, inside the
  asymmetric-unit box.
structures: maps of known structures computed with cctbx (structure factors,
  fft_map with resolution factor 1/4 and the group's symmetry) in the same
  groups, atoms on special positions and on cell faces: every atom found once
  within 0.1 A among the highest peaks, and those peaks matching cctbx maptbx
  peak_search's highest peaks within a grid step, modulo the group.
The groups are built by our set_spacegroup; cctbx rebuilds each from our
operators, so both work in one setting.
"""
import math
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
import scipy.ndimage
from cctbx import crystal, maptbx, sgtbx, uctbx, xray  # a missing oracle fails the test
from cctbx.array_family import flex

FAILS = []


def fail(msg):
    FAILS.append(msg)
    if len(FAILS) <= 30:
        print('FAIL', msg)


class Dump:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line, nlines=None):
        self.p.stdin.write(line + '\n')
        self.p.stdin.flush()
        first = self.p.stdout.readline()
        if not first:
            raise SystemExit('maps_dump died on: ' + line)
        return first

    def lines(self, n):
        return [self.p.stdout.readline() for _ in range(n)]


def write_map(path, a):
    np.asarray(a, dtype=np.float32).ravel(order='F').tofile(path)


def read_map(path, shape):
    return np.fromfile(path, dtype=np.float32).reshape(shape, order='F')


# ---------------------------------------------------------------- statistics

def check_statistics(dump, tmp):
    rng = np.random.default_rng(5)
    path = os.path.join(tmp, 'm.bin')
    maps = []
    for shape in [(1, 1, 1), (2, 3, 4), (17, 19, 23), (64, 64, 64), (7, 1, 5), (96, 80, 72)]:
        for scale in (1e-3, 1.0, 1e3):
            for offset in (0.0, 50.0):
                maps.append(((rng.standard_normal(shape) + offset) * scale).astype(np.float32))
    maps.append(np.full((3, 3, 3), 0.1, np.float32))
    maps.append(np.full((4, 4, 4), -7.25, np.float32))
    tiny = np.zeros((4, 4, 4), np.float32)
    tiny[::2] = 0.01
    maps.append(tiny)
    for m in maps:
        write_map(path, m)
        mx, mn, av, sg = (float(v) for v in dump.ask('stats %s %d %d %d' % ((path,) + m.shape)).split())
        d = m.astype(np.float64)
        tag = 'stats %s scale %.3g' % (m.shape, float(np.abs(d).max()))
        if np.float32(mx) != m.max() or np.float32(mn) != m.min():
            fail('%s: max/min %r %r, numpy %r %r' % (tag, mx, mn, m.max(), m.min()))
        mean, std = d.mean(), d.std(ddof=0)
        if abs(av - mean) > 1e-6 * (abs(mean) + std) + 1e-30:
            fail('%s: mean %r, numpy %r' % (tag, av, mean))
        if abs(sg - std) > 1e-5 * std + 1e-6 * abs(mean) * 1e-3:
            fail('%s: sigma %r, numpy %r' % (tag, sg, std))
    print('statistics: %d maps' % len(maps))


# ---------------------------------------------------------------- resampling

def wrap_interp(m, coords):
    return scipy.ndimage.map_coordinates(m.astype(np.float64), coords, order=1, mode='grid-wrap')


def check_resampling(dump, tmp):
    rng = np.random.default_rng(11)
    path, out = os.path.join(tmp, 'm.bin'), os.path.join(tmp, 'o.bin')
    boxes = sections = 0
    for shape in [(4, 5, 6), (16, 12, 20), (9, 9, 9), (1, 7, 3), (33, 2, 8)]:
        m = rng.standard_normal(shape).astype(np.float32)
        write_map(path, m)
        n = np.array(shape)
        spread = float(m.max() - m.min())
        trials = [[0.0, 1.0] * 3]
        while len(trials) < 25:
            lim = []
            for ax in range(3):
                st = float(rng.uniform(-1, 2))
                if len(trials) % 5 == 1:  # starts on nodes
                    st = float(rng.integers(0, n[ax] + 1)) / n[ax]
                # The points run upwards from the start: keep the last within 2.
                lim += [st, float(rng.uniform(max(-1.0, 2 * st - 2), 2))]
            trials.append(lim)
        for lim in trials:
            lim32 = [float(np.float32(v)) for v in lim]
            dump.ask('ext %s %d %d %d %s %s' % (path, shape[0], shape[1], shape[2],
                                               ' '.join('%.9g' % v for v in lim32), out))
            got = read_map(out, tuple(n + 1))
            axes = []
            for a in range(3):
                s, e = lim32[2 * a], lim32[2 * a + 1]
                axes.append((s + abs(e - s) / n[a] * np.arange(n[a] + 1)) * n[a])
            g = np.meshgrid(*axes, indexing='ij')
            want = wrap_interp(m, [g[0], g[1], g[2]])
            tol = (3e-4 * n.max() + 1e-5) * spread
            err = np.abs(got - want)
            if err.max() > tol:
                idx = np.unravel_index(err.argmax(), err.shape)
                fail('ext %s limits %s: at %s %r, scipy %r' % (shape, lim32, idx, got[idx], want[idx]))
            boxes += 1
        for _ in range(30):
            plane = int(rng.integers(1, 4))
            ia, ib, ip = {1: (0, 1, 2), 2: (1, 2, 0), 3: (2, 0, 1)}[plane]
            index = int(rng.integers(0, n[ip] + 2))
            p = index % (n[ip] + 1)
            p = 1 if p == 0 else p
            lim = [float(np.float32(v)) for v in rng.uniform(-1, 2, 4)]
            if rng.random() < 0.3:
                lim = [float(rng.integers(0, 9)) / 8 for _ in range(4)]
            na, nb = (int(v) for v in rng.integers(2, 13, 2))
            dump.ask('sect %s %d %d %d %d %d %s %d %d %s' % (path, shape[0], shape[1], shape[2], plane, index,
                                                           ' '.join('%.9g' % v for v in lim), na, nb, out))
            got = read_map(out, (na, nb))
            sl = np.take(m, p - 1, axis=ip)  # the remaining axes in order
            if plane == 3:  # axes left: x, z; the section's a is z, b is x
                sl = sl.T
            a = np.array([np.float32(lim[0]) + np.float32(lim[2] - lim[0]) * np.float32(i) / np.float32(na - 1)
                          for i in range(na)], np.float64)
            b = np.array([np.float32(lim[1]) + np.float32(lim[3] - lim[1]) * np.float32(j) / np.float32(nb - 1)
                          for j in range(nb)], np.float64)
            a, b = np.mod(a, 1.0), np.mod(b, 1.0)
            ga, gb = np.meshgrid(a * n[ia], b * n[ib], indexing='ij')
            want = wrap_interp(sl, [ga, gb])
            tol = (3e-4 * n.max() + 1e-5) * spread
            err = np.abs(got - want)
            if err.max() > tol:
                idx = np.unravel_index(err.argmax(), err.shape)
                fail('sect %s plane %d index %d limits %s %dx%d: at %s %r, scipy %r'
                     % (shape, plane, index, lim, na, nb, idx, got[idx], want[idx]))
            sections += 1
    print('resampling: %d boxes, %d sections' % (boxes, sections))


# ---------------------------------------------------------------- groups

GROUPS = [
    ('P -1', (5.1, 6.2, 7.3, 80, 95, 105)),
    ('P 1 21/c 1', (5.5, 6.0, 7.0, 90, 100, 90)),
    ('C 1 2/c 1', (9.0, 6.0, 7.0, 90, 110, 90)),
    ('R -3 m', (5.0, 5.0, 12.0, 90, 90, 120)),
    ('P 63/m m c', (4.0, 4.0, 6.5, 90, 90, 120)),
    ('F m -3 m', (7.0, 7.0, 7.0, 90, 90, 90)),
    ('I a -3 d', (9.0, 9.0, 9.0, 90, 90, 90)),
]


def our_group(dump, symbol):
    mult = int(dump.ask('group ' + symbol))
    ops = []
    for line in dump.lines(mult):
        v = line.split()
        r = np.array([int(x) for x in v[:9]]).reshape(3, 3)
        t = np.array([float(x) for x in v[9:]])
        ops.append((r, t))
    sg = sgtbx.space_group()
    for r, t in ops:
        terms = []
        for i in range(3):
            s = ''
            for j, c in enumerate('xyz'):
                if r[i, j]:
                    s += ('+' if r[i, j] > 0 else '-') + c
            f = Fraction(float(t[i])).limit_denominator(24)
            if f:
                s += '+%s' % f if f > 0 else '%s' % f
            terms.append(s.lstrip('+'))
        sg.expand_smx(sgtbx.rt_mx(','.join(terms)))
    if sg.order_z() != mult:
        fail('%s: cctbx closes our %d operators to %d' % (symbol, mult, sg.order_z()))
    return ops, sg


class Metric:
    def __init__(self, cell, ops):
        self.uc = uctbx.unit_cell(cell)
        self.o = np.array(self.uc.orthogonalization_matrix()).reshape(3, 3)
        self.ops = ops

    def images(self, x):
        return np.array([r @ np.asarray(x, float) + t for r, t in self.ops])

    def sym_distance(self, x, y):
        """Shortest distance from y to an image of x, lattice translations included."""
        d = self.images(x) - np.asarray(y, float)
        d -= np.round(d)
        return float(np.min(np.linalg.norm(d @ self.o.T, axis=1)))

    def sym_frac_offset(self, x, y):
        d = self.images(x) - np.asarray(y, float)
        d -= np.round(d)
        return float(np.min(np.max(np.abs(d), axis=1)))

    def distinct_images(self, x):
        imgs = self.images(x)
        imgs -= np.floor(imgs)
        d = imgs[:, None, :] - imgs[None, :, :]
        d -= np.round(d)
        near = np.linalg.norm(d @ self.o.T, axis=-1) <= 1e-6
        keep = [i for i in range(len(imgs)) if not near[i, :i].any()]
        return imgs[keep]

    def min_separation(self, a, b):
        """Shortest distance between the points of a and those of b (lattice included)."""
        if len(a) == 0 or len(b) == 0:
            return math.inf
        d = a[:, None, :] - b[None, :, :]
        d -= np.round(d)
        return float(np.min(np.linalg.norm(d @ self.o.T, axis=-1)))


def peaks(dump, path, shape, npeaks, cell, symbol, abs_switch=0):
    head = dump.ask('peaks %s %d %d %d %d %d %s %s' % (path, shape[0], shape[1], shape[2], npeaks, abs_switch,
                                                     ' '.join('%.9g' % v for v in cell), symbol)).split()
    asu = [float(v) for v in head[1:]]
    count = int(dump.lines(1)[0])
    rows = [[float(v) for v in line.split()] for line in dump.lines(count)]
    return asu, rows


def grid_for(uc, sg, step):
    cg = maptbx.crystal_gridding(uc, d_min=4 * step, resolution_factor=0.25,
                                 space_group_info=sgtbx.space_group_info(group=sg),
                                 symmetry_flags=maptbx.use_space_group_symmetry)
    return cg.n_real()


def in_box(p, asu):
    """Inside the asymmetric-unit box (upper ends + 0.002). Images are reduced
    into [0, 1) before the test, so a box with a negative lower bound (I a -3 d)
    can leave a peak with no image inside; such boxes are not checked."""
    if min(asu[:3]) < 0:
        return True
    return all(asu[c] <= p[c] <= asu[c + 3] + 0.002 for c in range(3))


# ---------------------------------------------------------------- blobs

SPECIAL = {  # one centre on a special position per group
    'P -1': (0.0, 0.5, 0.5), 'P 1 21/c 1': (0.5, 0.0, 0.0), 'C 1 2/c 1': (0.0, 0.3, 0.25),
    'R -3 m': (0.0, 0.0, 0.5), 'P 63/m m c': (1 / 3, 2 / 3, 0.25), 'F m -3 m': (0.25, 0.25, 0.25),
    'I a -3 d': (0.125, 0.0, 0.25),
}


def check_blobs(dump, tmp):
    rng = np.random.default_rng(23)
    path = os.path.join(tmp, 'm.bin')
    checked = 0
    for symbol, cell in GROUPS:
        ops, sg = our_group(dump, symbol)
        met = Metric(cell, ops)
        grids = 0
        for step in (0.3, 0.2, 0.15, 0.1, 0.08):
            shape = grid_for(met.uc, sg, step)
            if max(shape) > 96 or min(shape) < 24:
                continue
            grids += 1
            gstep = max(cell[a] / shape[a] for a in range(3))
            w = 1.2 * gstep
            centres = [SPECIAL[symbol]]
            placed = met.distinct_images(centres[0])
            tries = 0
            while len(centres) < 4 and tries < 400:
                tries += 1
                c = rng.uniform(0, 1, 3)
                imgs = met.distinct_images(c)
                if len(imgs) != len(ops):  # general positions only, apart from the special one
                    continue
                if np.min(np.abs(imgs - np.round(imgs))) < 0.0015:  # refined positions snap to a face within 0.001
                    continue
                own = imgs[:, None, :] - imgs[None, :, :]
                own -= np.round(own)
                own = np.linalg.norm(own @ met.o.T, axis=-1) + np.eye(len(imgs)) * 1e9
                if own.min() < 8 * w or met.min_separation(imgs, placed) < 8 * w:
                    continue
                centres.append(tuple(c))
                placed = np.concatenate([placed, imgs])
            m = np.zeros(shape, np.float64)
            reach = int(math.ceil(5 * w / min(cell[a] / shape[a] for a in range(3)))) + 1
            off = np.arange(-reach, reach + 1)
            for ci, c in enumerate(centres):
                height = 1.0 - 0.1 * ci
                for p in met.distinct_images(c):
                    g = p * np.array(shape)
                    base = np.floor(g).astype(int)
                    ii, jj, kk = np.meshgrid(base[0] + off, base[1] + off, base[2] + off, indexing='ij')
                    frac = np.stack([ii / shape[0], jj / shape[1], kk / shape[2]], axis=-1) - p
                    r2 = np.sum((frac @ met.o.T) ** 2, axis=-1)
                    np.add.at(m, (ii % shape[0], jj % shape[1], kk % shape[2]), height * np.exp(-r2 / (2 * w * w)))
            write_map(path, m)
            asu, rows = peaks(dump, path, shape, len(centres) + 3, cell, symbol)
            tag = '%s grid %s' % (symbol, tuple(shape))
            if len(rows) != len(centres):
                fail('%s: %d peaks for %d blobs' % (tag, len(rows), len(centres)))
            for c in centres:
                hits = [r for r in rows if met.sym_frac_offset(c, r[:3]) <= 1e-4]
                if len(hits) != 1:
                    best = min((met.sym_frac_offset(c, r[:3]) for r in rows), default=None)
                    fail('%s: centre %s matched by %d peaks (closest %s)' % (tag, tuple(c), len(hits), best))
            for r in rows:
                if not in_box(r, asu):
                    fail('%s: peak %s outside the asymmetric-unit box %s' % (tag, r[:3], asu))
            checked += 1
        if grids < 2:
            fail('%s: %d grids of 24 to 96 points' % (symbol, grids))
    print('blobs: %d maps' % checked)


# ---------------------------------------------------------------- structures

STRUCTURES = {  # symbol: sites (special positions and cell faces included)
    'P -1': [(0.0, 0.5, 0.5), (0.5, 0.0, 0.0), (0.21, 0.33, 0.12), (0.71, 0.38, 0.29)],
    'P 1 21/c 1': [(0.0, 0.0, 0.0), (0.5, 0.0, 0.5), (0.23, 0.11, 0.31), (0.62, 0.28, 0.14)],
    'C 1 2/c 1': [(0.0, 0.0, 0.0), (0.0, 0.32, 0.25), (0.18, 0.12, 0.42), (0.36, 0.37, 0.11)],
    'R -3 m': [(0.0, 0.0, 0.0), (0.0, 0.0, 0.5), (0.0, 0.0, 0.25), (0.5, 0.0, 0.0)],
    'P 63/m m c': [(0.0, 0.0, 0.0), (1 / 3, 2 / 3, 0.25), (1 / 3, 2 / 3, 0.75)],
    'F m -3 m': [(0.0, 0.0, 0.0), (0.5, 0.5, 0.5), (0.25, 0.25, 0.25), (0.0, 0.0, 0.25)],
    'I a -3 d': [(0.0, 0.0, 0.0), (0.125, 0.0, 0.25), (0.375, 0.0, 0.25), (0.97, 0.05, 0.15)],
}


def check_structures(dump, tmp):
    path = os.path.join(tmp, 'm.bin')
    checked = 0
    for symbol, cell in GROUPS:
        ops, sg = our_group(dump, symbol)
        met = Metric(cell, ops)
        sites = STRUCTURES[symbol]
        cs = crystal.symmetry(unit_cell=cell, space_group=sg)
        sc = flex.xray_scatterer([xray.scatterer(label='Fe%d' % i, site=s, u=0.015, scattering_type='Fe')
                                  for i, s in enumerate(sites)])
        xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
        for d_min in (0.9, 0.6):
            fc = xs.structure_factors(d_min=d_min).f_calc()
            fm = fc.fft_map(resolution_factor=0.25, symmetry_flags=maptbx.use_space_group_symmetry)
            m = fm.real_map_unpadded().as_numpy_array()
            shape = m.shape
            write_map(path, m)
            n_at = len(sites)
            asu, rows = peaks(dump, path, shape, n_at + 10, cell, symbol)
            tag = '%s d_min %.2f grid %s' % (symbol, d_min, tuple(shape))
            top = rows[:n_at]
            for s in sites:
                hits = [r for r in top if met.sym_distance(s, r[:3]) <= 0.1]
                if len(hits) != 1:
                    best = min((met.sym_distance(s, r[:3]) for r in rows), default=None)
                    fail('%s: atom at %s found %d times among the %d highest (closest %s A)'
                         % (tag, s, len(hits), n_at, best))
            for r in rows:
                if not in_box(r, asu):
                    fail('%s: peak %s outside the asymmetric-unit box %s' % (tag, r[:3], asu))
            # cctbx's own peak search on the same map, symmetry flags on.
            ps = fm.peak_search(parameters=maptbx.peak_search_parameters(
                peak_search_level=3, max_peaks=n_at + 10, interpolate=True))
            theirs = []  # cctbx lists both grid points of a flat top: keep the first within 0.25 A
            for t in ps.sites():
                if all(met.sym_distance(t, q) > 0.25 for q in theirs):
                    theirs.append(t)
            theirs = theirs[:n_at]
            gstep = max(cell[a] / shape[a] for a in range(3))
            for r in top:
                if not any(met.sym_distance(t, r[:3]) <= gstep for t in theirs):
                    fail('%s: our peak %s not among cctbx peak_search\'s highest %s' % (tag, r[:3], theirs))
            for t in theirs:
                if not any(met.sym_distance(t, r[:3]) <= gstep for r in top):
                    fail('%s: cctbx peak %s not among our highest' % (tag, t))
            checked += 1
    print('structures: %d maps' % checked)


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    d = Dump(dump)
    with tempfile.TemporaryDirectory() as tmp:
        {'statistics': check_statistics, 'resampling': check_resampling, 'blobs': check_blobs,
         'structures': check_structures}[mode](d, tmp)
    d.p.stdin.close()
    d.p.wait()
    if FAILS:
        print('%d failures' % len(FAILS))
        sys.exit(1)
    print('ok')


if __name__ == '__main__':
    main()
