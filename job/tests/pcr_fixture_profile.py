"""The profile blocks of the phases of generated control files, one per
contributing pattern, with their microstructure lines; and the rigid-body and
magnetic atom lines. Written from the column tables of the layout (not from
the program's writer); the Laue-class tables are the extracted ones
(job/read_pcr_micro_tables.inc, written by tools/gen_pcr_micro_tables.py).

A phase's profile values are given per pattern in ph['prof'] (see prof());
values are those a reading leaves: the cell as the Laue class constrains it,
the codes the reader zeroes at 0.
"""
import os
import re

E = F = I = T = f32 = None

HERE = os.path.dirname(os.path.abspath(__file__))


def use(ns):
    globals().update({k: ns[k] for k in ('E', 'F', 'I', 'T', 'f32')})


def _tables():
    src = open(os.path.join(HERE, '..', 'read_pcr_micro_tables.inc'), encoding='utf-8').read()
    out = {}
    for name in ('shift_tables', 'size_tables', 'strain_s_tables', 'strain_harmonic_tables'):
        body = src[src.index('micro_table %s[]' % name):]
        body = body[:body.index('};')]
        rows = {}
        for m in re.finditer(r'\{(-?\d+), (\d), \{(.*)\}\},', body):
            groups = [(t.encode().decode('unicode_escape'), int(n))
                      for t, n in re.findall(r'\{"((?:[^"\\]|\\.)*)", (\d+)\}', m.group(3))]
            assert len(groups) == int(m.group(2))
            rows[int(m.group(1))] = groups
        out[name] = rows
    return out


TABLES = _tables()
SCALE_SLOTS = [1, 2, 3, 4, 5, 12] + list(range(20, 35)) + [36, 37, 38]


def prof(**kw):
    """One pattern's profile values: v and c map slots to values and codes
    (unlisted slots: value 0.25 (slot mod 13 + 1), code 10 slot + 1, but 0
    for the cell, whose codes the Laue class ties)."""
    p = {'v': {}, 'c': {}, 'cell': None, 'naxes': 0, 'steps': 0, 'axes': [], 'nsf': 0}
    p.update(kw)
    return p


def micro(**kw):
    """The phase's microstructure choices."""
    m = {'strain_model': 0, 'size_model': 0, 'ext_model': 0, 'mods': 0, 'shift_axis': [0.0, 0.0, 1.0],
         'strain_axis': [1.0, 0.0, 0.0], 'size_vector': [0.0, 1.0, 0.0],
         'shift_conditions': [[1, 0, 0, 2, 1]] * 10, 'size_conditions': [[1, 0, 0, 1, 0, 0, 2, 1]] * 10,
         'furth_names': [], 'cell_info': ''}
    m.update(kw)
    return m


def hexagonal(ph):
    sym = ph.get('sym') or {}
    if 'laue' in sym:
        return 8 <= sym['laue'] <= 12
    s = ph['symbol']
    return bool(re.search(r'(^|\s)-?6|^P 3', s))


def write_profiles(job, k, ph, put):
    """The profile blocks of phase k, for each pattern it contributes to,
    each closed by its special reflections; then the propagation vectors."""
    import pcr_fixture_vectors as vectors
    mi = ph.get('micro') or micro()

    def pr_of(j):
        return (ph.get('prof') or [None] * len(ph['pats']))[j - 1] or prof()
    for j, (p, q) in enumerate(zip(job['patterns'], ph['pats']), 1):
        if not q['contrib']:
            continue
        write_block(job, j, p, q, ph, mi, pr_of(j), put)
        vectors.write_special(p, ph, j, put)

    def slot39(j):  # as write_block writes slot 39
        pr = pr_of(j)
        return f32(pr['v'].get(39, 0.25 * (39 % 13 + 1))), f32(pr['c'].get(39, 10.0 * 39 + 1))
    vectors.write_vectors(job, ph, slot39, put)


def write_block(job, j, p, q, ph, mi, pr, put):
    def v(s):
        x = pr['v'].get(s, 0.25 * (s % 13 + 1))
        if s == 17 and abs(ph['jbt']) == 2 and p['uni'] == 1:
            x = 0.0
        return f32(x)

    def c(s):
        if s == 17 and abs(ph['jbt']) == 2 and p['uni'] == 1:
            return 0.0
        return f32(pr['c'].get(s, 0.0 if 6 <= s <= 11 else 10.0 * s + 1))

    integrated = abs(q['irf']) == 4 or job['cry'] == 4
    npr, uni, res = q['npr'], p['uni'], p['res']
    st, sm = ph['str'], mi['size_model']
    stm = 0 if integrated else mi['strain_model']
    if integrated:
        sm = 0
    if integrated:
        put(T('!-------> Scale, Extinction and  Cell Parameters for Pattern #', True) + I(j, 3))
        nd = ph['n_domains']
        if nd == 0:
            put(T('!  Scale Factors ', True).rstrip())
            sc = [v(s) for s in SCALE_SLOTS]
            cc = [c(s) for s in SCALE_SLOTS]
            if pr['nsf'] == 0:
                put(T('!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6', True))
                put(''.join(E(x, 12, 4) for x in sc[:6]))
            else:
                put(T('!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact', True))
                put(''.join(E(x, 12, 4) for x in sc[:6]) + I(pr['nsf'], 6))
            put(''.join(F(x, 12, 2) for x in cc[:6]))
            for g in (1, 2, 3):
                if pr['nsf'] > 6 * g:
                    put(T('!   Sc%d ' % (6 * g + 1)))
                    put(''.join(E(x, 12, 4) for x in sc[6 * g:6 * g + 6]))
                    put(''.join(F(x, 12, 2) for x in cc[6 * g:6 * g + 6]))
        elif nd <= 24:
            put(T('!  Scale Factor + Domain Fractions ', True).rstrip())
            fr = [v(s) for s in SCALE_SLOTS[1:]]  # F(1)..F(23)
            # F(n): 1 - (F(1) + ... + F(n-1)), the sum taken in single precision
            s = f32(0.0)
            for x in fr[:nd - 1]:
                s = f32(s + x)
            last = f32(1.0 - s)
            fv = fr[:nd - 1] + [last]
            fc = [c(s) for s in SCALE_SLOTS[1:]]
            first_n = nd if nd <= 6 else 5
            put(('!    Scale   ' + ''.join('        Dom%d' % i for i in range(1, first_n + 1))).rstrip())
            put(' ' + E(v(1), 12, 4) + ''.join(F(x, 12, 6) for x in fv[:first_n]))
            ncodes = nd - 1 if nd <= 6 else 5
            put(' ' + F(c(1), 12, 2) + ''.join(F(x, 12, 2) for x in fc[:ncodes]))
            rows = []
            if nd > 6:
                rows = [(6, 11), (12, 17), (18, 23)][:(nd - 1) // 6]
                rows[-1] = (rows[-1][0], nd)
            for g, (a, b) in enumerate(rows, 1):
                put(('!' + ''.join('       Dom' + I(i, 2) for i in range(a, b + 1))).rstrip())
                put(' ' + ''.join(F(x, 12, 6) for x in fv[a - 1:b]))
                hi = a + 5 if g == 3 else (b - 1 if b == nd else b)
                put(' ' + ''.join(F(x, 12, 2) for x in fc[a - 1:hi]))
        put(T('!  Extinction Parameters ', True).rstrip())
        put(T('! Ext1       Ext2       Ext3       Ext4' + '       Ext5       Ext6       Ext7   Ext-Model', True))
        ext = mi['ext_model'] or (1 if abs(c(13)) > 0.001 else 0)  # a refined Ext1 names model 1
        put(''.join(E(v(s), 11, 4) for s in range(13, 20)) + I(ext, 4))
        put(''.join(F(c(s), 11, 2) for s in range(13, 20)))
    else:
        put(T('!-------> Profile Parameters for Pattern #', True) + I(j, 3))
        strains = st in (0, 3) or (st == 1 and stm == 0)
        sv = [v(s) if strains else 0.0 for s in (18, 19, 20)]
        scv = [c(s) if strains else 0.0 for s in (18, 19, 20)]
        lor = (v(51), c(51)) if sm < 15 else (0.0, 0.0)
        if uni == 1:
            put(T('!  Scale       Extinc      Bov     Str1' + '     Str2     Str3    Strain-Model', True))
            put(E(v(1), 12, 5) + ''.join(F(x, 9, 4) for x in [v(17), v(2)] + sv) + I(stm, 8))
            put(F(c(1), 12, 5) + ''.join(F(x, 9, 2) for x in [c(17), c(2)] + scv))
            put(T('!     Sig-2      Sig-1      Sig-0        Xt  ' + '       Yt         Z1      Z0      Size-Model', True))
            put(''.join(F(v(s), 11, 3) for s in (3, 4, 5, 15, 16, 34)) + F(lor[0], 11, 3) + I(sm, 4))
            put(''.join(F(c(s), 11, 2) for s in (3, 4, 5, 15, 16, 34)) + F(lor[1], 11, 2))
            put(T('!    Gam-2     Gam-1     Gam-0     LStr' + '       LSiz  ', True))
            put(''.join(F(v(s), 10, 3) for s in range(46, 51)))
            put(''.join(F(c(s), 10, 2) for s in range(46, 51)))
        else:
            put(T('!  Scale        Shape1      Bov      Str1' + '      Str2      Str3   Strain-Model', True))
            put(E(v(1), 12, 5) + ''.join(F(x, 10, 5) for x in [v(17), v(2)] + sv) + I(stm, 8))
            put(F(c(1), 12, 5) + ''.join(F(x, 10, 3) for x in [c(17), c(2)] + scv))
            put((T('!       Ul        Vl         Wl          Xl  ' + '       Y        GauSiz    LorSiz Size-Model', True) if npr == 11 else
                 T('!       U         V          W           X   ' + '       Y        GauSiz   LorSiz Size-Model', True)))
            put(''.join(F(v(s), 11, 6) for s in (3, 4, 5, 15, 16, 34)) + F(lor[0], 11, 6) + I(sm, 5))
            put(''.join(F(c(s), 11, 3) for s in (3, 4, 5, 15, 16, 34)) + F(lor[1], 11, 3))
            if npr == 11:
                put(T('!       Ur        Vr').rstrip())
                put(''.join(F(v(s), 11, 6) for s in range(46, 51)))
                put(''.join(F(c(s), 11, 2) for s in range(46, 51)))
    cell = pr['cell'] or ([5.5, 5.5, 7.75, 90.0, 90.0, 120.0] if hexagonal(ph) else [5.5] * 3 + [90.0] * 3)
    put(T('!     a          b         c        alpha' + '      beta       gamma      #Cell Info', True))
    put((''.join(F(f32(x), 11, 6) for x in cell) + '   ' + mi['cell_info']).rstrip())
    put(''.join(F(0.0 if integrated else c(s), 11, 5) for s in range(6, 12)))
    if integrated:
        put(T('! x-Lambda/2  +          Not yet used parameters', True))
        put(''.join(F(v(s), 12, 5) for s in range(35, 40)))
        put(''.join(F(c(s), 12, 2) for s in range(35, 40)))
    elif uni == 1:
        put(T('!      Pref1      Pref2        alph0       beta0       alph1       Kappa', True) if npr == 13 else
            '!      Pref1      Pref2        alph0       beta0       alph1       beta1')
        put(''.join(F(v(s), 12, 6) for s in (12, 13, 14, 35, 36, 37)))
        put(''.join(F(c(s), 12, 2) for s in (12, 13, 14, 35, 36, 37)))
        if npr == 10:
            put(T('!     alph0t      beta0t      alph1t      beta1t', True))
            put(''.join(F(v(s), 12, 6) for s in range(60, 64)))
            put(''.join(F(c(s), 12, 2) for s in range(60, 64)))
    elif npr == 7:
        put(T('!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L', True))
        put(''.join(F(v(s), 9, 5) for s in (12, 13, 14, 35, 36, 37, 41, 42)))
        put(''.join(F(c(s), 9, 2) for s in (12, 13, 14, 35, 36, 37, 41, 42)))
    else:
        put(T('!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ', True).rstrip())
        put(''.join(F(v(s), 9, 5) for s in (12, 13, 14, 35, 36, 37)))
        put(''.join(F(c(s), 9, 2) for s in (12, 13, 14, 35, 36, 37)))
    if not integrated:
        if q['ph_shift']:
            put(T('!      Zero_ph      SyCos_ph      SySin_ph ', True).rstrip())
            put(''.join(F(v(s), 14, 6) for s in (95, 96, 97)))
            put(''.join(F(c(s), 14, 6) for s in (95, 96, 97)))
        if p['nor'] in (2, 3):
            if p['nor'] == 2:
                put(T('!  March-Dollase multi-axial model for preferred orientation (naxes)', True))
                put(I(pr['naxes'], 6))
            else:
                put(T('!  March-Dollase-Wright multi-axial'))
                put(I(pr['naxes'], 6) + I(pr['steps'], 6))
            put(T('!    Pref-hkl           MD-r'))
            for a in range(1, pr['naxes'] + 1):
                h = pr['axes'][a - 1]
                put(''.join(F(f32(x), 6, 2) for x in h) + F(v(83 + 2 * a), 12, 4) + F(c(83 + 2 * a), 9, 3) +
                    F(v(84 + 2 * a), 12, 4) + F(0.0 if a == pr['naxes'] else c(84 + 2 * a), 9, 3))
    if p['lambda'][2] < 0:
        put(T('!Additional U,V,W parameters for Lambda2', True))
        put(''.join(F(v(s), 11, 6) for s in (43, 44, 45)) + T('   <--  U2,V2,W2 for lambda(2) ', True).rstrip())
        put(''.join(F(c(s), 11, 6) for s in (43, 44, 45)))
    if npr == 4 or npr > 7:
        if p['job'] == -1:
            put(T('!Absorption correction parameters', True))
            tail = '            ABS: ABSCOR1  ABSCOR2'
        else:
            put(T('!Additional asymmetry parameters (S_L, D_L)', True) if npr == 12 else
                T('!Additional shape parameters', True))
            tail = '            Shape: Shp1 CShp1 & Shp2 CShp2'
        put(F(v(41), 10, 5) + F(c(41), 8, 2) + F(v(42), 10, 5) + F(c(42), 8, 2) + tail)
    write_micro(ph, mi, npr, st, sm, stm, v, c, put)


def write_micro(ph, mi, npr, st, sm, stm, v, c, put):
    def group(text, first, n, vf, cf):
        put(text.rstrip())
        put(''.join(F(v(s), *vf) for s in range(first, first + n)))
        put(''.join(F(c(s), *cf) for s in range(first, first + n)))

    def egroup(first):
        put(''.join(E(v(s), 13, 5) for s in range(first, first + 6)))
        put(''.join(F(c(s), 13, 2) for s in range(first, first + 6)))

    mods = mi['mods']
    if ph['sol'] == 1:
        put(T('!   Shift1    Shift2    Shift3    ModS', True))
        put(''.join(F(v(s), 10, 5) for s in (38, 39, 40)) + I(mods, 8))
        put(''.join(F(c(s), 10, 2) for s in (38, 39, 40)))
        if mods in (1, -1):
            put(''.join(F(f32(x), 8, 4) for x in mi['shift_axis']) + ' ' * 12 +
                T(' Shift-cos(1) or Shift-sin(-1) axis', True))
        elif mods < -1 and mods != -102:
            put(T('! Shift integers (n1.h').rstrip())
            for i in range(1, -mods + 1):
                put(' ' * 13 + ''.join(I(n, 7) for n in mi['shift_conditions'][i - 1]) + F(v(63 + i), 12, 5) +
                    F(c(63 + i), 10, 3))
        elif mods in TABLES['shift_tables']:
            for (text, n), first in zip(TABLES['shift_tables'][mods], (64, 70, 75, 80)):
                group(text, first, n, (12, 5), (12, 2))
    if st < 2 or st == 4:
        if sm in (1, -1):
            put(''.join(F(f32(x), 8, 4) for x in mi['size_vector']) + ' ' * 12 + T(' Platelet-Needle vector (Size)', True))
        elif -9 <= sm <= -2:
            put(T('! Selective Size-Broadening:', True))
            put(T('! hkl cond.'))
            for i in range(1, -sm + 1):
                sc = mi['size_conditions'][i - 1]
                put(''.join(I(n, 3) for n in sc[:3]) + '    ' + ''.join(I(n, 7) for n in sc[3:]) + F(v(50 + i), 12, 5) +
                    F(c(50 + i), 10, 3))
        elif abs(sm) in TABLES['size_tables']:
            for (text, n), first in zip(TABLES['size_tables'][abs(sm)], (51, 57)):
                group(text, first, n, (11, 6), (11, 2))
    if stm == 7 and st == 0:
        put(''.join(F(f32(x), 8, 4) for x in mi['strain_axis']) + ' ' * 12 + T(' Axial vector for microstrains', True))
    if stm > 8 and st == 0:
        group(T('! 5 additional strain'), 21, 5, (14, 5), (14, 2))
    if st == 2 or sm == 30:
        put(T('! Generalised size parameters (quadratic form): ', True).rstrip())
        put(T('!      h2           k2'))
        egroup(51)
    if st in (1, -1, 4):
        if stm == 0:
            put(T('! 12 General strain parameters:', True))
            egroup(21)
            egroup(27)
        else:
            if st == -1:
                put(T('! Generalised size parameters (quadratic form):', True))
                egroup(51)
            table = TABLES['strain_harmonic_tables' if st == 4 else 'strain_s_tables'].get(stm)
            first = 18
            for g, (text, n) in enumerate(table or []):
                if stm == 3:
                    group(text, first, n, (13, 6), (13, 2))
                elif stm == 2 and st != 4 and g == 0:
                    group(text, first, n, (14, 6), (14, 6))
                else:
                    group(text, first, n, (14, 6), (14, 2))
                first += n
    elif st == 3:
        put(T('! Generalised size parameters (quadratic form):', True))
        egroup(51)
        put(T('! 12 Additional strain parameters:', True))
        egroup(21)
        egroup(27)
    if npr >= 7 and stm != 0:
        put(T('!  Lorentzian strain coeff.+ code ', True).rstrip())
        put(F(v(33), 14, 5) + F(c(33), 14, 5))
    if ph['furth']:
        put(T('! TLS parameters: ', True).rstrip())
        for i in range(1, ph['furth'] + 1):
            put(mi['furth_names'][i - 1].ljust(9)[:9] + F(v(97 + i), 14, 6) + F(c(97 + i), 14, 6))


# ---- Rigid-body and magnetic atoms ----

def rigid(label, v, deg=1, kind=0, spc=1, codes=None, comment=''):
    """A rigid-body atom: v holds slots 1-16 (as far as given)."""
    v = list(v) + [0.0] * (16 - len(v))
    return {'label': label, 'typ': 'C', 'v': v, 'c': codes or [0.0] * 16, 'deg': deg, 'kind': kind, 'spc': spc,
            'comment': comment}


def _digit(ch):
    return '1' <= ch <= '9'


def _reads_one(t):
    try:
        return int(t.strip()) == 1
    except ValueError:
        return False


def is_first(label):
    l = label[:4]
    return ((len(l) >= 2 and _digit(l[1]) and _reads_one(l[1:])) or
            (len(l) >= 3 and _digit(l[2]) and _reads_one(l[2:])))


def is_free(label):
    return not any(_digit(ch) for ch in label[:4])


def write_rigid(ph, put):
    atoms = ph['atoms']
    put(T('!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc', True))
    bonds = any(round(abs(a['v'][5])) == 4 for a in atoms)
    put(T('!   dist   Bond-ang  Torsion-ang  X0') if bonds else T('!  r/xc/rho the/yc/phi phi/zc/z   X0'))
    for a in atoms:
        v = [f32(x) for x in a['v']]
        c = [f32(x) for x in a['c']]
        deg, kind = a['deg'], a['kind']
        head = a['label'].ljust(4)[:4] + ' ' + a['typ'].ljust(4)[:4] + '  '
        if deg < 1 or kind == 1:
            internal = '  ' + ''.join(F(x, 9, 5) for x in v[8:11])
        elif kind == 2:
            internal = '  ' + F(v[8], 9, 5) + F(v[9], 9, 3) + F(v[10], 9, 5)
        else:
            internal = '  ' + F(v[8], 9, 5) + F(v[9], 9, 3) + F(v[10], 9, 3)
        if is_first(a['label']):
            ang = (lambda x: F(x, 9, 5)) if deg < 1 else (lambda x: F(x, 9, 3))
            put(head + ''.join(F(x, 9, 5) for x in v[:6]) + ang(v[6]) + ang(v[7]) + I(a['spc'], 3) + '  ' + a['comment'])
            put(' ' * 11 + ''.join(F(x, 9, 2) for x in c[:8]))
            put(internal + ''.join(F(x, 9, 5) for x in v[11:14]) + ang(v[14]) + ang(v[15]) + I(deg, 6) + I(kind, 6))
            put('  ' + ''.join(F(x, 9, 2) for x in c[8:15]))
        elif is_free(a['label']):
            put(head + ''.join(F(x, 9, 5) for x in v[:5]) + ' ' * 20 + ' 0 0 0 ' + I(a['spc'], 3) + '  ' + a['comment'])
            put(' ' * 11 + ''.join(F(x, 9, 2) for x in c[:5]))
            put('  ' + ''.join(F(x, 9, 5) for x in v[8:14]))
            put('  ' + ''.join(F(x, 9, 2) for x in c[8:14]))
        else:
            put(head + ''.join(F(x, 9, 5) for x in v[:5]) + ' ' * 8 + ''.join(I(int(round(x)), 4) for x in v[5:8]) +
                ' ' * 7 + I(a['spc'], 3) + '  ' + a['comment'])
            put(' ' * 11 + ''.join(F(x, 9, 2) for x in c[:5]))
            put(internal)
            put('  ' + ''.join(F(x, 9, 2) for x in c[8:11]))


def magnetic(label, typ, n_t=0, mag=1, vek=1, spc=0, nki=0, deps=None, record=None, sash=None):
    """A magnetic atom: values 0.125 (slot mod 11), codes 10 slot + 1 on
    slots not divisible by 4."""
    return {'label': label, 'typ': typ, 'n_t': n_t, 'mag': mag, 'vek': vek, 'spc': spc, 'nki': nki,
            'deps': deps or [], 'record': record, 'sash': sash,
            'v': [0.125 * (s % 11) for s in range(61)], 'c': [0.0 if s % 4 == 0 else 10.0 * s + 1 for s in range(61)]}


def write_magnetic(ph, put):
    jbt = ph['jbt']
    if abs(jbt) == 3:
        return
    atoms = ph['atoms']

    def vals(a, first, n, codes=False):
        src = a['c'] if codes else a['v']
        return ''.join(F(f32(src[s]), 10, 2 if codes else 5) for s in range(first, first + n))

    def pair(a, first, n, tag=''):
        put(vals(a, first, n) + tag)
        put(vals(a, first, n, True))

    def atom_line(a, last):
        put(a['label'].ljust(4)[:4] + ' ' + a['typ'].ljust(4)[:4] + '   ' + I(a['mag'], 4) + ' ' + I(a['vek'], 2) + ' ' +
            ''.join(F(f32(a['v'][s]), 10, 5) for s in range(1, 6)) + I(a['n_t'], 5) + I(last, 5))
        put(' ' * 20 + ''.join(F(f32(a['c'][s]), 10, 2) for s in range(1, 6)))

    if abs(jbt) == 10:
        put(T('!Atom Typ    Mag Vek      X         Y    ' + '     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes', True))
        if jbt < 0:
            put(T('!     Mr       Mi        Chi        Phi   ' + '   Theta   unused      MagPh  / Line below:Codes', True)
                if ph['hel'] == 2 else
                T('!     Rm      Rphi   Rtheta        Im   ' + '    Rphi     Rtheta      MagPh  / Line below:Codes', True))
        else:
            put(T('!     C1       C2        C3        C4   ' + '     C5        C6      MagPh  / Line below:Codes', True)
                if ph['isy'] == -2 else
                T('!     Rx       Ry        Rz        Ix   ' + '     Iy        Iz      MagPh  / Line below:Codes', True))
        put(T('!    beta11   beta22   beta33   beta12' + '   beta13   beta23  / Line below:Codes', True))
        for a in atoms:
            atom_line(a, a['spc'])
            nt = a['n_t']
            if nt in (1, 3):
                pair(a, 6, 7, ' <-MagPar')
            if nt in (2, 3):
                pair(a, 13, 6, ' <-Betas')
            if nt not in (4, 5, -5):
                continue
            typ = a['typ']
            if typ == 'MULT':
                put(T('!   A(00+)   Zed(s1)'))
                pair(a, 19, 7, ' <-Multipole')
                put(T('!   Zed(1)    A(22-)'))
                pair(a, 26, 7)
                put(T('!   A(33-)    A(32-)'))
                pair(a, 33, 7)
                put(T('!   Zed(3)    A(44-)'))
                pair(a, 40, 7)
                put(T('!   A(42+)    A(43+)    A(44+)    Zed(4)', True))
                pair(a, 47, 4)
                put(T('! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):', True))
                n = 6
            elif typ == 'DIPO':
                put(T('!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff', True))
                pair(a, 19, 7, ' <- p-orbital')
                pair(a, 26, 7)
                put(T('! Exponent(n) & Radial Model :', True))
                n = 2
            elif typ == 'QUAD':
                put(T('!      Occ    A(22+)'))
                pair(a, 19, 7, ' <- d-orbital')
                put(T('! Phi(21-)    A(20+)  Phi(20+)      Zeff', True))
                pair(a, 26, 4)
                put(T('! Exponent(n) & Radial Model :', True))
                n = 2
            elif typ == 'HXAP':
                put(T('!      Occ    A(33+)'))
                pair(a, 19, 7, ' <- f-orbital')
                put(T('! Phi(32-)    A(31+)'))
                pair(a, 26, 7)
                put(T('!     Zeff', True))
                pair(a, 33, 1)
                put(T('! Exponent(n) & Radial Model :', True))
                n = 2
            elif typ == 'DISP':
                put(T('!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+)'))
                pair(a, 19, 7, ' <- sp-hybrid orbital')
                put(T('! Phi(00+)   Zeff(p)   Zeff(s)', True))
                pair(a, 26, 3)
                put(T('! Exponents(np, ns) & Radial Model :', True))
                n = 3
            else:
                pair(a, 19, 7, ' <-FormFactor')
                pair(a, 26, 7)
                n = 0
            if n:
                r = a['record']
                put(''.join(I(x, 3) for x in r['n'][:n]))
                put(T('! Angle and axis of rotation matrix to local orthogonal frame', True))
                put(F(f32(r['angle']), 8, 4) + '  ' + ''.join(F(f32(x), 8, 4) for x in r['axis']))
            if typ == 'SASH':
                s = a['sash']
                put(s['type'].ljust(4)[:4] + I(len(s['entries']), 3) + ''.join(F(f32(x), 8, 4) for x in s['matrix']))
                per = 12 if s['type'] == 'ylmp' else 11
                es = s['entries']
                for i in range(0, len(es), per):
                    put(''.join((' ' + ''.join(I(x, 3) for x in e)) if per == 12 else ('  ' + I(e[0], 3) + I(e[1], 3))
                                for e in es[i:i + per]))
            if nt == 5:
                put(T('! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)', True))
                pair(a, 13, 6, ' <-Betas')
    elif abs(jbt) == 15:
        put(T('!Atom Typ    Mag Vek      X         Y    ' + '     Z       Biso      Occ    N_type' + ' Nki', True))
        put(T('!Line below:Codes', True))
        if jbt < 0:
            put(T('!     Rm      Rphi   Rtheta        Im   ' + '    Rphi     Rtheta      MagPh' + '  Dep  Dvek', True))
            put(T('!Line below:Codes', True))
        else:
            put(T('!     Rx       Ry        Rz        Ix   ' + '     Iy        Iz      MagPh' + '  Dep  Dvek', True))
            put(T('!Line below:Codes ', True))
        put(T('!    beta11   beta22   beta33   beta12' + '   beta13   beta23  /Line below:Codes', True))
        for a in atoms:
            atom_line(a, a['nki'])
            if a['n_t'] == 2:
                pair(a, 13, 6, ' <-Betas')
            elif a['n_t'] != 0:
                pair(a, 6, 7, ' <-MagPar')
            for m, (dep, dvek) in enumerate(a['deps'], 1):
                first = 19 + 7 * (m - 1)
                put(vals(a, first, 7) + I(dep, 5) + I(dvek, 5) + T(' <-DepPar', True))
                put(vals(a, first, 7, True))
    else:
        if jbt == 1:
            if ph['isy'] == -2:
                put(T('!Atom Typ  Mag Vek    X      Y      Z    ' + '   Biso   Occ      C1      C2      C3', True))
                put(T('!     C4     C5     C6      C7      C8      C9     MagPh', True))
            else:
                put(T('!Atom Typ  Mag Vek    X      Y      Z    ' + '   Biso   Occ      Rx      Ry      Rz', True))
                put(T('!     Ix     Iy     Iz    beta11  beta22  ' + 'beta33   MagPh', True))
        elif jbt == -1:
            if ph['hel'] == 2:
                put(T('!Atom Typ  Mag Vek    X      Y      Z    ' + '   Biso   Occ      Mr       Mi     Chi', True))
                put(T('!   Phi    Theta  unused  beta11  beta22  beta33   MagPh', True))
            else:
                put(T('!Atom Typ  Mag Vek    X      Y      Z    ' + '   Biso   Occ      Rm      Rphi  Rtheta', True))
                put(T('!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh', True))
        else:
            put(T('!Atom Typ  Mag Vek    X      Y      Z    ' + '   Biso   Occ      Mom     Phic   Phase', True))
            put(T('!   Phi & Theta  of Cone-axis + unused params', True))
        order = (9, 10, 11, 13, 14, 15, 12)
        for a in atoms:
            v = [f32(x) for x in a['v']]
            c = [f32(x) for x in a['c']]
            put(a['label'].ljust(4)[:4] + ' ' + a['typ'].ljust(4)[:4] + I(a['mag'], 3) + ' ' + I(a['vek'], 2) + ' ' +
                ''.join(F(x, 8, 5) for x in v[1:6]) + ''.join(F(x, 8, 3) for x in v[6:9]))
            put(' ' * 16 + ''.join(F(x, 8, 2) for x in c[1:9]))
            put(''.join(F(v[s], 8, 3) for s in order[:6]) + F(v[12], 8, 5))
            put(''.join(F(c[s], 8, 2) for s in order))


def write_atoms(ph, put):
    """The atom lines of a rigid-body or magnetic phase (None for the others)."""
    if ph['nat'] <= 0:
        return
    if abs(ph['jbt']) == 4:
        write_rigid(ph, put)
    elif ph['jbt'] not in (0, 2, -2):
        write_magnetic(ph, put)


# ---- Corpus jobs ----

def corpus_profiles(base, pattern, phases):
    """Jobs whose phases cover the branches of the profile block, the
    microstructure lines and the rigid-body and magnetic atoms."""
    jobs = {}
    P = phases.phase

    def job_with(n, phs, **kw):
        j = base(n, **kw)
        j['nph'] = len(phs)
        j['phases'] = phs
        return j

    def ph(name, npr=7, irf=0, micro_kw=None, prof_kw=None, **kw):
        q = phases.pattern_part(npr=npr, irf=irf, rmu=[1.0 if abs(irf) == 4 else 0.0, 0.0, 0.0])
        for k in ('ph_shift',):
            if k in kw:
                q[k] = kw.pop(k)
        return P(1, name=name, pats=[q], micro=micro(**(micro_kw or {})), prof=[prof(**(prof_kw or {}))], **kw)

    # Peak shapes and the lines that follow them, constant wavelength.
    shapes = [ph('Npr %d' % n, npr=n) for n in (5, 7, 11, 12, 4, 8)]
    shapes.append(ph('Phase shift', ph_shift=1))
    shapes.append(ph('Cell information', micro_kw={'cell_info': '# from the indexing'}))
    shapes.append(ph('Further parameters', furth=3, micro_kw={'furth_names': ['TLS_T11', 'TLS_L22', 'Lx_123456']}))
    jobs['profile_shapes'] = job_with(1, shapes)
    # Second wavelength U2, V2, W2 (negative Ratio) and the absorption line (Job -1).
    j = job_with(1, [ph('Lambda2 and absorption', npr=8)])
    j['patterns'][0]['lambda'] = [1.54056, 1.54439, -0.5]
    j['patterns'][0]['job'] = -1
    j['phases'][0]['pats'][0]['jtyp'] = -1  # Jtyp follows the pattern's Job
    jobs['profile_lambda2'] = j
    # Time of flight.
    j = job_with(1, [ph('TOF Npr %d' % n, npr=n) for n in (9, 10, 13, 7)])
    j['patterns'][0].update(uni=1, npr=9, lambda_=None, range=[1000.0, 5.0, 20000.0, 0, 0], bank=150.0)
    j['patterns'][0]['out'][6] = 3  # Prf 3 for time of flight
    jobs['profile_tof'] = j
    # Preferred orientation: Nor 1, March-Dollase and March-Dollase-Wright.
    for nor in (1, 2, 3):
        axes = [[1.0, 0.0, 0.0], [0.0, 1.0, 1.0], [1.0, 1.0, 1.0], [0.5, 0.0, 1.0], [2.0, 1.0, 0.0]]
        j = job_with(1, [ph('Nor %d, %d axes' % (nor, n), prof_kw={'naxes': n, 'steps': 15, 'axes': axes[:n]})
                         for n in (0, 1, 5)])
        j['patterns'][0]['nor'] = nor
        for p in j['phases']:  # the first axis read is Pr1, Pr2, Pr3
            if p['prof'][0]['naxes']:
                p['pats'][0]['pr'] = list(p['prof'][0]['axes'][0])
        jobs['profile_nor%d' % nor] = j
    # Integrated intensities: scale factors and domain fractions.
    scale = [ph('Scale factors %d' % n, irf=4, micro_kw={'ext_model': 1}, prof_kw={'nsf': n})
             for n in (0, 6, 7, 13, 19, 24)]
    fractions = {s: 0.03125 for s in SCALE_SLOTS[1:]}
    domains = [ph('Domains %d' % n, irf=4, n_domains=n, more=1, micro_kw={'ext_model': 2}, prof_kw={'v': fractions})
               for n in (1, 6, 7, 12, 13, 18, 19, 24)]
    jobs['profile_integrated'] = job_with(1, scale + domains)
    # Shifts: axis, conditions, Laue classes.
    mods = [1, -1, -2, -10] + list(range(101, 115)) + [-102]
    for part, chunk in enumerate((mods[:10], mods[10:]), 1):
        jobs['profile_shifts%d' % part] = job_with(1, [ph('ModS %d' % m, sol=1, more=1, micro_kw={'mods': m})
                                                       for m in chunk])
    # Size models with Str 0 and 4, the quadratic form.
    sizes = [ph('Size-Model %d' % m, micro_kw={'size_model': m}) for m in (1, -1, -2, -9, 15, 16, 17, 18, 19, 20, 21, 22,
                                                                           -15, 30)]
    jobs['profile_sizes'] = job_with(1, sizes)
    jobs['profile_sizes_str4'] = job_with(1, [ph('Str 4, Size-Model %d' % m, str=4,
                                                 micro_kw={'size_model': m, 'strain_model': 1}) for m in (1, -5, 16, 21)])
    # Strain models, both forms of every Laue class, and the other Str values.
    models = [1, 2, -2] + list(range(3, 15))
    jobs['profile_strain_s'] = job_with(1, [ph('S form %d' % m, str=1, micro_kw={'strain_model': m}) for m in models])
    jobs['profile_strain_harmonic'] = job_with(1, [ph('Harmonic %d' % m, str=4, micro_kw={'strain_model': m})
                                                   for m in models])
    others = [ph('Str 0, axial vector', micro_kw={'strain_model': 7}),
              ph('Str 0, additional parameters', micro_kw={'strain_model': 9}),
              ph('Str 2', str=2), ph('Str 3', str=3, micro_kw={'strain_model': 2}),
              ph('Str 1, general strain', str=1), ph('Str -1', str=-1, micro_kw={'strain_model': 4}),
              ph('Str -1, no model', str=-1), ph('Npr 5 without Lorentzian strain', npr=5, str=1,
                                                 micro_kw={'strain_model': 3})]
    jobs['profile_strain_other'] = job_with(1, others)
    # Rigid bodies: heads of every kind, members, free atoms; DEG 0 and 1.
    rb = [rigid('C1', [0.125, 0.25, 0.5, 1.5, 1.0, 4, 30.5, 120.25, 1.5, 109.5, 60.25, 0.5, 0.25, 0.125, 15.5, 2],
                codes=[11.0, 21.0] + [0.0] * 14, comment='# ring'),
          rigid('C2', [0.2, 0.3, 0.4, 1.0, 1.0, 1, 2, 3, 1.54, 109.47, 180]),
          rigid('N1', [0.25, 0.5, 0.75, 1.0, 1.0, 0, 45.5, 90.25, 1.25, 2.5, 3.75, 0.1, 0.2, 0.3, 10.5, 0], kind=1),
          rigid('N2', [0, 0, 0, 1.0, 1.0, 1, 0, 0, 1.25, 30.5, 2.75], kind=1),
          rigid('S1', [0.25, 0.5, 0.75, 1.0, 1.0, 0, 45.5, 90.25, 1.25, 20.5, 3.75, 0.1, 0.2, 0.3, 10.5, 0], kind=2),
          rigid('S2', [0, 0, 0, 1.0, 1.0, 1, 0, 0, 1.25, 30.5, 2.75], kind=2),
          rigid('P1', [0.25, 0.5, 0.75, 1.0, 1.0, 0, 0.5, 0.25, 1.25, 0.5, 0.75, 0.1, 0.2, 0.3, 0.5, 0], deg=0, kind=3),
          rigid('P2', [0, 0, 0, 1.0, 1.0, 1, 0, 0, 1.25, 0.5, 0.75], deg=0, kind=3),
          rigid('O', [0.1, 0.2, 0.3, 0.5, 0.75, 0, 0, 0, 0.5, 0.25, 0.125, 0.375, 0.625, 0.875], deg=0, kind=0),
          rigid('O2', [0.1, 0.2, 0.3, 0.5, 0.75, 7, 8, 9, 0.5, 0.25, 0.125], deg=0, kind=0)]
    for a in rb:
        if is_free(a['label']):
            a['deg'] = a['kind'] = 0
    jobs['atoms_rigid'] = job_with(1, [ph('Rigid bodies', jbt=4, nat=len(rb), atoms=rb),
                                       ph('Rigid bodies, Jbt -4', jbt=-4, nat=2, atoms=rb[:2])])
    # Magnetic atoms: Jbt 10 with every form-factor type, 15 with sub-lines, the compact form.
    rec = lambda i: {'n': [i + j for j in range(1, 7)], 'angle': 12.5 * i, 'axis': [0.0, 1.0, 0.0]}
    klj = {'type': 'klj', 'matrix': [1.0, 0, 0, 0, 1.0, 0, 0, 0, 1.0], 'entries': [[e, e + 1, 0] for e in range(1, 13)]}
    full = [magnetic('M1', 'FE3', 0), magnetic('M2', 'FE3', 1), magnetic('M3', 'FE3', 2), magnetic('M4', 'FE3', 3),
            magnetic('M5', 'FE3', 4), magnetic('M6', 'MULT', 4, spc=1, record=rec(1)),
            magnetic('M7', 'DIPO', 5, spc=2, record=rec(2)), magnetic('M8', 'QUAD', 4, spc=3, record=rec(3)),
            magnetic('M9', 'HXAP', 4, spc=4, record=rec(4)), magnetic('M10', 'DISP', 5, spc=5, record=rec(5)),
            magnetic('M11', 'FE3', -5), magnetic('M12', 'SASH', 4, spc=1, sash=klj)]
    for a in full:
        r = a['record']
        if r:  # the orbital forms write the first two or three integers only
            keep = {'MULT': 6, 'DISP': 3}.get(a['typ'], 2)
            r['n'] = r['n'][:keep] + [0] * (6 - keep)
    sub = [magnetic('D1', 'FE3', 0, nki=1, deps=[(1, 2)]), magnetic('D2', 'FE3', 1, nki=2, deps=[(0, 3), (1, 4)]),
           magnetic('D3', 'FE3', 2, nki=0), magnetic('D4', 'FE3', 3, nki=3, deps=[(1, 1), (1, 2), (0, 48)])]
    compact = [magnetic('C1', 'FE3'), magnetic('C2', 'CO2', mag=0, vek=0)]
    mph = [ph('Jbt 10', jbt=10, nat=len(full), atoms=full), ph('Jbt -10', jbt=-10, nat=2, atoms=full[1:3]),
           ph('Jbt 15', jbt=15, nat=len(sub), atoms=sub), ph('Jbt -15', jbt=-15, nat=2, atoms=sub[:2]),
           ph('Jbt 1', jbt=1, nat=2, atoms=compact), ph('Jbt -1', jbt=-1, nat=1, atoms=compact[:1]),
           ph('Jbt 5', jbt=5, nat=1, atoms=compact[:1]), ph('Jbt -1 helix', jbt=-1, more=1, hel=2, nat=1,
                                                             atoms=compact[:1])]
    jobs['atoms_magnetic'] = job_with(1, mph)
    return jobs
