"""The soft constraints that end each phase of generated control files and the
closing sections after the last phase (limits of refined parameters, the
simulated-annealing and single-crystal blocks, linear restraints, pattern
ranges, Iscale lines), written from the column tables of the layout (not from
the program's writer).

A phase's constraints are ph['distances'], ph['angles'] and ph['moments'];
the job's closing values are job['limits'], job['sa'], job['sx'],
job['restraints'], each pattern's p['range2'] and job['range_pattern'].
Values are those a reading leaves (the sigma floors and step signs applied).

Where a value fills its field with no blank before it on the line, one blank
is put before it (the rule of the writer, so that the line reads back).
"""
E = F = I = T = f32 = None


def use(ns):
    globals().update({k: ns[k] for k in ('E', 'F', 'I', 'T', 'f32')})


def join(fields):
    """Fields put side by side; one that does not begin with a blank, behind a
    character that is not one, gets a blank before it."""
    s = ''
    for f in fields:
        if s and f and f[0] != ' ' and s[-1] != ' ':
            s += ' '
        s += f
    return s


def dist(a1, a2, op, t, d, sigma):
    return {'labels': [a1, a2], 'op': op, 't': t, 'd': d, 'sigma': sigma}


def angle(a1, a2, a3, ops, t1, t2, ang, sigma):
    return {'labels': [a1, a2, a3], 'ops': ops, 't1': t1, 't2': t2, 'angle': ang, 'sigma': sigma}


def write_constraints(ph, put):
    """The soft constraints of a phase, after its profile blocks."""
    magnetic = abs(ph['jbt']) in (1, 5)
    ds = ph.get('distances', [])
    if ph['dis'] != 0:
        assert len(ds) == max(ph['dis'], 0)
        put(T('! Soft distance constraints:', True))
        for c in ds:
            put(join([c['labels'][0].ljust(4)[:4] + ' ' + c['labels'][1].ljust(4)[:4] + ' ', I(c['op'], 3)] +
                     [' ' + F(f32(v), 10, 5) for v in c['t']] +
                     [' ' + F(f32(c['d']), 10, 5), ' ' + F(f32(c['sigma']), 10, 5)]))
    if not magnetic and ph['third'] != 0:
        ags = ph.get('angles', [])
        assert len(ags) == max(ph['third'], 0)
        put(T('! Soft angle constraints:', True))
        for c in ags:
            put(join([''.join(x.ljust(4)[:4] + ' ' for x in c['labels']), I(c['ops'][0], 3), I(c['ops'][1], 4), ' '] +
                     [F(f32(v), 7, 4) for v in c['t1']] + [' '] + [F(f32(v), 7, 4) for v in c['t2']] +
                     [F(f32(c['angle']), 7, 2), F(f32(c['sigma']), 5, 2)]))
    if magnetic and ph['third'] != 0:
        ms = ph.get('moments', [])
        assert len(ms) == max(ph['third'], 0)
        put(T('! Soft moment constraints:', True))
        for label, m, sigma in ms:
            put(join([label.ljust(2)[:2], F(f32(m), 8, 3), F(f32(sigma), 8, 5)]))


def write_closing(job, put):
    """The closing sections, with Iscale and Idif 0 (the editor's save)."""
    cry = job['cry']
    limits = job.get('limits', [])
    assert len(limits) == max(job['nre'], 0)
    if job['nre'] != 0:
        sa = abs(cry) > 2
        put(T('! Limits for selected parameters (+ steps', False) if sa else T('! Limits for selected parameters :', True))
        for lim in limits:
            step = lim['step'] if sa else 0.0
            if sa and step < 0:
                step = -max(-step, 0.001)
            put(join([I(lim['p'], 4), F(f32(lim['low']), 12, 4), F(f32(lim['high']), 12, 4), F(f32(step), 12, 4),
                      I(lim['bound'] if sa else 0, 4), '  ' + lim['name'].ljust(20)[:20]]))
    sa = dict({'temps': [0.0] * 3, 'cycles': [0] * 3, 'counts': [0] * 5}, **job.get('sa', {}))
    if cry == 2:
        put(T('! Nconfg   Nsolu  Num_Ref  Nscalef', True))
        put(join(I(v, 8) for v in sa['counts'][:4]))
    if cry == 3:
        seed = sa.get('seed', 0)
        put(T('! T_ini   Anneal  Accept NumTemps NumThCyc InitConf' + ('  Seed_Random' if seed else ''), True))
        put(join([F(f32(v), 8, 3) for v in sa['temps']] + [I(v, 9) for v in sa['cycles']] +
                 ([I(seed, 13)] if seed else [])))
        put(T('! NCyclM   Nsolu Num_Ref Nscalef  NAlgor', True))
        put(join(I(v, 8) for v in sa['counts']))
        put(T('! ISwap     Var-Real/Imag', True))
        switches = sa.get('switches', [])
        put(join([I(sa.get('iswap', 0), 8), I(len(switches), 8)]))
        if switches and job_phases(job)[0]['isy'] == -2:
            put(T('! Coefficients for Real/Imag switch', True))
            for i in range(0, len(switches), 2):
                put(join(I(v, 8) for v in switches[i:i + 2]))
    if cry == 4:
        sx = job.get('sx') or {'lambda': 0.0, 'itypd': 0, 'ipow': 0, 'polarp': 0.0, 'polarm': 0.0}
        put(T('! Parameters for Single X-tal calculations', True))
        put(T('! Lambda   itypd    ipow    Polarp    Polarm  UB_mat', True))
        ub = sx.get('ub')
        put(join([F(f32(sx['lambda']), 8, 4), I(sx['itypd'], 8), I(sx['ipow'], 8), F(f32(sx['polarp']), 10, 5),
                  F(f32(sx['polarm']), 10, 5), I(1 if ub else 0, 5)]))
        if ub:
            put(T('! UB_matrix', True))
            for row in ub:
                put(join(F(f32(v), 12, 6) for v in row))
    rs = job.get('restraints', [])
    assert len(rs) == max(job['nli'], 0)
    if job['nli'] > 0:
        put(T('!  Set of ', True) + I(len(rs), 2) + T(' linear restraints:', True))
        put(T('!  Identifier, number of coeff.', False))
        for r in rs:
            put(join([r['id'].ljust(8)[:8], I(len(r['pairs']), 3), F(f32(r['value']), 16, 6), F(f32(r['sigma']), 16, 6),
                      T('          -> Current calculated value: ', True), F(0.0, 16, 6)]))
            pairs = r['pairs']
            for i in range(0, len(pairs), 10):
                put(join(sum(([F(f32(c), 8, 4), I(p, 3), ' '] for c, p in pairs[i:i + 10]), [])))
    for i, p in enumerate(job['patterns'], 1):
        if abs(p['out'][4]) == 4 or job['rpa'] == 2:
            put(T('!  2Th1/TOF1    2Th2/TOF2  Pattern #', True) + I(i, 2))
            a, b = p['range2']
            put(join([F(f32(a), 12, 3), F(f32(b), 12, 3), I(job.get('range_pattern', 1), 8)]))
    for i, p in enumerate(job['patterns'], 1):
        if p['out'][1] == 1:
            put(T('! Iscale    Idif   --> Pattern#', True) + I(i, 3))
            put(join([I(0, 8), I(0, 8)]))


job_phases = None  # set by use_phases()


def use_phases(f):
    global job_phases
    job_phases = f


# ---- Corpus jobs ----

def corpus_closing(base, pattern, phases):
    """Jobs over every kind of constraint, the limits in both forms, the
    calculation-mode blocks, restraints and ranges."""
    jobs = {}
    atom = phases.atom

    def job_with(n, phs, **kw):
        j = base(n, **kw)
        j['nph'] = len(phs)
        j['phases'] = phs
        return j

    # Constraints of every kind: distances (one between an atom and its own
    # image, one naming a label no atom has), angles with negative
    # translations (each given a blank before it), moments of a magnetic
    # phase; a phase with a negative count writes only the heading.
    atoms = [atom('Fe1', 'FE', [0.1, 0.2, 0.3]), atom('O1', 'O', [0.5, 0.0, 0.25]), atom('O2', 'O', [0.0, 0.5, 0.75])]
    ds = [dist('Fe1', 'O1', 1, [0.0, 0.0, 0.0], 2.0, 0.01), dist('Fe1', 'Fe1', 2, [1.0, 0.0, -1.0], 3.05, 0.00001),
          dist('O2', 'Xx9', 3, [0.0, -1.0, 0.0], 2.75, 0.5)]
    ags = [angle('O1', 'Fe1', 'O2', [1, 2], [0.0, 0.0, 0.0], [-1.0, 0.0, 1.0], 90.0, 0.5),
           angle('O2', 'Fe1', 'O2', [1, -3], [0.5, -0.5, 0.0], [0.0, 1.0, -1.0], 179.5, 10.0)]
    p1 = phases.phase(1, name='Soft constraints', nat=3, atoms=atoms, dis=3, distances=ds, third=2, angles=ags,
                      symbol='P 21/c')
    p2 = phases.phase(1, name='Magnetic moments', jbt=1, dis=0, third=3, symbol='P -1',
                      moments=[('Fe', 4.5, 0.1), ('Mn', -100.0, 0.05), ('Co', 2.0, 12.5)])
    p3 = phases.phase(1, name='Negative counts', dis=-2, third=-1, symbol='P 1')
    jobs['constraints'] = job_with(1, [p1, p2, p3], title='COMM constraints', single=True)
    # The same over two patterns with a second phase whose atoms follow the
    # first's in the atom table.
    q1 = phases.phase(2, name='First', nat=2, atoms=atoms[:2], dis=1, distances=ds[:1], symbol='P 1')
    q2 = phases.phase(2, name='Second', nat=2, atoms=[atom('O1', 'O', [0.1, 0.1, 0.1]), atom('Fe1', 'FE', [0, 0, 0])],
                      dis=2, distances=ds[:2], third=1, angles=ags[:1], symbol='P 1')
    jobs['constraints_two_phases'] = job_with(2, [q1, q2])

    # Limits with Cry 0 (steps and conditions written 0), ranges of the
    # pattern with Ls2 4, Iscale lines of the pattern with Ppl 1, restraints
    # with one and ten pairs, a parameter number above 99 and no pairs.
    j = base(2, title='limits and restraints', nre=3, nrefined=150)
    j['limits'] = [{'p': 3, 'low': 0.0, 'high': 1.0, 'step': 0.0, 'bound': 0, 'name': 'Occ_Fe'},
                   {'p': 1, 'low': -0.5, 'high': 0.5, 'step': 0.0, 'bound': 0, 'name': 'Zero'},
                   {'p': 150, 'low': -123456.0, 'high': 9999999.0, 'step': 0.0, 'bound': 0, 'name': ''}]
    j['patterns'][0]['out'][1] = 1
    j['patterns'][1]['out'][4] = 4
    j['patterns'][1]['range2'] = [15.0, 100.0]
    j['range_pattern'] = 2
    j['restraints'] = [{'id': 'Occ_sum', 'value': 1.0, 'sigma': 0.001, 'pairs': [(1.0, 3)]},
                       {'id': 'TenPairs', 'value': -2.5, 'sigma': 0.25,
                        'pairs': [(0.5 * i, 10 * i + 5) for i in range(1, 11)]},
                       {'id': 'None', 'value': 0.0, 'sigma': 1.0, 'pairs': []}]
    j['nli'] = 3
    jobs['limits_restraints'] = j
    # Every pattern's range with Rpa 2; Ppl 1 on all of them.
    j = base(3, title='ranges', rpa=2)
    for k, p in enumerate(j['patterns']):
        p['range2'] = [10.0 + k, 120.0 - k]
        p['out'][1] = 1
    j['range_pattern'] = 3
    jobs['ranges_rpa2'] = j

    # Calculation modes (a single pattern: Cry other than 0 keeps one).
    def cry_job(cry, name, **kw):
        j = base(1, title='COMM ' + name, single=True, cry=cry, **kw)
        p = j['patterns'][0]
        p['npr'] = 0
        return j
    lim = [{'p': 2, 'low': 0.0, 'high': 1.0, 'step': 0.25, 'bound': 1, 'name': 'X_Fe'},
           {'p': 5, 'low': -1.0, 'high': 1.0, 'step': -0.5, 'bound': 0, 'name': 'Y_Fe'},
           {'p': 4, 'low': 0.0, 'high': 360.0, 'step': -0.0002, 'bound': -1, 'name': 'Phi'}]
    j = cry_job(2, 'cry 2 limits', nre=2, nrefined=5)
    j['limits'] = lim[:2]
    j['sa'] = {'counts': [10, 2, 300, 1]}
    jobs['cry2_limits'] = j
    for seed in (0, 12345):
        j = cry_job(3, 'cry 3 seed %d' % seed, nre=3, nrefined=5)
        j['limits'] = lim
        j['sa'] = {'temps': [1000.0, 0.9, 0.5], 'cycles': [80, 3, 0], 'seed': seed, 'counts': [5, 2, 200, 1, 2],
                   'iswap': 4}
        jobs['cry3_seed%d' % seed] = j
    # Switch coefficients, two a line, with a first phase of basis functions.
    basis = phases.phase(1, name='Basis functions', jbt=1, isy=-2, symbol='P 2',
                         sym={'nsym': 2, 'cen': 1, 'laue': 2, 'ireps': 1, 'nbas': 1, 'indicators': [1],
                              'lines': ['SYMM x,y,z', 'BASR 0.5 0.5 0', 'SYMM -x,-y,z', 'BASR -0.5 -0.5 0']})
    for n in (1, 5):
        j = cry_job(3, 'cry 3 switches %d' % n)
        j['sa'] = {'temps': [2.5, 0.95, 0.01], 'cycles': [20, 1, 1], 'counts': [1, 1, 1, 1, 0],
                   'switches': [i + 1 for i in range(n)]}
        j['nph'] = 1
        j['phases'] = [dict(basis, pats=[phases.pattern_part(irf=4, rmu=[1.0, 0.0, 0.0], npr=0)])]
        jobs['cry3_switches%d' % n] = j
    for ub in (None, [[0.1, 0.0, -0.25], [0.0, 0.123456, 0.0], [-0.5, 0.0, 0.75]]):
        j = cry_job(4, 'cry 4 ub %d' % (ub is not None))
        j['patterns'][0]['job'] = 2
        j['sx'] = {'lambda': 0.7107, 'itypd': 1, 'ipow': 2, 'polarp': 0.5, 'polarm': -0.25, 'ub': ub}
        jobs['cry4_ub%d' % (ub is not None)] = j
    return jobs
