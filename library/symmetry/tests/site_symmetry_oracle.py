#!/usr/bin/python3
"""Checks the site-symmetry layer against cctbx (an independent library).

usage: site_symmetry_oracle.py <site_symmetry_dump> elements|sites|hall|basis|setting

elements: the symmetry-element symbol of every operator of the 530 Hall
  settings: order, sense, screw or glide vector, glide letter, and the location
  read back as a point set (it must hold the fixed points of the operator less
  its intrinsic part, with the right number of free parameters and, for axes,
  the direction of cctbx's rot_mx_info).
sites: for every Wyckoff position of every setting, a point on it: multiplicity,
  site-symmetry order and orbit against sgtbx.site_symmetry and
  sym_equiv_sites; the displacement constraints of the site must be invariant
  under the site group (average_u_star) and leave as many free parameters as
  adp_constraints.
hall: each of the 612 table groups, rebuilt from its generators, is named by
  its derived Hall symbol, which cctbx must read as the same group.
basis: changes of basis and origin of a set of groups against
  space_group.change_basis.
setting: the table conventions of every number against change_basis of the
  transformation text (cell-changing ones must be refused).
"""
import re
import subprocess
import sys

from cctbx import sgtbx  # a missing oracle fails the test

TOL = 2e-4


def run(dump, request):
    r = subprocess.run([dump], input=request, capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


def matmul(r, v):
    return [sum(r[3 * i + j] * v[j] for j in range(3)) for i in range(3)]


def near(a, b, tol=TOL):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def near_mod1(a, b, tol=TOL):
    return all(abs((x - y) - round(x - y)) <= tol for x, y in zip(a, b))


def frac_vec(text):
    return [eval_expr(c, {}) for c in text.split(',')]


def eval_expr(expr, values):
    e = re.sub(r'(\d)([xyz])', r'\1*\2', expr)
    return float(eval(e, {'__builtins__': {}}, values))


PARAMS = [{'x': 0.137, 'y': 0.291, 'z': 0.413}, {'x': 0.571, 'y': -0.233, 'z': 0.089},
          {'x': -0.31, 'y': 0.77, 'z': 1.3}]


def location_points(text):
    coords = text.split(',')
    if len(coords) != 3:
        raise ValueError('location ' + text)
    letters = sorted(set(re.findall('[xyz]', text)))
    pts = [[eval_expr(c, p) for c in coords] for p in PARAMS]
    return pts, letters


def check_fixed(r, t, w, pts):
    for p in pts:
        img = [a + b - c for a, b, c in zip(matmul(r, p), t, w)]
        if not near(img, p):
            return False
    return True


def parse_vector(sym):
    m = re.search(r'\(([^)]*)\)', sym)
    return frac_vec(m.group(1)) if m else None


def check_symbol(op, sym):
    """Returns an error text or None."""
    r = op.r().as_double()
    t = list(op.t().as_double())
    ri = op.r().info()
    typ = ri.type()
    ti = sgtbx.translation_part_info(op)
    w_cc = list(ti.intrinsic_part().as_double())
    head = sym.split(' ')[0]
    if typ == 1:
        if all(abs(x) < 1e-9 for x in t):
            return None if sym == '1' else 'identity'
        if not sym.startswith('t ('):
            return 'translation kind'
        return None if near_mod1(parse_vector(sym), t) else 'translation vector'
    if typ == -1:
        if not sym.startswith('-1 '):
            return 'inversion kind'
        p = frac_vec(sym[3:])
        return None if near([-a + b for a, b in zip(p, t)], p) else 'inversion centre'
    if typ == -2:
        letter = head
        w = parse_vector(sym) or [0.0, 0.0, 0.0]
        if letter == 'a':
            w = [0.5, 0, 0]
        elif letter == 'b':
            w = [0, 0.5, 0]
        elif letter == 'c':
            w = [0, 0, 0.5]
        if letter not in 'mabcndg' or len(letter) != 1:
            return 'plane kind'
        if (letter == 'm') != all(abs(x) < 1e-9 for x in w_cc):
            return 'mirror or glide'
        if not near_mod1(w, w_cc):
            return 'glide vector %s' % w
        # the letter must name its vector
        ok = {'a': [0.5, 0, 0], 'b': [0, 0.5, 0], 'c': [0, 0, 0.5]}
        if letter in ok and not near(w_cc, ok[letter]):
            return 'glide letter'
        reduced = [abs(x - round(x)) for x in w_cc]
        if letter == 'n' and reduced.count(0.5) < 2:
            return 'n glide'
        if letter == 'd' and reduced.count(0.25) < 2:
            return 'd glide'
        pts, letters = location_points(sym.split(' ')[-1])
        if len(letters) != 2:
            return 'plane parameters'
        return None if check_fixed(r, t, w, pts) else 'plane location'
    n = abs(typ)
    m = re.match(r'^(-?\d)([+-]?)$', head)
    if not m or int(m.group(1)) != typ:
        return 'order %s' % head
    if n == 2 and m.group(2):
        return 'sign on a twofold'
    ev = ri.ev()
    if n > 2:
        # The sense is that about the direction in which the parameter of the
        # axis text grows; cctbx gives it about ev.
        axis = sym.split(' ')[-1] if typ > 0 else sym.split(' ', 1)[1].split('; ')[0]
        var = re.findall('[xyz]', axis)[0]
        p0 = [eval_expr(c, {var: 0.0}) for c in axis.split(',')]
        p1 = [eval_expr(c, {var: 1.0}) for c in axis.split(',')]
        along = sum((a - b) * e for a, b, e in zip(p1, p0, ev))
        if (m.group(2) == '+') != (ri.sense() * along > 0):
            return 'sense'
    if typ > 0:
        w = parse_vector(sym) or [0.0, 0.0, 0.0]
        if not near_mod1(w, w_cc):
            return 'screw vector'
        pts, letters = location_points(sym.split(' ')[-1])
        if len(letters) != 1:
            return 'axis parameters'
        if not check_fixed(r, t, w, pts):
            return 'axis location'
    else:
        axis_text, point_text = sym.split(' ', 1)[1].split('; ')
        pts, letters = location_points(axis_text)
        if len(letters) != 1:
            return 'axis parameters'
        p = frac_vec(point_text)
        if not near([a + b for a, b in zip(matmul(r, p), t)], p):
            return 'inversion point'
        r2 = (op.r().multiply(op.r())).as_double()
        t2 = [a + b for a, b in zip(matmul(r, t), t)]
        if not check_fixed(r2, t2, [0, 0, 0], pts):
            return 'rotoinversion axis'
    d = [a - b for a, b in zip(pts[1], pts[0])]
    cross = [d[1] * ev[2] - d[2] * ev[1], d[2] * ev[0] - d[0] * ev[2], d[0] * ev[1] - d[1] * ev[0]]
    if not near(cross, [0, 0, 0], 1e-6 * 10):
        return 'axis direction'
    return None


def settings():
    for s in sgtbx.space_group_symbol_iterator():
        yield s.hall().strip()


def elements(dump):
    ops = {}
    for hall in settings():
        sg = sgtbx.space_group(hall)
        for op in sg.all_ops():
            op = op.mod_positive()
            ops.setdefault(op.as_xyz(), op)
    texts = sorted(ops)
    out = run(dump, ''.join('S %s\n' % t for t in texts))
    if len(out) != len(texts):
        print('FAIL: %d answers for %d operators' % (len(out), len(texts)))
        return 1
    bad = 0
    for text, sym in zip(texts, out):
        try:
            err = check_symbol(ops[text], sym)
        except Exception as e:  # an unreadable symbol
            err = 'unreadable (%s)' % e
        if err:
            bad += 1
            if bad <= 25:
                print('FAIL %-24s %-32s %s' % (text, sym, err))
    print('%d operators, %d wrong' % (len(texts), bad))
    return 1 if bad else 0


def group_request(sg):
    letter = sg.conventional_centring_type_symbol() or 'P'
    centre = [0.0, 0.0, 0.0]
    if not sg.is_centric():
        code = 1
    elif sg.is_origin_centric():
        code = 2
    else:
        code = 0
        centre = [x / 2 for x in sg(0, 1, 0).t().as_double()]
    smx = [str(s) for s in sg.smx()]
    head = 'G %s %d %r %r %r %d\n' % (letter, code, centre[0], centre[1], centre[2], len(smx))
    return head + ''.join(s + '\n' for s in smx)


RANDOM = (0.1734, 0.0481, 0.3927)


def sites(dump):
    request = []
    expected = []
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
            request.append('P %r %r %r\n' % tuple(x))
            expected.append(('site', hall, pos.letter(), x, ss))
    out = run(dump, ''.join(request))
    k = 0
    bad = 0
    n_sites = 0

    def fail(msg):
        nonlocal bad
        bad += 1
        if bad <= 25:
            print('FAIL', msg)

    for e in expected:
        if e[0] == 'group':
            line = out[k]
            k += 1
            if line != 'ok %d' % e[2]:
                fail('%s: record %s, order %d' % (e[1], line, e[2]))
            continue
        _, hall, letter, x, ss = e
        n_sites += 1
        mult, order, count, err = (int(v) for v in out[k].split())
        rel = out[k + 1].split()
        pts = [[float(v) for v in out[k + 2 + i].split()] for i in range(count)]
        k += 2 + count
        name = '%s %s' % (hall, letter)
        if err:
            fail('%s: error state raised' % name)
        if mult != ss.multiplicity() or count != ss.multiplicity():
            fail('%s: multiplicity %d (orbit %d), cctbx %d' % (name, mult, count, ss.multiplicity()))
            continue
        if order != len(ss.matrices()):
            fail('%s: site order %d, cctbx %d' % (name, order, len(ss.matrices())))
        ref = [list(c) for c in sgtbx.sym_equiv_sites(ss).coordinates()]
        if not all(any(near_mod1(p, q, 1e-4) for q in ref) for p in pts):
            fail('%s: orbit points differ' % name)
        codes = [int(v) for v in rel[:6]]
        factors = [float(v) for v in rel[6:]]
        if -1 in codes:
            fail('%s: unresolved displacement components %s' % (name, codes))
            continue
        free = [i for i in range(6) if codes[i] == i + 1 and factors[i] == 1.0]
        basis = []
        for f in free:
            u = [0.0] * 6
            u[f] = 1.0
            for i in range(6):
                if codes[i] == f + 1 and i != f:
                    u[i] = factors[i]
            basis.append(u)
        for u in basis:
            avg = ss.average_u_star(tuple(u))
            if not near(avg, u, 1e-5):
                fail('%s: displacement constraint %s %s not invariant' % (name, codes, factors))
                break
        n_ind = ss.adp_constraints().n_independent_params()
        if len(free) != n_ind:
            fail('%s: %d free displacement parameters, cctbx %d (%s %s)' % (name, len(free), n_ind, codes, factors))
    print('%d sites, %d wrong' % (n_sites, bad))
    return 1 if bad else 0


def op_set(texts):
    out = set()
    for t in texts:
        out.add(str(sgtbx.rt_mx(t, r_den=1, t_den=24).mod_positive()))
    return out


def cctbx_set(sg):
    return set(str(sgtbx.rt_mx(str(op), r_den=1, t_den=24).mod_positive()) for op in sg.all_ops())


def table_rows():
    import re as _re
    import os
    src = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'symmetry_tables_data.cpp')).read()
    start = src.index('{1, "P 1"')
    q = r'"((?:[^"\\]|\\.)*)"'
    rows = _re.findall(r'\{(\d+), ' + q + ', ' + q, src[start:])[:612]
    return [(a, b.replace('\\"', '"'), c.replace('\\"', '"')) for a, b, c in rows]


def hall(dump):
    rows = table_rows()
    out = run(dump, ''.join('R %d\n' % (i + 1) for i in range(len(rows))))
    bad = 0
    for i, (row, line) in enumerate(zip(rows, out)):
        symbol, err, number = line.split('|')
        ok = not err
        if ok:
            try:
                ok = cctbx_set(sgtbx.space_group(symbol.strip())) == cctbx_set(sgtbx.space_group(row[2]))
            except RuntimeError:
                ok = False
        if not ok:
            bad += 1
            if bad <= 25:
                print('FAIL row %d %s: %s %s' % (i + 1, row[2], symbol, err))
    print('%d rows, %d wrong' % (len(rows), bad))
    return 1 if bad else 0


BASIS_GROUPS = ['P 1', '-P 2ybc', '-P 2ac 2n', 'C 2y', '-I 4ad 2', 'P 61 2 (0 0 -1)', '-R 3 2"', '-F 4 2 3', 'P 4n 2 3 -1n']
BASIS_CHANGES = [
    ((1, 0, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0)),
    ((1, 0, 0, 0, 1, 0, 0, 0, 1), (0.25, 0, 0.5)),
    ((0, 1, 0, 0, 0, 1, 1, 0, 0), (0, 0, 0)),
    ((2, 0, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0)),
    ((1, 1, 0, -1, 1, 0, 0, 0, 1), (0, 0.5, 0)),
    ((1, 0, 1, 0, 1, 0, 0, 0, 1), (0, 0, 0)),
]


def basis(dump):
    from scitbx import matrix
    request, cases = [], []
    for h in BASIS_GROUPS:
        for m, p in BASIS_CHANGES:
            request.append('B %s|%s %s\n' % (h, ' '.join(str(x) for x in m), ' '.join(repr(float(x)) for x in p)))
            cases.append((h, m, p))
    out = run(dump, ''.join(request))
    k = bad = 0
    for h, m, p in cases:
        line = out[k]
        k += 1
        name = '%s M=%s p=%s' % (h, m, p)
        sg = sgtbx.space_group(h)
        # x = P x' + p: the change of basis takes x to x' = (P, p)^-1 x.
        c_inv = sgtbx.rt_mx(sgtbx.rot_mx(m), sgtbx.tr_vec([int(round(24 * x)) for x in p], 24)).new_denominators(12, 144)
        cb = sgtbx.change_of_basis_op(c_inv.inverse(), c_inv)
        try:
            ref = cctbx_set(sg.change_basis(cb))
        except RuntimeError:
            ref = None  # the new cell does not keep the group's lattice: no reference
        if line.startswith('error'):
            bad += 1
            print('FAIL %s: %s' % (name, line))
            continue
        n = int(line)
        mine = op_set(out[k:k + n])
        k += n
        if ref is not None and mine != ref:
            bad += 1
            if bad <= 25:
                print('FAIL %s: %d operators (%d distinct), cctbx %d' % (name, n, len(mine), len(ref)))
    print('%d changes of basis, %d wrong' % (len(cases), bad))
    return 1 if bad else 0


def setting(dump):
    import os
    import re as _re
    src = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'symmetry_tables_data.cpp')).read()
    start = src.index('system_equiv_rows[] = {')
    eq = _re.findall(r'\{"([^"]*)", "([^"]*)", "([^"]*)", "([^"]*)", "([^"]*)"\},\s*// (\d+)', src[start:])
    rows = table_rows()
    default_hall = {}
    for r in rows:
        default_hall.setdefault(int(r[0]), r[2])
    default_hall[13] = rows[110][2]
    default_hall[15] = rows[138][2]
    request, cases = [], []
    for e in eq:
        number = int(e[5])
        for code, text in zip(['ML', 'KO', 'BC', 'ZA'], e[1:5]):
            request.append('C %d IT %s\n' % (number, code))
            cases.append((number, code, text.strip()))
    out = run(dump, ''.join(request))
    k = bad = 0
    for number, code, text in cases:
        line = out[k]
        k += 1
        c = sgtbx.rt_mx(text.replace(' ', ''), r_den=1, t_den=24)
        unimodular = abs(c.r().determinant()) == 1
        if line.startswith('error'):
            if unimodular:
                bad += 1
                print('FAIL %d %s: %s' % (number, code, line))
            continue
        n = int(line)
        mine = op_set(out[k:k + n])
        k += n
        if not unimodular:
            bad += 1
            print('FAIL %d %s: a cell-changing transformation was applied' % (number, code))
            continue
        cb = sgtbx.change_of_basis_op(c, c.inverse())
        ref = cctbx_set(sgtbx.space_group(default_hall[number]).change_basis(cb))
        if mine != ref:
            bad += 1
            if bad <= 25:
                print('FAIL %d %s (%s): operators differ' % (number, code, text))
    print('%d settings, %d wrong' % (len(cases), bad))
    return 1 if bad else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dump, part = sys.argv[1], sys.argv[2]
    return {'elements': elements, 'sites': sites, 'hall': hall, 'basis': basis, 'setting': setting}[part](dump)


if __name__ == '__main__':
    sys.exit(main())
