#!/usr/bin/python3
"""Checks the symmetry constraints of the code words against cctbx and numpy.

usage: symmetry_constraints_oracle.py <symmetry_constraints_dump> sites|cells|biso|jobs

sites: every Wyckoff position of the 530 settings of sgtbx (built by the
  library from their generators), at the special operator applied to a generic
  point. X, Y, Z coded 1.0 with N = 0 must give the relation of
  site_symmetry(site).site_constraints(): as many distinct parameter numbers
  as independent parameters, and the points the codes reach for two random
  parameter sets must stay on the site. Six betas coded 1.0 with random
  values: as many numbers as adp_constraints().n_independent_params(), the
  betas returned and every beta set the codes describe invariant under the
  site (adp_constraints all_params of independent_params, and R.B.R^T = B in
  numpy for every rotation of the site), the same zero pattern and ties as the
  landed relations (get_site_b_relations).
cells: every row of the library's space-group table with a random triclinic
  cell: cell_const makes the cell compatible with the group, gives as many
  distinct cell numbers as tensor_rank_2_constraints (direct space) has
  independent parameters, and leaves the reciprocal metric coefficients of
  uctbx (off-diagonals doubled).
biso: get_betas_from_biso against adptbx.u_star_as_beta(u_iso_as_u_star(uc,
  b_as_u(B))) on cubic, tetragonal, hexagonal, monoclinic and triclinic cells.
jobs: the end-to-end jobs after set_symmetryconstraints and mod_codes: every
  cell, coordinate and beta as above, the numbers 1..count without gaps.
"""
import os
import random
import re
import subprocess
import sys

import numpy as np
from cctbx import adptbx, sgtbx, uctbx  # a missing oracle fails the test

TOL = 2e-4
RANDOM = (0.1734, 0.0481, 0.3927)


def run(dump, request):
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


class Failures:
    def __init__(self):
        self.count = 0

    def __call__(self, msg):
        self.count += 1
        if self.count <= 30:
            print('FAIL', msg)


def near(a, b, tol=TOL):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def generator_texts(sg):
    """The reduced set, the inversion and the centring translations."""
    texts = [str(op) for op in sg.smx()]
    if sg.is_centric():
        texts.append(str(sg(0, 1, 0)))
    for i in range(1, sg.n_ltr()):
        texts.append(str(sg(i, 0, 0)))
    return texts


def group_request(sg):
    g = generator_texts(sg)
    return 'G %d\n' % len(g) + ''.join(t + '\n' for t in g)


def split(code):
    """Parameter number, multiplier and sign of a code word."""
    a = abs(code)
    p = int(a // 10 + 1e-6) if a >= 10 - 1e-4 else 0
    m = a - 10 * p
    return p, m, (-1.0 if code < 0 else 1.0)


def position_check(name, x, codes, sc, fail):
    parts = [split(c) for c in codes]
    nums = sorted(set(p for p, m, s in parts if p))
    if len(nums) != sc.n_independent_params():
        fail('%s: %d coordinate parameters %s, cctbx %d' % (name, len(nums), codes, sc.n_independent_params()))
        return
    rng = random.Random(hash(name) & 0xffff)
    for _ in range(2):
        d = {p: rng.uniform(-0.05, 0.05) for p in nums}
        xn = [x[i] + (parts[i][2] * parts[i][1] * d[parts[i][0]] if parts[i][0] else 0.0) for i in range(3)]
        back = sc.all_params(sc.independent_params(tuple(xn)))
        if not near(back, xn, 1e-5):
            fail('%s: codes %s move the atom off its site (%s -> %s)' % (name, codes, xn, list(back)))
            return


def beta_matrix(b):
    return np.array([[b[0], b[3], b[4]], [b[3], b[1], b[5]], [b[4], b[5], b[2]]])


def beta_check(name, codes, values, rotations, adp, rel, fail):
    parts = [split(c) for c in codes]
    nums = sorted(set(p for p, m, s in parts if p))
    if len(nums) != adp.n_independent_params():
        fail('%s: %d beta parameters %s, cctbx %d' % (name, len(nums), codes, adp.n_independent_params()))
        return
    # The betas returned obey the site.
    back = adp.all_params(adp.independent_params(tuple(values)))
    if not near(back, values, 1e-6):
        fail('%s: betas %s not invariant (cctbx %s)' % (name, values, list(back)))
        return
    for r in rotations:
        m = np.array(r, dtype=float).reshape(3, 3)
        b = beta_matrix(values)
        if not np.allclose(m @ b @ m.T, b, atol=1e-6):
            fail('%s: R.B.R^T != B for R = %s' % (name, r))
            return
    # Every beta set the codes describe obeys the site, and the values are one.
    rng = random.Random(hash(name) & 0xffff)
    d = {p: rng.uniform(0.5, 2.0) for p in nums}
    bc = [parts[i][2] * parts[i][1] * d[parts[i][0]] if parts[i][0] else 0.0 for i in range(6)]
    if not near(adp.all_params(adp.independent_params(tuple(bc))), bc, 1e-6):
        fail('%s: the codes %s describe betas that break the site' % (name, codes))
        return
    scale = {}
    for i in range(6):
        p, m, s = parts[i]
        if p and p not in scale and abs(m) > 1e-9:
            scale[p] = values[i] / (s * m)
    model = [parts[i][2] * parts[i][1] * scale.get(parts[i][0], 0.0) if parts[i][0] else 0.0 for i in range(6)]
    if not near(model, values, 1e-6):
        fail('%s: values %s do not follow their codes %s' % (name, values, codes))
        return
    # The landed relations: the same zeros and ties.
    if rel is not None:
        idx, fac = rel
        for i in range(6):
            j = idx[i] - 1
            zero = fac[i] == 0.0
            if zero != (parts[i][0] == 0):
                fail('%s: beta %d zero %s, relations %s %s' % (name, i + 1, parts[i][0] == 0, idx, fac))
                return
            if not zero and j != i:
                pi, mi, si = parts[i]
                pj, mj, sj = parts[j]
                if pi != pj or abs(si * mi - fac[i] * sj * mj) > 1e-5:
                    fail('%s: beta %d = %g beta %d in the relations, codes %s' % (name, i + 1, fac[i], j + 1, codes))
                    return


def settings():
    for s in sgtbx.space_group_symbol_iterator():
        yield s.hall().strip()


def sites(dump):
    request, expected = [], []
    rng = random.Random(7)
    for hall in settings():
        sgi = sgtbx.space_group_info(symbol='Hall: ' + hall)
        sg = sgi.group()
        uc = sgi.any_compatible_unit_cell(volume=1000)
        request.append(group_request(sg))
        expected.append(('group', hall, sg.order_z()))
        wt = sgi.wyckoff_table()
        for i in range(wt.size()):
            pos = wt.position(i)
            x = pos.special_op() * RANDOM
            ss = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.0005)
            b = [rng.uniform(-1, 1) for _ in range(6)]
            request.append('P %r %r %r\n' % tuple(x))
            request.append('B %r %r %r %s\n' % (x[0], x[1], x[2], ' '.join(repr(v) for v in b)))
            expected.append(('site', '%s %s' % (hall, pos.letter()), x, ss))
    out = run(dump, ''.join(request))
    fail = Failures()
    k = n_sites = 0
    skip = False
    for e in expected:
        if e[0] == 'group':
            line = out[k]
            k += 1
            skip = line != 'ok %d' % e[2]
            if skip:
                fail('%s: group %s, cctbx order %d' % (e[1], line, e[2]))
            continue
        _, name, x, ss = e
        n_sites += 1
        head = out[k].split()
        n, order = int(head[0]), int(head[1])
        codes = [float(v) for v in head[2:5]]
        rotations = [[int(v) for v in out[k + 1 + j].split()] for j in range(order)]
        k += 1 + order
        bline = out[k].split()
        rline = out[k + 1].split()
        k += 2
        if skip:
            continue
        if order != len(ss.matrices()):
            fail('%s: site order %d, cctbx %d' % (name, order, len(ss.matrices())))
            continue
        if n != 3:
            fail('%s: %d numbers given to X, Y, Z coded 1.0' % (name, n))
        position_check(name, x, codes, ss.site_constraints(), fail)
        bcodes = [float(v) for v in bline[1:7]]
        bvalues = [float(v) for v in bline[7:13]]
        rel = ([int(v) for v in rline[:6]], [float(v) for v in rline[6:12]])
        beta_check(name, bcodes, bvalues, rotations, ss.adp_constraints(), rel, fail)
    print('%d sites, %d wrong' % (n_sites, fail.count))
    return 1 if fail.count else 0


def table_rows():
    src = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'library', 'symmetry',
                            'symmetry_tables_data.cpp')).read()
    start = src.index('{1, "P 1"')
    q = r'"((?:[^"\\]|\\.)*)"'
    rows = re.findall(r'\{(\d+), ' + q + ', ' + q, src[start:])[:612]
    if len(rows) != 612:
        raise SystemExit('FAIL: %d table rows read' % len(rows))
    return [(int(a), b.replace('\\"', '"'), c.replace('\\"', '"')) for a, b, c in rows]


def random_cell(rng):
    return [rng.uniform(3, 12), rng.uniform(3, 12), rng.uniform(3, 12),
            rng.uniform(70, 110), rng.uniform(70, 110), rng.uniform(70, 110)]


def cells(dump):
    rows = table_rows()
    rng = random.Random(11)
    request, cases = [], []
    for i, (number, hm, hall) in enumerate(rows):
        cell = random_cell(rng)
        request.append('R %d\n' % (i + 1))
        request.append('C %s\n' % ' '.join(repr(v) for v in cell))
        cases.append((i + 1, number, hm, hall, cell))
    out = run(dump, ''.join(request))
    fail = Failures()
    numbers, axes = set(), set()
    for j, (row, number, hm, hall, cell) in enumerate(cases):
        info = out[2 * j].split('|')
        line = out[2 * j + 1].split('|')
        name = 'row %d %s (%s)' % (row, hm, hall)
        if info[3]:
            fail('%s: %s' % (name, info[3]))
            continue
        numbers.add(number)
        if info[1] == '2/m':
            axes.add(info[2].lstrip('-')[:1])
        sg = sgtbx.space_group(hall)
        n_ind = sgtbx.tensor_rank_2_constraints(space_group=sg, reciprocal_space=False).n_independent_params()
        numbered = [float(v) for v in line[0].split()]
        distinct = set(split(c)[0] for c in numbered if split(c)[0])
        if len(distinct) != n_ind:
            fail('%s: cell codes %s, cctbx %d independent' % (name, numbered, n_ind))
        fresh = line[1].split()
        n, fresh_codes = int(fresh[0]), [float(v) for v in fresh[1:]]
        # a (and alpha on rhombohedral axes) numbered here, the rest left to
        # the numbering of mod_codes, each with a number of its own.
        distinct = set(split(c)[0] for c in fresh_codes if split(c)[0])
        loose = sum(1 for c in fresh_codes if 0 < abs(c) < 10)
        rhombohedral = info[1] in ('-3 R', '-3m R')
        if len(distinct) + loose != n_ind or n != (2 if rhombohedral else 1) or len(distinct) != n:
            fail('%s: codes 1.0 become %s (N = %d), cctbx %d independent' % (name, fresh_codes, n, n_ind))
        vals = [float(v) for v in line[2].split()]
        c, coef = vals[:6], vals[6:]
        uc = uctbx.unit_cell(c)
        if not sg.is_compatible_unit_cell(uc):
            fail('%s: cell %s is not compatible' % (name, c))
            continue
        r = uc.reciprocal_metrical_matrix()
        ref = [r[0], r[1], r[2], 2 * r[5], 2 * r[4], 2 * r[3]]
        if not all(abs(a - b) <= 1e-5 * max(1.0, abs(b)) + 1e-7 for a, b in zip(coef, ref)):
            fail('%s: coefficients %s, uctbx %s' % (name, coef, ref))
    missing = set(range(1, 231)) - numbers
    if missing:
        fail('numbers without a setting: %s' % sorted(missing))
    if axes != {'a', 'b', 'c'}:
        fail('monoclinic unique axes met: %s' % sorted(axes))
    print('%d settings, %d wrong' % (len(cases), fail.count))
    return 1 if fail.count else 0


BISO_CELLS = [
    ('-P 4 2 3', (5.43, 5.43, 5.43, 90, 90, 90)),
    ('-P 4 2', (4.59, 4.59, 2.96, 90, 90, 90)),
    ('-P 6 2', (3.21, 3.21, 5.21, 90, 90, 120)),
    ('-P 2y', (5.1, 7.2, 8.3, 90, 103.5, 90)),
    ('-P 1', (5.1, 7.2, 8.3, 81.0, 103.5, 95.2)),
]


def biso(dump):
    request, cases = [], []
    for hall, cell in BISO_CELLS:
        for b in (0.5, 1.7):
            request.append(group_request(sgtbx.space_group(hall)))
            request.append('I %s %r\n' % (' '.join(repr(float(v)) for v in cell), b))
            cases.append((hall, cell, b))
    out = run(dump, ''.join(request))
    fail = Failures()
    for j, (hall, cell, b) in enumerate(cases):
        if not out[2 * j].startswith('ok'):
            fail('%s: %s' % (hall, out[2 * j]))
            continue
        refined, fixed = out[2 * j + 1].split('|')
        v = [float(x) for x in refined.split()]
        betas, codes = v[:6], v[6:]
        uc = uctbx.unit_cell(cell)
        ref = adptbx.u_star_as_beta(adptbx.u_iso_as_u_star(uc, adptbx.b_as_u(b)))
        if not all(abs(a - r) <= 1e-5 * max(abs(r), 1e-3) for a, r in zip(betas, ref)):
            fail('%s B %g: betas %s, adptbx %s' % (hall, b, betas, list(ref)))
        if codes != [21.0, 1.0, 1.0, 1.0, 1.0, 1.0]:
            fail('%s: codes of a refined Biso %s' % (hall, codes))
        if [float(x) for x in fixed.split()] != [0.0] * 6:
            fail('%s: codes of a fixed Biso %s' % (hall, fixed))
    print('%d conversions, %d wrong' % (len(cases), fail.count))
    return 1 if fail.count else 0


JOBS = ['rutile', 'corundum', 'spinel', 'p21c', 'p1121b', 'threefold', 'all']


def jobs(dump):
    out = run(dump, ''.join('E %s\n' % j for j in JOBS))
    fail = Failures()
    k = 0
    checked = 0
    for name in JOBS:
        used = set()
        sgi = uc = sg = None
        while out[k] != 'end':
            w = out[k].split()
            k += 1
            if w[0] == 'error':
                fail('%s: %s' % (name, ' '.join(w)))
                break
            if w[0] == 'phase':
                sgi = sgtbx.space_group_info(' '.join(w[1:]))
                sg = sgi.group()
                uc = sgi.any_compatible_unit_cell(volume=500)
                continue
            if w[0] == 'cell':
                params = [int(v) for v in w[1:7]]
                used.update(p for p in params if p)
                n_ind = sgtbx.tensor_rank_2_constraints(space_group=sg, reciprocal_space=False).n_independent_params()
                if len(set(p for p in params if p)) != n_ind:
                    fail('%s: cell numbers %s, cctbx %d' % (name, params, n_ind))
                continue
            label, n_t = w[1], int(w[2])
            x = [float(v) for v in w[3:6]]
            params = [int(v) for v in w[6:9]]
            mults = [float(v) for v in w[9:12]]
            b = w[13:31]
            used.update(int(v) for v in w[32:33] if int(v))
            bvals = [float(v) for v in b[0:6]]
            bparams = [int(v) for v in b[6:12]]
            bmults = [float(v) for v in b[12:18]]
            ss = sgtbx.site_symmetry(uc, sg, x, min_distance_sym_equiv=0.0005)
            what = '%s %s' % (name, label)
            codes = [(1 if m >= 0 else -1) * (10 * p + abs(m)) if p else 0.0 for p, m in zip(params, mults)]
            position_check(what, x, codes, ss.site_constraints(), fail)
            used.update(p for p in params if p)
            if n_t == 2:
                bcodes = [(1 if m >= 0 else -1) * (10 * p + abs(m)) if p else 0.0 for p, m in zip(bparams, bmults)]
                rots = [list(r.r().as_double()) for r in ss.matrices()]
                beta_check(what, bcodes, bvals, rots, ss.adp_constraints(), None, fail)
                used.update(p for p in bparams if p)
            elif n_t != 0:
                fail('%s: N_t %d after the constraints' % (what, n_t))
            checked += 1
        k += 1
        if used and used != set(range(1, max(used) + 1)):
            fail('%s: parameter numbers %s leave gaps' % (name, sorted(used)))
    print('%d atoms, %d wrong' % (checked, fail.count))
    return 1 if fail.count else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    mode = {'sites': sites, 'cells': cells, 'biso': biso, 'jobs': jobs}[sys.argv[2]]
    return mode(sys.argv[1])


if __name__ == '__main__':
    sys.exit(main())
