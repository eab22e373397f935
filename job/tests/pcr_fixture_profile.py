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
    (unlisted slots: value 0.25 (slot mod 13 + 1), code 0)."""
    p = {'v': {}, 'c': {1: 11.0}, 'cell': None, 'naxes': 0, 'steps': 0, 'axes': [], 'nsf': 0}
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
    """The profile blocks of phase k, for each pattern it contributes to."""
    mi = ph.get('micro') or micro()
    for j, (p, q) in enumerate(zip(job['patterns'], ph['pats']), 1):
        if not q['contrib']:
            continue
        pr = (ph.get('prof') or [None] * len(ph['pats']))[j - 1] or prof()
        write_block(job, j, p, q, ph, mi, pr, put)


def write_block(job, j, p, q, ph, mi, pr, put):
    def v(s):
        x = pr['v'].get(s, 0.25 * (s % 13 + 1))
        if s == 17 and abs(ph['jbt']) == 2 and p['uni'] == 1:
            x = 0.0
        return f32(x)

    def c(s):
        return f32(pr['c'].get(s, 0.0))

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
        put(''.join(E(v(s), 11, 4) for s in range(13, 20)) + I(mi['ext_model'], 4))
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
