"""The phase lines of generated control files: header, space-group line and
symmetry block, crystal-structure atoms and the multiple-cell lines, written
from the column tables of the layout (not from the program's writer).

A phase is a dict (see phase()); the generator writes it as the program's
writer writes a job read from the file, so the values given are those a
reading leaves (the completions of the reader applied).
"""
# The edit descriptors and fixed texts of the generator (set by use()).
E = F = I = T = f32 = None


def use(ns):
    globals().update({k: ns[k] for k in ('E', 'F', 'I', 'T', 'f32')})


def pattern_part(**kw):
    q = {'contrib': 1, 'irf': 0, 'npr': 7, 'jtyp': 0, 'nsp_ref': 0, 'ph_shift': 0, 'pr': [0.0, 0.0, 1.0],
         'brind': 1.0, 'rmu': [0.0, 0.0, 0.0]}
    q.update(kw)
    return q


def phase(npatt=1, **kw):
    p = {'name': 'Phase one', 'commands': [], 'nat': 0, 'dis': 0, 'third': 0, 'jbt': 0, 'isy': 0, 'str': 0,
         'furth': 0, 'atz': 0.0, 'nvk': 0, 'more': 0, 'jvi': 0, 'jdi': 0, 'hel': 0, 'sol': 0, 'mom2': 0, 'ter': 0,
         'n_domains': 0, 'pats': [pattern_part() for _ in range(npatt)], 'bv': None,
         'symbol': 'P 1', 'hall': False, 'mag': False, 'sym': None, 'atoms': [], 'mcell': None, 'level': None}
    p.update(kw)
    return p


def atom(label, typ, xyz, biso=0.5, occ=1.0, codes=None, n_t=0, spc=0, comment='', **kw):
    a = {'label': label, 'typ': typ, 'xyz': xyz, 'biso': biso, 'occ': occ, 'codes': codes or [0.0] * 5,
         'in': 0, 'fin': 0, 'n_t': n_t, 'spc': spc, 'comment': comment, 'betas': None, 'beta_codes': None,
         'ff': None, 'sash': None}
    a.update(kw)
    return a


def level(ph):
    """The atom-model level the code routines give the phase."""
    k = 0
    for a in ph['atoms']:
        if a['n_t'] in (2, 3):
            k = max(k, 1)
        if a['n_t'] in (4, 5):
            k = max(k, 3)
    return k


def write_sym_block(ph, put):
    jbt = abs(ph['jbt'])
    magnetic = jbt in (1, 5, 10, 15)
    if ph['hall']:
        put('HALL ' + ph['symbol'].ljust(20))
    else:
        s = ph['symbol'].ljust(20)
        if ph['mag']:
            s += T(' Magnetic symmetry below', True)
        elif jbt in (1, 5):
            s += T('     <--Space group symbol for hkl generation', True)
        else:
            s += T('     <--Space group symbol', True)
        put(s)
    sym = ph['sym']
    isy = ph['isy']
    if isy != 0:
        if jbt == 15:
            put(T('!Nsym Cen Laue DepMat MagMat', True))
            put(''.join(I(v, 4) for v in [sym['nsym'], sym['cen'], sym['laue'], sym['depmat'], sym['magmat']]))
        elif isy == -2:
            put(T('! Nsym   Cen  Laue Ireps N_Bas', True))
            put(''.join(I(v, 6) for v in [sym['nsym'], sym['cen'], sym['laue'], sym['ireps'], sym['nbas']]))
            if sym['nbas'] > 0:
                put(T('! Real(0)-Imaginary(1) indicator for Ci', True))
                put(''.join(I(v, 3) for v in sym['indicators']))
        else:
            put(T('!Nsym Cen Laue MagMat', True))
            put(''.join(I(v, 4) for v in [sym['nsym'], sym['cen'], sym['laue'], sym.get('magmat', 0)]))
    if isy < 0:
        put('!')
        for line in sym['lines']:
            put(line)
        put('!')
    if isy > 0:
        ops = sym['ops']  # (rows, translation, [M lines], [D lines]); M/D: (rows, phase)
        if sym['nsym']:
            put(T('!S11 S12 S13     T1        S21 S22 S23     T2', True) + T('    S31 S32 S33       T3', True))
            if sym.get('magmat', 0):
                put(T('!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph', True))
            if sym.get('depmat', 0):
                put(T('!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph', True))
        for rows, t, mags, diss in ops:
            put(''.join(''.join(I(v, 4) for v in rows[i]) + F(f32(t[i]), 12, 6) for i in range(3)))
            if jbt == 15:
                for rows2, phase_ in diss:
                    put(''.join(I(v, 4) for r in rows2 for v in r) + F(f32(phase_), 12, 6))
            if magnetic:
                for rows2, phase_ in mags:
                    put(''.join(I(v, 4) for r in rows2 for v in r) + F(f32(phase_), 12, 6))
    if isy == 0 and ph['mag'] and jbt in (10, 15):
        put(T('! Time Reversal Operations on Crystal Space Group', True))
        put(''.join(I(v, 3) for v in ph['time_reversal']))


def write_atoms(ph, put):
    if ph['nat'] > 0 and ph['jbt'] in (0, 2, -2):
        put(T('!Atom Typ       X        Y        Z     Biso', True) + T('       Occ     In Fin N_t Spc /Codes', True))
        lev = ph['level'] if ph['level'] is not None else level(ph)
        if lev:
            put(T('!    beta11   beta22   beta33   beta12', True) + T('   beta13   beta23  /Codes', True))
        for a in ph['atoms']:
            x, y, z = a['xyz']
            line = (a['label'].ljust(4)[:4] + ' ' + a['typ'].ljust(4)[:4] + '  ' +
                    ''.join(F(f32(v), 9, 5) for v in (x, y, z, a['biso'])) + F(f32(a['occ']), 10, 5) +
                    I(a['in'], 4) + I(a['fin'], 4) + I(a['n_t'], 4) + I(a['spc'], 5) + '  ' + a['comment'].ljust(80)[:80])
            put(line)
            codes = a['codes']
            zero = ph['jbt'] in (2, -2)
            cv = [0.0] * 5 if zero else codes
            put(' ' * 11 + ''.join(F(f32(c), 9, 2) for c in cv[:4]) + F(f32(cv[4]), 10, 2))

            def betas(tag):
                b = a['betas']
                c = [0.0] * 6 if zero else a['beta_codes']
                put('  ' + ''.join(F(f32(v), 9, 5) for v in b[:5]) + F(f32(b[5]), 10, 5) +
                    (T(' <- Betas 11,22,33,12,13,21', True) if tag else ''))
                put('  ' + ''.join(F(f32(v), 9, 2) for v in c[:5]) + F(f32(c[5]), 10, 2))
            nt = abs(a['n_t'])
            if nt == 2:
                betas(False)
            elif nt in (4, 5):
                put(T('! Form-factor refinable parameters', True))
                for vals, cods in a['ff']:
                    put(''.join(F(f32(v), 10, 4) for v in vals))
                    put(''.join(F(f32(0.0 if zero else c), 10, 2) for c in cods))
                if a['typ'] == 'SASH':
                    s = a['sash']
                    put(s['type'].ljust(4)[:4] + I(len(s['entries']), 3) + ''.join(F(f32(v), 8, 4) for v in s['matrix']))
                    if s['type'] == 'ylmp':
                        per, fmt = 12, lambda e: ' ' + ''.join(I(v, 3) for v in e)
                    else:
                        per, fmt = 11, lambda e: '  ' + ''.join(I(v, 3) for v in e[:2])
                    es = s['entries']
                    for i in range(0, len(es), per):
                        put(''.join(fmt(e) for e in es[i:i + per]))
                if nt == 5:
                    betas(True)
    elif ph['nat'] > 0:  # rigid-body and magnetic atoms
        import pcr_fixture_profile
        pcr_fixture_profile.write_atoms(ph, put)
    if ph['jdi'] in (2, -2) and not (abs(ph['jbt']) == 3 or (abs(ph['jbt']) == 2 and ph['nat'] == 0)):
        put(T('! Multiple Cell Transformation (origin in old cell)', True))
        put(T("! IT convention : (a',b',c') = (a, b, c) . M ", True) if ph['jdi'] == 2 else
            T("! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ", True))
        m, o = ph['mcell']
        for r in range(3):
            put(''.join(F(f32(v), 6, 1) for v in m[r]) + F(f32(o[r]), 9, 4))


def write_phase(job, k, ph, put):
    """The lines of phase k after its first separator line."""
    pats = job['patterns']
    npatt = len(pats)
    single = job.get('single', False) and npatt == 1 and job['title'].startswith('COMM')
    for j, p in enumerate(pats, 1):
        if p['flag'] and ph['pats'][j - 1]['contrib']:
            put(T('!  Data for PHASE number: ', True) + I(k, 3) + T('  ==> Current R_Bragg for Pattern#', True) +
                I(j, 3) + ': ' + F(0.0, 8, 2))
    put('!' + '-' * 79)
    put(ph['name'])
    put('!')
    if ph['commands']:
        put(T('COMMANDS', True))
        for c in ph['commands']:
            put(c)
        put(T('END COMMANDS', True))
    jbt = abs(ph['jbt'])
    mom = jbt in (1, 5)
    q1 = ph['pats'][0]
    if single:
        put((T('!Nat Dis Mom Pr1 Pr2 Pr3 Jbt', True) if mom else T('!Nat Dis Ang Pr1 Pr2 Pr3 Jbt', True)) +
            T(' Irf Isy Str Furth       ATZ    Nvk Npr More', True))
        put(I(ph['nat'], 4) + I(ph['dis'], 4) + I(ph['third'], 4) + ''.join(F(f32(v), 4, 1) for v in q1['pr']) +
            ''.join(I(v, 4) for v in [ph['jbt'], q1['irf'], ph['isy'], ph['str'], ph['furth']]) +
            F(f32(ph['atz']), 15, 3) + I(ph['nvk'], 4) + I(q1['npr'], 4) + I(ph['more'], 4))
        put('!')
        if ph['more']:
            put(T('!Jvi Jdi Hel Sol Mom Ter  Brind', True) +
                T('   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains', True))
            put(''.join(I(ph[x], 4) for x in ['jvi', 'jdi', 'hel', 'sol', 'mom2', 'ter']) +
                ''.join(F(f32(v), 8, 4) for v in [q1['brind']] + q1['rmu']) + I(q1['jtyp'], 5) +
                I(q1['nsp_ref'], 7) + I(q1['ph_shift'], 7) + I(ph['n_domains'], 7))
            put('!')
    else:
        put(T('!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More', True) if mom else
            T('!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More', True))
        put(''.join(I(ph[x], 4) for x in ['nat', 'dis', 'third', 'jbt', 'isy', 'str', 'furth']) +
            F(f32(ph['atz']), 16, 4) + I(ph['nvk'], 4) + I(ph['more'], 4))
        if ph['more']:
            put(T('!Jvi Jdi Hel Sol Mom Ter  N_Domains', True))
            put(''.join(I(ph[x], 4) for x in ['jvi', 'jdi', 'hel', 'sol', 'mom2', 'ter']) + I(ph['n_domains'], 7))
        put(T('!Contributions (0/1) of this phase to the', True) + I(npatt, 3) + T(' patterns', True))
        put(''.join(I(q['contrib'], 2) for q in ph['pats']))
        for j, q in enumerate(ph['pats'], 1):
            if not q['contrib']:
                continue
            put(T('!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#', True) + I(j, 3))
            put(I(q['irf'], 4) + I(q['npr'], 4) + I(q['jtyp'], 5) + I(q['nsp_ref'], 7) + I(q['ph_shift'], 7))
            put(T('! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#', True) + I(j, 3))
            put(''.join(F(f32(v), 7, 3) for v in q['pr'] + [q['brind']] + q['rmu']))
        put('!')
    bv = ph['bv']
    if ph['more'] and ph['jdi'] in (3, 4) and bv:
        put(T('! Max_dst(dist) (angles)  Bond-Valence Calc.', True))
        put(F(f32(bv['dist']), 12, 4) + F(f32(bv['ang']), 12, 4) + ' ' * 8 + bv['word'].upper().ljust(3)[:3])
        if bv['word'].upper() == 'BVS':
            put(T('!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions', True))
            put(I(len(bv['cations']), 8) + ' ' * 4 + I(len(bv['anions']), 8) + ' ' * 12 + F(f32(bv['tol']), 8, 2))
            for names in (bv['cations'], bv['anions']):
                if names:
                    put(''.join(n.ljust(4)[:4] + ' ' for n in names))
            put('!')
    write_sym_block(ph, put)
    write_atoms(ph, put)


# ---- Corpus phases ----

def _rot(text):
    """Rows of the rotation of an 'x,y,z' text (no translations)."""
    rows = []
    for part in text.split(','):
        r = [0, 0, 0]
        sign = 1
        for ch in part:
            if ch == '-':
                sign = -1
            elif ch == '+':
                sign = 1
            elif ch in 'xyz':
                r['xyz'.index(ch)] += sign
                sign = 1
        rows.append(r)
    return rows


def corpus_phases(base, pattern):
    """Jobs whose phases cover the branches of the header, the symmetry block
    and the crystal-structure atoms. base(n, **kw) and pattern(**kw) make the
    job and its patterns."""
    jobs = {}

    def job_with(n, phases, **kw):
        j = base(n, **kw)
        j['nph'] = len(phases)
        j['phases'] = phases
        return j

    # Single form: More line, bond valence, commands with layers, flags.
    ph = phase(1, name='Layered phase  with  blanks', commands=[
        'LAYER_C 3', 'mag_merge', 'EFF_MOMENT', '  Some free command'],
        more=1, jdi=3, jvi=1, n_domains=2, atz=123.456,
        bv={'dist': 3.0, 'ang': 1.5, 'word': 'bvs', 'cations': ['Fe+3', 'Mn+2'], 'anions': ['O-2'], 'tol': 0.5},
        pats=[pattern_part(jtyp=1, brind=0.75, rmu=[1.0, 0.5, 0.25], nsp_ref=0, ph_shift=1)],
        symbol='P 21/c',
        nat=2, atoms=[atom('Fe1', 'FE+3', [0.1, 0.2, 3.7], codes=[11.0, 21.0, 0.0, 0.0, 0.0], comment='# a note'),
                      atom('O1', 'O', [0.5, 0.0, 0.25], occ=0.5)])
    jobs['phase_single'] = job_with(1, [ph], title='COMM phase single', single=True)
    # Multi form: two patterns, two phases, Jdi -2 and 2, anisotropic and
    # form-factor atoms, SASH records of both kinds.
    ylmp = {'type': 'ylmp', 'matrix': [0.5, 0.25, 0, 0, 1, 0, 0, 0, 1], 'entries': [[i, i % 3, -i % 2] for i in range(1, 13)]}
    klj = {'type': 'klj', 'matrix': [1.0, 0, 0, 0, 0.5, 0, 0, 0, 2.0], 'entries': [[i, -i, 0] for i in range(1, 13)]}
    ff = [[[0.1 * i for i in range(1, 8)], [0.0] * 7], [[1.0 + i for i in range(7)], [0.0, 31.0, 0, 0, 0, 0, 41.0]]]
    betas = [0.01, 0.02, 0.03, -0.001, 0.002, 0.6]
    bcodes = [51.0, 61.0, 0, 0, 0, 71.0]
    a1 = atom('C1', 'C', [0.1, 0.2, 0.3], n_t=2, betas=betas, beta_codes=bcodes)
    a2 = atom('S1', 'SASH', [0.5, 0.5, 0.5], n_t=4, spc=1, ff=ff, sash=ylmp, codes=[0, 0, 0, 81.0, 0])
    a3 = atom('S2', 'SASH', [0.25, 0.5, 0.75], n_t=-5, spc=2, ff=ff, sash=klj, betas=betas, beta_codes=bcodes)
    a4 = atom('N1', 'N', [1.5, -0.1, 0.0], biso=-2.0, occ=-0.5, n_t=-2, betas=betas, beta_codes=bcodes)
    p1 = phase(2, name='First', more=1, jdi=-2, nat=3, atoms=[a1, a2, a3],
               mcell=([[1.0, 0.0, 0.0], [0.0, 2.0, 0.0], [0.0, 0.0, -1.0]], [0.5, 0.0, 0.25]),
               pats=[pattern_part(irf=0, jtyp=2), pattern_part(irf=1, npr=5, jtyp=-1, pr=[1.0, 1.0, 0.0])],
               symbol='F m -3 m')
    a5 = atom('S3', 'SASH', [0.0, 0.0, 0.0], n_t=-4, spc=3, ff=ff, sash=klj)
    a6 = atom('Fe2', 'FE', [0.5, 0.0, 0.0], n_t=5, ff=ff, betas=betas, beta_codes=bcodes)
    p2 = phase(2, name='Second', more=1, jdi=2, nat=3, atoms=[a4, a5, a6],
               mcell=([[0.0, 1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]], [0.0, 0.0, 0.0]),
               pats=[pattern_part(contrib=0), pattern_part(jtyp=0)], hall=True, symbol='-P 2ac 2n')
    jobs['phase_atoms'] = job_with(2, [p1, p2])
    # Jbt 2: codes zero; Jbt -2 without atoms; N_t 0 codes kept elsewhere.
    p3 = phase(1, name='Profile matching', jbt=2, nat=1, pats=[pattern_part(irf=2)],
               atoms=[atom('X', 'X', [0.0, 0.0, 0.0])], symbol='I 41/a m d')
    p4 = phase(1, name='Le Bail', jbt=-2, pats=[pattern_part(irf=2)], symbol='P 63/m m c', more=1, jdi=2)
    jobs['phase_jbt2'] = job_with(1, [p3, p4], dum=1, ias=1)
    # Symmetry forms.
    long_hall = 'P 61 2 (0 0 -1)'
    p5 = phase(1, name='Hall long', hall=True, symbol='P 32 2c (0 0 -1)')
    p6 = phase(1, name='Hall short', hall=True, symbol=long_hall)
    ops = ['x,y,z', '-x,-y,z', '-x,y,-z', 'x,-y,-z']
    tr = [[0, 0, 0], [0.5, 0, 0.5], [0, 0.5, 0.5], [0.5, 0.5, 0]]
    p7 = phase(1, name='Matrices', isy=1, symbol='P 21 21 21',
               sym={'nsym': 4, 'cen': 1, 'laue': 3, 'ops': [(_rot(o), t, [], []) for o, t in zip(ops, tr)]})
    p8 = phase(1, name='Texts', isy=-1, symbol='P -1',
               sym={'nsym': 2, 'cen': 2, 'laue': 1, 'lines': ['SYMM x,y,z', 'SYMM -x,-y,-z']})
    p9 = phase(1, name='Generators', isy=-1, symbol='P 4/m m m',
               sym={'nsym': 3, 'cen': 2, 'laue': 5, 'lines': ['GEN  -y,x,z', 'GEN  x,-y,-z', 'GEN  -x,-y,-z']})
    rh = ['x,y,z', 'z,x,y', 'y,z,x', '-x,-y,-z', '-z,-x,-y', '-y,-z,-x']
    p10 = phase(1, name='Rhombohedral axes', isy=1, symbol='R -3:R',
                sym={'nsym': 6, 'cen': 2, 'laue': 6, 'ops': [(_rot(o), [0, 0, 0], [], []) for o in rh]})
    hx = ['x,y,z', '-y,x-y,z', '-x+y,-x,z']
    p11 = phase(1, name='Hexagonal matrices', isy=1, symbol='P 3',
                sym={'nsym': 3, 'cen': 1, 'laue': 8, 'ops': [(_rot(o), [0, 0, 0], [], []) for o in hx]})
    jobs['phase_symmetry'] = job_with(1, [p5, p6, p7, p8, p9, p10, p11])
    # Magnetic symmetry: M lines, D lines, time reversal, basis functions over
    # two phases (the second numbers its representations after the first's).
    m_ops = [(_rot('x,y,z'), [0, 0, 0], [(_rot('x,y,z'), 0.0)], []),
             (_rot('-x,-y,z'), [0.5, 0.5, 0], [(_rot('-x,-y,z'), 0.5)], []),
             (_rot('x,y,z'), [0.5, 0.5, 0], [(_rot('-x,-y,-z'), 0.0)], [])]
    p12 = phase(1, name='Magnetic matrices', jbt=1, isy=1, symbol='C 2',
                sym={'nsym': 2, 'cen': 1, 'laue': 2, 'magmat': 1, 'ops': m_ops[:2]})
    d_ops = [(_rot('x,y,z'), [0, 0, 0], [(_rot('x,y,z'), 0.0)], [(_rot('x,y,z'), 0.0), (_rot('-x,-y,-z'), 0.25)]),
             (_rot('-x,y,-z'), [0, 0.5, 0], [(_rot('-x,y,-z'), 0.0)], [(_rot('x,-y,z'), 0.0), (_rot('x,y,z'), 0.0)])]
    p13 = phase(1, name='Displacements', jbt=15, isy=1, symbol='P 21',
                sym={'nsym': 2, 'cen': 1, 'laue': 2, 'magmat': 1, 'depmat': 2, 'ops': d_ops})
    p14 = phase(1, name='Time reversal', jbt=10, mag=True, symbol='P b n m', time_reversal=[1, -1, 1, -1, 1])
    basis = ['SYMM x,y,z', 'BASR  1 0 0  0 1 0', 'BASI  0 0 0  0 0 1', 'BASR  0 0 1  1 0 0', 'BASI  0 0 0  0 0 0',
             'SYMM -x,-y,z', 'BASR  1 0 0  0 -1 0', 'BASI  0 0 0  0 0 1', 'BASR  0 0 -1  1 0 0', 'BASI  0 0 0  0 0 0']
    p15 = phase(1, name='Basis functions', jbt=1, isy=-2, symbol='P 2',
                sym={'nsym': 2, 'cen': 1, 'laue': 2, 'ireps': -2, 'nbas': 2, 'indicators': [0, 1], 'lines': basis})
    p16 = phase(1, name='More basis functions', jbt=5, isy=-2, symbol='P 2',
                sym={'nsym': 2, 'cen': 1, 'laue': 2, 'ireps': 1, 'nbas': 1, 'indicators': [1],
                     'lines': ['SYMM x,y,z', 'BASR 0.5 0.5 0', 'SYMM -x,-y,z', 'BASR -0.5 -0.5 0']})
    text_d = ['SYMM x,y,z', '! the shifts', 'DSYM u,v,w,0.0', 'MSYM u,v,w,0.0',
              'SYMM -x,-y,z', 'dsym -u,-v,w,0.5', 'msym -u,-v,w,0.0']
    p17 = phase(1, name='Text displacements', jbt=-15, isy=-1, symbol='P 2',
                sym={'nsym': 2, 'cen': 1, 'laue': 2, 'magmat': 1, 'depmat': 1, 'lines': text_d})
    jobs['phase_magnetic'] = job_with(1, [p12, p13, p14, p15, p16, p17])
    # Magnetic domains, chiral and not, over more phases than domain sets.
    dom = ['MAGDOM -u,v,-w,0:' + F(0.3, 10, 5) + F(0.0, 8, 2), 'MAGDOM u,v,w,0:' + F(0.7, 10, 5) + F(0.0, 8, 2)]
    chi = ['magdom u,v,w,0.5:' + F(0.25, 10, 5) + F(0.75, 10, 5) + F(21.0, 8, 2) + F(0.0, 8, 2),
           'MAGDOM -u,-v,-w,0.0:' + F(0.5, 10, 5) + F(0.5, 10, 5) + F(0.0, 8, 2) + F(0.0, 8, 2)]
    plain = ['MAGDOM x:  0.1 0.0']  # a fourth phase keeps its lines as commands
    ps = [phase(1, name='Domains %d' % i, commands=c, symbol='P 1') for i, c in
          enumerate([dom, chi, dom[:1], plain], 1)]
    jobs['phase_domains'] = job_with(1, ps)
    # Jbt 3 with reflection files named by FILE_HKL commands.
    p18 = phase(2, name='Integrated', jbt=3, commands=['FILE_HKL refl1.hkl', 'FILE_HKL 2 refl2.hkl'], symbol='P m m m',
                pats=[pattern_part(), pattern_part()])
    jobs['phase_hkl'] = job_with(2, [p18])
    return jobs


# Reflection files of the corpus: the second line names the space group.
HKL_FILES = {'refl1.hkl': 'title\n Space group: P m m m ; cell\n', 'refl2.hkl': 'title\n no symbol here\n'}
