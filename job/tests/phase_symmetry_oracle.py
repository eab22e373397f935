#!/usr/bin/python3
"""The symmetry of control-file phases against cctbx, gemmi and spglib.

usage: phase_symmetry_oracle.py <phase_symmetry_dump> rotations|settings|symbols|lists

rotations  the 36 reference rotations, as sets, are the proper rotations of
           P m -3 m (1-24) and of P 6/m m m (25-36) (cctbx)
settings   for every setting of gemmi's table, the rotation of each operator
           (or its negative) is found in the part of the table the reader
           searches for the setting's Laue class
symbols    every setting given by its symbol on the space-group line (Isy 0):
           Nsym is cctbx's order_p(), halved for origin-centric groups; Laue is
           gemmi's laue_str(); Cen is 2 exactly when the group is
           origin-centric (cctbx)
lists      every setting given by its operators (Isy 1 matrices, Isy -1
           texts, generators, the full list with its centring copies): the
           space-group type spglib finds for the operators of the group read
           agrees with the Laue class and Cen the file gave
"""
import os
import subprocess
import sys
import tempfile

import gemmi
import spglib
from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pcr_fixture_generator as gen  # noqa: E402
import pcr_fixture_phases as phases  # noqa: E402

DUMP, MODE = sys.argv[1], sys.argv[2]
problems = []


def ask(requests):
    r = subprocess.run([DUMP], input=''.join(q + '\n' for q in requests), capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('FAIL: the dump ended with %d\n%s' % (r.returncode, r.stderr[-3000:]))
    answers = r.stdout.split('\x00\n')
    if len(answers) != len(requests) + 1:
        sys.exit('FAIL: %d answers for %d requests' % (len(answers) - 1, len(requests)))
    return [a.rstrip('\n') for a in answers[:-1]]


def rot_of(op):
    return [[v // op.DEN for v in row] for row in op.rot]


def tran_of(op):
    return [(v % op.DEN) / op.DEN for v in op.tran]


LAUE = {'-1': 1, '2/m': 2, 'mmm': 3, '4/m': 4, '4/mmm': 5, '6/m': 11, '6/mmm': 12, 'm-3': 13, 'm-3m': 14}
COARSE = {1: '-1', 2: '2/m', 3: 'mmm', 4: '4/m', 5: '4/mmm', 6: '-3', 7: '-3m', 8: '-3', 9: '-3m', 10: '-3m',
          11: '6/m', 12: '6/mmm', 13: 'm-3', 14: 'm-3m'}


def laue_number(sg):
    """The reader's Laue class number of a gemmi setting: rhombohedral axes
    apart, and -3m1 / -31m told by the position of the twofold axes."""
    s = sg.laue_str()
    if s in LAUE:
        return LAUE[s]
    rh = sg.ext == 'R'
    if s == '-3':
        return 6 if rh else 8
    if s == '-3m':
        if rh:
            return 7
        t = sg.hm.split()
        return 10 if t[0] != 'R' and len(t) > 3 and t[2] == '1' else 9
    raise SystemExit('FAIL: Laue class %s of %s' % (s, sg.xhm()))


def table():
    rows = ask(['T'])[0].splitlines()
    if len(rows) != 36:
        sys.exit('FAIL: %d reference rotations' % len(rows))
    return [tuple(int(x) for x in r.split()) for r in rows]


def settings():
    return list(gemmi.spacegroup_table())


def cctbx_group(sg):
    return sgtbx.space_group(sg.hall)


def check_rotations():
    t = table()
    cubic = {tuple(o.r().num()) for o in sgtbx.space_group_info('P m -3 m').group().all_ops()
             if o.r().determinant() == 1}
    hexa = {tuple(o.r().num()) for o in sgtbx.space_group_info('P 6/m m m').group().all_ops()
            if o.r().determinant() == 1}
    if len(set(t[:24])) != 24 or set(t[:24]) != cubic:
        problems.append('rotations 1-24 are not the proper rotations of P m -3 m')
    if len(set(t[24:])) != 12 or set(t[24:]) != hexa:
        problems.append('rotations 25-36 are not the proper rotations of P 6/m m m')
    print('rotations: 36 checked')


def check_settings():
    t = table()
    requests, what = [], []
    for sg in settings():
        laue = laue_number(sg)
        for op in sg.operations().sym_ops:
            r = rot_of(op)
            requests.append('S %d %s' % (laue, ' '.join(str(v) for row in r for v in row)))
            what.append((sg.xhm(), op.triplet(), [v for row in r for v in row]))
    for (name, triplet, r), a in zip(what, ask(requests)):
        v = int(a)
        if v == 0:
            problems.append('%s: %s in no part of the table the reader searches' % (name, triplet))
            continue
        m = [x if v > 0 else -x for x in t[abs(v) - 1]]
        if m != r:
            problems.append('%s: %s found as %d, which is another rotation' % (name, triplet, v))
    print('settings: %d operators of %d settings' % (len(requests), len(settings())))


def write_files(folder, tag, phase_list):
    """Control files of at most 16 phases each; their paths and phases."""
    files = []
    for i in range(0, len(phase_list), 16):
        chunk = phase_list[i:i + 16]
        job = gen.base(1, title='symmetry %s %d' % (tag, i))
        job['nph'] = len(chunk)
        job['phases'] = [p for p, _ in chunk]
        path = os.path.join(folder, '%s_%d.pcr' % (tag, i))
        open(path, 'w').write(gen.write(job)[0])
        files.append((path, chunk))
    return files


def twelfths(t, c):
    """t + c in twelfths of the cell, reduced into 0..11 (every translation
    of a space group is such a multiple)."""
    return tuple(int(round(12 * (x + y))) % 12 for x, y in zip(t, c))


def read_files(files):
    """Per phase: (expected, answer) with answer (kind, Nsym, Cen, Laue, ops)
    or None when the file did not read."""
    out = []
    for (path, chunk), a in zip(files, ask(['R ' + p for p, _ in files])):
        if a.startswith('error'):
            problems.append('%s (%s ...): %s' % (os.path.basename(path), chunk[0][1]['name'], a.replace('\n', ' | ')))
            continue
        per = []
        for line in a.splitlines():
            f = line.split()
            if f[0] == 'P':
                per.append([int(f[1]), int(f[2]), int(f[3]), int(f[4]), [], []])
            elif f[0] == 'O':
                per[-1][4].append(([int(x) for x in f[1:10]], [float(x) for x in f[10:13]]))
            else:
                per[-1][5].append([float(x) for x in f[1:4]])
        for (_, e), p in zip(chunk, per):
            # The operators in the cell: each with every centring vector.
            ops = {}
            for r, t in p[4]:
                for c in [[0.0, 0.0, 0.0]] + p[5]:
                    u = twelfths(t, c)
                    ops[(tuple(r), u)] = (r, [k / 12.0 for k in u])
            out.append((e, p[:4] + [list(ops.values())]))
    return out


def folder_with_data():
    d = tempfile.TemporaryDirectory()
    open(os.path.join(d.name, 'p1.dat'), 'w').close()
    # Small work arrays: these jobs need none.
    open(os.path.join(d.name, 'quorvel.dim'), 'w').write('100\n100\n50\n100\n')
    return d


def check_symbols():
    rows = [r.split('|') for r in ask(['L'])[0].splitlines()]
    if len(rows) != 612:
        problems.append('%d rows in the space-group table' % len(rows))
    plist = []
    fine = 0
    for hm, hall in rows:
        g = sgtbx.space_group(hall)
        centric = g.is_origin_centric()
        found = gemmi.find_spacegroup_by_ops(gemmi.symops_from_hall(hall))
        e = {'nsym': g.order_p() // 2 if centric else g.order_p(), 'cen': 2 if centric else 1}
        if found is not None:
            e['laue'] = laue_number(found)
            fine += 1
        else:
            # A setting gemmi's table does not hold: the Laue class of the
            # group cctbx derives.
            e['coarse'] = gemmi.find_spacegroup_by_number(g.build_derived_laue_group().type().number()).laue_str()
        for kind, symbol in ((0, hm), (1, hall)):
            ee = dict(e, kind=kind, name=('HALL ' if kind else '') + symbol)
            plist.append((phases.phase(1, name=ee['name'], symbol=symbol, hall=kind == 1), ee))
    with folder_with_data() as d:
        got = read_files(write_files(d, 'symbols', plist))
    for e, (kind, nsym, cen, laue, _) in got:
        for k, v in (('kind', kind), ('nsym', nsym), ('cen', cen), ('laue', laue)):
            if k in e and v != e[k]:
                problems.append('%s: %s %d, expected %d' % (e['name'], k, v, e[k]))
        if 'coarse' in e and COARSE.get(laue) != e['coarse']:
            problems.append('%s: Laue %d, cctbx %s' % (e['name'], laue, e['coarse']))
    print('symbols: %d phases read from the %d rows of the table (%d with the Laue class of gemmi)' %
          (len(got), len(rows), fine))


def closure(ops):
    """The group generated by gemmi operators, translations reduced."""
    group = {o.wrap().triplet(): o.wrap() for o in ops}
    group[gemmi.Op('x,y,z').triplet()] = gemmi.Op('x,y,z')
    while True:
        new = {}
        for a in group.values():
            for b in group.values():
                c = (a * b).wrap()
                if c.triplet() not in group and c.triplet() not in new:
                    new[c.triplet()] = c
        if not new:
            return group
        group.update(new)


def generators(sg):
    """A few generators of the whole group, centring translations included."""
    full = [op for op in sg.operations()]
    target = len(closure(full))
    gens = [full[0]]  # the identity at least
    for op in full:
        if len(closure(gens)) == target:
            break
        if op.wrap().triplet() not in closure(gens):
            gens.append(op)
    return gens


def check_lists():
    plist = []
    for sg in settings():
        g = cctbx_group(sg)
        centric = g.is_origin_centric()
        cen = 2 if centric else 1
        laue = laue_number(sg)
        letter = 'P' if sg.ext == 'R' else sg.hm[0]
        label = (letter + sg.hm[1:])[:20]
        red = list(sg.operations().sym_ops)
        full = [op for op in sg.operations()]
        # The centring of the setting (the lattice letter of the label).
        centring = [[v / 24.0 for v in c] for c in sg.operations().cen_ops]
        e = {'name': sg.xhm(), 'laue': laue, 'cen': cen, 'full': full, 'centring': centring}
        forms = []
        if len(red) <= 24:
            forms.append(('matrices', 1, label, [(rot_of(o), tran_of(o), [], []) for o in red], None))
            forms.append(('texts', -1, label, None, ['SYMM ' + o.triplet() for o in red]))
        forms.append(('generators', -1, label, None, ['GEN  ' + o.triplet() for o in generators(sg)]))
        if len(full) <= 24 and len(full) > len(red):
            forms.append(('full', 1, ('P' + sg.hm[1:])[:20], [(rot_of(o), tran_of(o), [], []) for o in full], None))
        for form, isy, symbol, ops, lines in forms:
            n = len(ops) if ops is not None else len(lines)
            sym = {'nsym': n, 'cen': cen, 'laue': laue, 'ops': ops, 'lines': lines}
            ee = dict(e, form=form)
            plist.append((phases.phase(1, name='%s %s' % (sg.xhm(), form), isy=isy, symbol=symbol, sym=sym), ee))
    with folder_with_data() as d:
        got = read_files(write_files(d, 'lists', plist))
    forms = {}
    for e, (kind, nsym, cen, laue, ops) in got:
        forms[e['form']] = forms.get(e['form'], 0) + 1
        where = '%s (%s)' % (e['name'], e['form'])
        if kind != 2 or cen != e['cen'] or laue != e['laue']:
            problems.append('%s: kind %d, Cen %d, Laue %d read' % (where, kind, cen, laue))
        # The library builds a group of given operators with the centring it
        # finds among them; the centring the label names is added here.
        cell = {}
        for r, t in ops:
            for c in e['centring']:
                u = twelfths(t, c)
                cell[(tuple(r), u)] = (r, [k / 12.0 for k in u])
        ops = list(cell.values())
        rotations = [[r[0:3], r[3:6], r[6:9]] for r, _ in ops]
        translations = [t for _, t in ops]
        if len(ops) != len(e['full']):
            problems.append('%s: a group of %d operators, %d expected' % (where, len(ops), len(e['full'])))
            continue
        st = spglib.get_spacegroup_type_from_symmetry(rotations, translations, symprec=1e-4)
        if st is None:
            problems.append('%s: spglib finds no space-group type' % where)
            continue
        pg = st['pointgroup_international']
        laue_sp = gemmi.find_spacegroup_by_number(st['number']).laue_str()
        if laue_sp != COARSE[laue]:
            problems.append('%s: spglib %s (%s, Laue %s), Laue %d read' % (where, st['international'], pg, laue_sp, laue))
        centro = laue_sp == pg.replace(' ', '') or pg in ('-1', '2/m', 'mmm', '4/m', '4/mmm', '-3', '-3m', '6/m',
                                                            '6/mmm', 'm-3', 'm-3m')
        inv_at_origin = any(r == [[-1, 0, 0], [0, -1, 0], [0, 0, -1]] and all(abs(x - round(x)) < 1e-4 for x in t)
                            for r, t in zip(rotations, translations))
        if (cen == 2) != inv_at_origin or (cen == 2 and not centro):
            problems.append('%s: Cen %d read, spglib point group %s, centre at the origin %s' %
                            (where, cen, pg, inv_at_origin))
    print('lists: %d groups read from their operators %s' % (len(got), sorted(forms.items())))


{'rotations': check_rotations, 'settings': check_settings, 'symbols': check_symbols,
 'lists': check_lists}.get(MODE, lambda: sys.exit('unknown mode ' + MODE))()
for p in problems[:40]:
    print('FAIL ' + p)
if problems:
    print('%d problems' % len(problems))
sys.exit(1 if problems else 0)
