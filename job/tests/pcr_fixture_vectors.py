"""The special reflections that close a phase's profile block for one pattern,
and the propagation vectors and chiral fractions after all the blocks of a
phase, in generated control files: written from the column tables of the
layout (not from the program's writer).

A phase gives ph['special'][j] (pattern j + 1): a list of reflections, each
{'hkl': [h, k, l], 'nvk': n, 'v': [D-HG^2, D-HL, Shift], 'c': [their codes]};
ph['nvk'] as the file holds it (negative: the vectors given have their
opposites added) and ph['vectors']: [([kx, ky, kz], [codes]), ...]. The chiral
fraction of a pattern is slot 39 of its profile values (prof()['v'][39],
['c'][39]), as the block's Shift2 is.
"""
E = F = I = T = f32 = None


def use(ns):
    globals().update({k: ns[k] for k in ('E', 'F', 'I', 'T', 'f32')})


def G(x, w, d):
    """Fortran Gw.d output (round to nearest): fixed point with d significant
    digits followed by 4 blanks when 0.1 - 0.5e-(d+1) <= |x| < 10**d - 0.5,
    else Ew.d."""
    n = 4
    a = abs(x)
    if a == 0:
        return F(x, w - n, d - 1) + ' ' * n
    if a < 0.1 - 0.5 * 10.0 ** (-d - 1) or a >= 10.0 ** d - 0.5:
        return E(x, w, d)
    for s in range(0, d + 1):
        if 10.0 ** (s - 1) - 0.5 * 10.0 ** (s - d - 1) <= a < 10.0 ** s - 0.5 * 10.0 ** (s - d):
            if d == s:  # no decimals: Fortran still writes the point
                t = '%.0f.' % x
                return (t.rjust(w - n) if len(t) <= w - n else '*' * (w - n)) + ' ' * n
            return F(x, w - n, d - s) + ' ' * n
    raise SystemExit('FAIL: G%d.%d of %r' % (w, d, x))


def lattice_letter(ph):
    s = ph['symbol'].lstrip(' -')
    return s[:1].upper()


def equivalent_to_opposite(k, letter):
    """2k is a vector of the reciprocal lattice of the centring."""
    d = [2.0 * f32(x) for x in k]
    if any(abs(x - round(x)) > 1e-5 for x in d):
        return False
    h, kk, l = (int(round(x)) for x in d)
    return {'P': True, 'A': (kk + l) % 2 == 0, 'B': (h + l) % 2 == 0, 'C': (h + kk) % 2 == 0,
            'I': (h + kk + l) % 2 == 0, 'R': (-h + kk + l) % 3 == 0,
            'F': (h + kk) % 2 == 0 and (h + l) % 2 == 0 and (kk + l) % 2 == 0}.get(letter, True)


def chiral(ph):
    """Whether the phase carries chiral fractions: magnetic (|Jbt| 1) with a
    vector not equivalent to its opposite."""
    vecs = ph.get('vectors') or []
    return abs(ph['jbt']) == 1 and any(not equivalent_to_opposite(k, lattice_letter(ph)) for k, _ in vecs)


def check(job, ph):
    """The corpus gives the values a reading leaves: a magnetic phase with
    vectors has Irf -1 where the file would say 0."""
    vecs = ph.get('vectors') or []
    if len(vecs) != abs(ph['nvk']):
        raise SystemExit('FAIL: phase "%s": Nvk %d with %d vectors' % (ph['name'], ph['nvk'], len(vecs)))
    if vecs and abs(ph['jbt']) == 1 and any(q['irf'] == 0 for q in ph['pats']):
        raise SystemExit('FAIL: phase "%s": a reading gives Irf -1 for Irf 0' % ph['name'])
    for j, q in enumerate(ph['pats']):
        sp = (ph.get('special') or [[]] * len(ph['pats']))[j]
        if q['contrib'] and len(sp) != q['nsp_ref']:
            raise SystemExit('FAIL: phase "%s": Nsp_Ref %d with %d reflections' % (ph['name'], q['nsp_ref'], len(sp)))


def write_special(p, ph, j, put):
    """The special reflections of the phase in pattern j (1-based), p the pattern."""
    sp = (ph.get('special') or [[]] * len(ph['pats']))[j - 1]
    if not sp:
        return
    put(T('! Special reflections: ', True).rstrip())
    put(T('!  h   k   l  nvk       D-HG^2', False))
    for r in sp:
        v = [f32(x) for x in r['v']]
        c = [f32(x) for x in r['c']]
        line = ''.join(I(x, 4) for x in r['hkl']) + I(r['nvk'], 5)
        if p['uni'] == 1:
            line += F(v[0], 12, 3) + F(c[0], 12, 3)
        else:
            line += G(v[0], 13, 5) + F(c[0], 12, 3)
        line += F(v[1], 12, 5) + F(c[1], 12, 3) + F(v[2], 12, 5) + F(c[2], 12, 3)
        put(line)


def write_vectors(job, ph, slot39, put):
    """The vectors after the phase's blocks and its chiral fractions;
    slot39(j) gives the value and code of slot 39 in pattern j."""
    check(job, ph)
    vecs = ph.get('vectors') or []
    if not vecs:
        return
    put(T('! Propagation vectors: ', True).rstrip())
    for i, (k, c) in enumerate(vecs, 1):
        put(''.join(F(f32(x), 12, 7) for x in k) + ' ' * 10 + T('Propagation Vector ', True) + I(i, 2))
        put(''.join(F(f32(x), 12, 6) for x in c))
    if chiral(ph):
        for j in range(1, len(job['patterns']) + 1):
            v, c = slot39(j)
            put(T('! Chiral fraction + code', True))
            put(F(v, 14, 5) + F(c, 14, 5))


# ---- Corpus jobs ----

def refl(h, k, l, nvk, v, c=(0.0, 0.0, 0.0)):
    return {'hkl': [h, k, l], 'nvk': nvk, 'v': list(v), 'c': list(c)}


def corpus_vectors(base, pattern, phases, profile):
    """Jobs with special reflections in several phases and patterns, and
    magnetic and modulated phases with propagation vectors, +-k and chiral
    fractions."""
    jobs = {}
    P = phases.phase
    part = phases.pattern_part
    prof = profile.prof

    def job_with(n, phs, **kw):
        j = base(n, **kw)
        j['nph'] = len(phs)
        j['phases'] = phs
        return j

    # D-HG^2 of every size: 0, the exponent form below 0.1 and from 1e5 on,
    # fixed point with 5 significant digits between.
    dhg = [0.0, 0.05, -0.00125, 0.5, 12.5, -1234.5, 99999.0, 123456.0, 0.1, 7.0]
    rs = [refl(i, -i, 2 * i % 5, i % 3, (dhg[i % len(dhg)], 0.25 * i, -0.125 * i), (0.0, 10.0 * i + 1, 0.0))
          for i in range(1, 11)]

    def sp_phase(name, pats, special, **kw):
        return P(len(pats), name=name, pats=pats, special=special, **kw)

    # Three phases over a constant-wavelength and a time-of-flight pattern:
    # phase 2 (slots from 107 in pattern 1) with further parameters below its
    # special reflections; phase 3 after one that does not contribute.
    p1 = sp_phase('Special one', [part(nsp_ref=3), part(nsp_ref=2, npr=9)], [rs[0:3], rs[3:5]])
    p2 = sp_phase('Special two', [part(nsp_ref=2), part(contrib=0)], [rs[5:7], []], furth=3,
                  micro=profile.micro(furth_names=['TLS_T11', 'TLS_L22', 'Lx_123456']))
    p3 = sp_phase('Special three', [part(nsp_ref=1), part(nsp_ref=4, npr=9)], [rs[7:8], rs[0:4]], symbol='F m -3 m')
    j = job_with(2, [p1, p2, p3])
    j['patterns'][1].update(uni=1, npr=9, bank=150.0, range=[1000.0, 5.0, 20000.0, 0, 0], values={'2': [5.0, 0.0]})
    j['patterns'][1]['out'][6] = 3
    jobs['special_refl'] = j
    # The last profile slots (347 to 349): 84 reflections of phase 1, and 82
    # of phase 2 after 2 of phase 1; the table grows past its first room of
    # 80 (made for pattern 1) in pattern 2.
    many = [refl(i % 7, i % 5, i % 3, 0, (0.5 + i, 0.0, 0.001 * i)) for i in range(1, 85)]
    q1 = sp_phase('Eighty-four', [part(nsp_ref=2), part(nsp_ref=84)], [many[:2], many])
    q2 = sp_phase('Eighty-two more', [part(nsp_ref=82), part(nsp_ref=0)], [many[2:], []])
    q3 = sp_phase('None', [part(nsp_ref=0), part(contrib=0)], [[], []])
    jobs['special_refl_slots'] = job_with(2, [q1, q2, q3])
    # The single form: Nsp_Ref on the More line.
    s1 = sp_phase('Single form', [part(nsp_ref=2)], [rs[8:10]], more=1)
    jobs['special_refl_single'] = job_with(1, [s1], title='COMM special reflections', single=True)

    # Propagation vectors.
    def vec(k, c=(0.0, 0.0, 0.0)):
        return (list(k), list(c))

    mag_atoms = [profile.magnetic('M1', 'MFE3'), profile.magnetic('M2', 'MCO2', mag=1, vek=2)]

    def mag(name, jbt, vectors, nvk=None, pats=None, atoms=True, **kw):
        pats = pats or [part(irf=-1 if abs(jbt) == 1 else 0)]
        return P(len(pats), name=name, jbt=jbt, nvk=len(vectors) if nvk is None else nvk, vectors=vectors, pats=pats,
                 nat=len(mag_atoms) if atoms else 0, atoms=mag_atoms if atoms else [], **kw)

    ms = [
        # (1/2, 0, 0) in a primitive lattice: k ~ -k, no chiral fraction.
        mag('Half, primitive', 1, [vec([0.5, 0.0, 0.0], [11.0, 0.0, 0.0])]),
        # (1/4, 0, 0): chiral.
        mag('Quarter', 1, [vec([0.25, 0.0, 0.0])], prof=[prof(v={39: 0.75}, c={39: 21.0})]),
        # (1/2, 0, 0) in a body-centred lattice: 2k = (1, 0, 0) is absent, chiral.
        mag('Half, body centred', -1, [vec([0.5, 0.0, 0.0])], symbol='I m m m', more=1, hel=0),
        # (1/2, 1/2, 0) in C: equivalent; (0, 0, 1/2) in C too.
        mag('C centred', 1, [vec([0.5, 0.5, 0.0]), vec([0.0, 0.0, 0.5])], symbol='C 2/m'),
        # +-k: two given, four held; the second decides.
        mag('Plus and minus k', 1, [vec([0.0, 0.0, 0.5], [0.0, 0.0, 31.0]), vec([0.1, 0.2, 0.3])], nvk=-2),
        # Jbt 5 and modulated phases: no chiral test, Irf kept.
        mag('Jbt 5 with a vector', 5, [vec([0.25, 0.0, 0.0])], atoms=False),
        mag('Modulated', 0, [vec([0.3333333, 0.0, 0.0], [0.0, 0.0, 0.0])], atoms=False),
        mag('Jbt 10 with vectors', 10, [vec([0.25, 0.0, 0.0]), vec([0.0, 0.25, 0.0])], atoms=False),
        mag('Jbt -15 with +-k', -15, [vec([0.125, 0.0, 0.5], [21.0, 0.0, 0.0])], nvk=-1, atoms=False),
    ]
    jobs['vectors_magnetic'] = job_with(1, ms)
    # Two patterns, chiral fractions of both (the phase only in pattern 2):
    # Irf -1 in pattern 1 too, not written. Shift lines (Sol 1) and
    # integrated intensities hold slot 39 in the block: the same values.
    two = [mag('Pattern two only', 1, [vec([0.25, 0.25, 0.0])], pats=[part(contrib=0, irf=-1), part(irf=-1)]),
           mag('Shifts', 1, [vec([0.0, 0.125, 0.0])], pats=[part(irf=-1), part(irf=1)], more=1, sol=1,
               prof=[prof(v={39: 0.5}, c={39: 0.0}), prof(v={39: 1.5}, c={39: 41.0})]),
           mag('Integrated', 1, [vec([0.2, 0.0, 0.0])], pats=[part(irf=4, rmu=[1.0, 0.0, 0.0]), part(irf=-1)],
               micro=profile.micro(ext_model=1))]
    jobs['vectors_chiral_patterns'] = job_with(2, two)
    # The limits: 48 vectors, and 24 with their opposites.
    full = [vec([0.01 * i, 0.0, 0.5]) for i in range(1, 49)]
    jobs['vectors_limits'] = job_with(1, [mag('Forty-eight', 0, full, atoms=False),
                                          mag('Twenty-four and their opposites', 1, full[:24], nvk=-24)])
    # The single form: Irf -1 on the control line.
    jobs['vectors_single'] = job_with(1, [mag('Single magnetic', 1, [vec([0.0, 0.5, 0.25])], more=1)],
                                      title='COMM magnetic vectors', single=True)
    return jobs
