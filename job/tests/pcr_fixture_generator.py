#!/usr/bin/python3
"""Control files from small JSON jobs, written from the column tables of the
file's layout (not from the program's writer), and the check that the
program reads each of them and writes it back byte for byte, section by
section.

usage: pcr_fixture_generator.py <control_file_dump> corpus
       pcr_fixture_generator.py write <job.json> <out.pcr>
       pcr_fixture_generator.py pairs <folder>
       pcr_fixture_generator.py file <corpus job name> <out.pcr>

"pairs" writes, for every corpus job of several phases and each of its
phases k, <name>.pcr and <name>_without<k>.pcr: the same job made without
phase k (see without_phase); likewise <name>_without_pattern<k>.pcr for the
jobs of several patterns (see without_pattern).

The fixed texts (comment lines, keywords, layouts) come from
data/pcr_texts.txt, extracted from the layout's description by
tools/gen_pcr_texts.py; T(prefix) takes the one text that starts with prefix.
Numbers follow the Fortran edit descriptors: Iw right-aligned, Fw.d rounded
to nearest, Ew.d as 0.12345E+01.
"""
import copy
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pcr_fixture_phases as phases  # noqa: E402
import pcr_fixture_profile as profile  # noqa: E402
import pcr_fixture_closing as closing  # noqa: E402
import pcr_fixture_vectors as vectors  # noqa: E402


def load_texts():
    texts = []
    for line in open(os.path.join(HERE, 'data', 'pcr_texts.txt'), encoding='utf-8'):
        if line.startswith('#'):
            continue
        sid, t = line.rstrip('\n').split('\t', 1)
        texts.append(t.replace('\\t', '\t').replace('\\\\', '\\'))
    return texts


TEXTS = load_texts()


def T(prefix, exact=False):
    if exact:
        if prefix not in TEXTS:
            raise SystemExit('FAIL: no text "%s" in data/pcr_texts.txt' % prefix)
        return prefix
    found = sorted(set(t for t in TEXTS if t.startswith(prefix)))
    if len(found) != 1:
        raise SystemExit('FAIL: %d texts start with "%s": %s' % (len(found), prefix, found))
    return found[0]


# ---- Fortran edit descriptors ----

def I(v, w):
    s = '%d' % v
    return s.rjust(w) if len(s) <= w else '*' * w


def F(x, w, d):
    s = '%.*f' % (d, x)
    if s.startswith('-') and float(s) == 0.0:
        s = s  # the sign of a negative value stays
    if len(s) > w and s.startswith('0.'):
        s = s[1:]
    if len(s) > w and s.startswith('-0.'):
        s = '-' + s[2:]
    return s.rjust(w) if len(s) <= w else '*' * w


def E(x, w, d):
    if x == 0:
        body = '0.' + '0' * d + 'E+00'
    else:
        m, e = ('%.*e' % (d - 1, abs(x))).split('e')
        digits = m.replace('.', '')
        exp = int(e) + 1
        body = '0.' + digits + 'E' + ('+' if exp >= 0 else '-') + '%02d' % abs(exp)
    if x < 0:
        body = '-' + body
    return body.rjust(w) if len(body) <= w else '*' * w


def f32(x):
    """The single-precision value the program holds."""
    import struct
    return struct.unpack('f', struct.pack('f', x))[0]


phases.use(globals())
profile.use(globals())
closing.use(globals())
vectors.use(globals())


# ---- The job section and the pattern section ----

def write(job):
    out = []
    put = out.append
    pats = job['patterns']
    npatt = len(pats)
    single = job.get('single', False) and npatt == 1 and job['title'].startswith('COMM')
    put(job['title'])
    if job.get('chi2', 0) > 0:
        put(T('! Current global Chi2') + E(f32(job['chi2']), 14, 4))
    if single:
        # the data file of a single-pattern job is the job code (the reader's rule)
        put(T('! Files => DAT-file: ', True) + job['code'] + ',  PCR-file: ' + job['code'])
    aut = 1 if job.get('aut', 0) else 0
    opt = 1 if job.get('opt', 0) else 0
    if single:
        p = pats[0]
        put(T('!Job Npr Nph Nba Nex Nsc Nor Dum'))
        put(''.join(I(v, 4) for v in [p['job'], p['npr'], job['nph'], p['nba'], p['nex'], p['nsc'], p['nor'],
                                        job['dum'], p['iwg'], p['ilo'], job['ias'], p['res'], p['ste'], job['nre'],
                                        job['cry'], p['uni'], p['cor'], opt, aut]))
    else:
        values = (T('NPATT  ', True) + I(npatt, 5) + ' ' * 6 + ''.join(I(p['flag'], 2) for p in pats)).rstrip()
        put(values + T(' <- Flags for patterns', False))
        put(T('W_PAT  ', True) + ''.join(F(f32(p['wpat']), 6, 3) for p in pats))
        put(T('!Nph Dum Ias Nre Cry Opt Aut'))
        put(''.join(I(v, 4) for v in [job['nph'], job['dum'], job['ias'], job['nre'], job['cry'], opt, aut]))
        put(T('!Job Npr Nba Nex Nsc Nor Iwg'))
        for i, p in enumerate(pats, 1):
            put(''.join(I(v, 4) for v in [p['job'], p['npr'], p['nba'], p['nex'], p['nsc'], p['nor'], p['iwg'], p['ilo'],
                                          p['res'], p['ste'], p['uni'], p['cor'], p['anm'], 1 if p['int'] else 0])
                + '  ' + T('!-> Patt#:') + I(i, 2))
        put(T('!File names of data'))
        for p in pats:
            put(p['file'])
    put(T('!', True))
    for i, p in enumerate(pats, 1):
        if p['res']:
            put(T('!  Resolution file for Pattern# ') + I(i, 3))
            put(p['irf'])
    if single:
        p = pats[0]
        o = p['out']
        put(T('!Ipr Ppl Ioc Mat Pcr'))
        put(''.join(I(v, 4) for v in [o[0], o[1], o[2], job['mat'], job['pcr'], o[3], o[4], o[5], job['nli'], o[6],
                                        o[7], job['rpa'], job['sym'], o[8], o[9], job['sho'], o[10]]))
    else:
        put(T('!Mat Pcr NLI Rpa Sym Sho'))
        put(''.join(I(job[k], 4) for k in ['mat', 'pcr', 'nli', 'rpa', 'sym', 'sho']))
        put(T('!Ipr Ppl Ioc Ls1'))
        for i, p in enumerate(pats, 1):
            put(''.join(I(v, 4) for v in p['out']) + '  ' + T('!-> Patt#:') + I(i, 2))
    job_section = len(out)
    # P1
    put('!')
    cry = job['cry']
    for i, p in enumerate(pats, 1):
        if cry != 0 or p['int']:
            continue
        if p['uni'] > 0:
            put(T('!  Bkpos      Wdt    Iabscor for Pattern#') + I(i, 3))
            put(F(f32(p['bkpos']), 12, 3) + F(f32(p['wdt']), 8, 4) + I(p['iabscor'], 6))
        else:
            put(T('! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm') + I(i, 2))
            l1, l2, ratio = p['lambda']
            mur = -p['mur'] if p['iabscor'] == 4 else p['mur']
            put(F(f32(l1), 9, 6) + F(f32(l2), 9, 6) + F(f32(ratio), 8, 4) + F(f32(p['bkpos']), 9, 3) +
                F(f32(p['wdt']), 8, 4) + F(f32(p['cthm']), 8, 4) + F(f32(mur), 8, 4) + F(f32(p['asylim']), 8, 2) +
                ' ' + F(f32(p['rpolarz']), 9, 4))
            put('!')
    # P2
    head = T('!NCY  Eps  R_at  R_an  R_pr  R_gl', True)
    cyc = I(job['ncy'], 3) + ' ' + ''.join(F(f32(v), 5, 2) + ' ' for v in [job['eps']] + job['r'])
    if single:
        p = pats[0]
        rg = p['range']
        if p['uni'] == 1:
            put(head + T('    TOF-min'))
            put(cyc + ''.join(F(f32(v), 12, 4) for v in rg[:3]))
        elif p['uni'] == 0:
            put(head + T('     Thmin       Step       Thmax    PSD    Sent0', True))
            put(cyc + F(f32(rg[0]), 11, 4) + F(f32(rg[1]), 11, 6) + F(f32(rg[2]), 11, 4) + F(f32(rg[3]), 8, 3) +
                F(f32(rg[4]), 8, 3))
        else:
            put(head + T('      Emin       <Step>'))
            put(cyc + F(f32(rg[0]), 11, 4) + F(f32(rg[1]), 11, 6) + F(f32(rg[2]), 11, 4))
    else:
        put(head)
        put(cyc.rstrip())
        for i, p in enumerate(pats, 1):
            if p['int']:
                continue
            rg = p['range']
            if p['uni'] == 1:
                put(T('!    TOF-min') + I(i, 2))
                put(''.join(F(f32(v), 12, 4) for v in rg[:3]))
            elif p['uni'] == 2:
                put(T('!      Emin      <Step>') + I(i, 2))
                put(F(f32(rg[0]), 11, 4) + F(f32(rg[1]), 11, 6) + F(f32(rg[2]), 11, 4))
            else:
                put(T('!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:') + I(i, 2))
                put(F(f32(rg[0]), 11, 4) + F(f32(rg[1]), 11, 6) + F(f32(rg[2]), 11, 4) + F(f32(rg[3]), 8, 3) +
                    F(f32(rg[4]), 8, 3))
    put('!')
    # P3, P4
    for i, p in enumerate(pats, 1):
        if cry != 0 or p['int']:
            continue
        nba = p['nba']
        if nba >= 2 or nba <= -5:
            put(T('!2Theta/TOF/E(Kev)') + I(i, 3))
            for pos, h, c in p['bkg']:
                line = ' ' + F(f32(pos), 12, 3) + ' ' + F(f32(h), 12, 3)
                if nba > 0:
                    line += ' ' + F(f32(c), 12, 3)
                put(line)
            put('! ')
        if p['nex'] > 0:
            put(T('! Excluded regions') + I(i, 3))
            for lo, hi in p['excl']:
                put(F(f32(lo), 12, 2) + F(f32(hi), 12, 2))
            put('! ')
    # P5
    for i, p in enumerate(pats, 1):
        if p['nsc'] == 0:
            continue
        put(T('! Additional scattering factors') + I(i, 3))
        for s in p['scat']:
            put(s['name'].ljust(4)[:4] + ' ' + F(f32(s['dfp']), 10, 5) + ' ' + F(f32(s['dfpp']), 10, 5) +
                I(s['type'], 4))
            if s['type'] == 2 or (s['type'] == 0 and abs(p['job']) in (1, 3)):
                continue
            if p['nsc'] > 0:
                put(' '.join(F(f32(v), 12, 5) for v in s['coef']))
            else:
                for x, f in s['table']:
                    put(F(f32(x), 8, 3) + ' ' + F(f32(f), 12, 5))
                put(T('  -100.0', True))
    # P6
    put('!')
    put(I(job['nrefined'], 8) + T('    !Number of refined parameters', True))
    if cry == 0:
        for i, p in enumerate(pats, 1):
            if p['int']:
                continue
            v = {int(k): x for k, x in p.get('values', {}).items()}

            def val(k):
                return f32(v.get(k, [0, 0])[0])

            def code(k):
                return f32(v.get(k, [0, 0])[1])
            put('!')
            uni = p['uni']
            if uni == 1 or uni == 2:
                words = ('!    Zero    Code      Dtt1    Code' if uni == 1 else '!    Zero    Code      StE1    Code')
                tail = ('      Dtt2    Code   2ThetaBank  -> Patt#' if uni == 1 else '      StE2    Code    2sinTh  -> Patt#')
                put(T(words + tail, True) + I(i, 2))
                put(F(val(1), 10, 3) + F(code(1), 8, 2) + F(val(2), 10, 3) + F(code(2), 8, 2) + F(val(3), 10, 3) +
                    F(code(3), 8, 2) + F(f32(p['bank']), 10, 3))
                if uni == 1 and p['npr'] == 10:
                    put(T('!   Zerot/Code'))
                    put(''.join(F(val(k), 14, 4) for k in range(4, 9)))
                    put(''.join(F(code(k), 14, 2) for k in range(4, 9)))
            else:
                put(T('!  Zero    Code    SyCos    Code   SySin' + '    Code  Lambda     Code MORE ->Patt#', True) + I(i, 2))
                put(F(val(1), 9, 5) + F(code(1), 7, 1) + F(val(2), 9, 5) + F(code(2), 7, 1) + F(val(3), 9, 5) +
                    F(code(3), 7, 1) + F(val(9), 9, 6) + F(code(9), 8, 2) + I(p['more'], 4))
            more = p['more'] if uni == 0 else 0
            if more in (1, 3):
                put('!')
                put(T('! Microabsorption coefficients') + I(i, 3))
                put(T('!   P0    Cod_P0'))
                put(''.join(F(val(k), 8, 4) + F(code(k), 8, 2) for k in (10, 11, 12)))
            if more in (2, 3):
                pr = p['profiles']
                n = len(pr['scales'])
                put('!')
                put(T('! Number and coefficients of profiles') + I(i, 3))
                put(I(n, 4) + ''.join(F(f32(x), 12, 4) for x in pr['scales']))
                put('    ' + ''.join(F(f32(x), 12, 4) for x in pr['codes']))
                if pr.get('files'):
                    put(T('! Codes of files'))
                    put('    ' + ''.join(c + '  ' for c in pr['files']))
            nba = p['nba']
            if nba == -2:
                put('!')
                put(F(f32(p['window']), 10, 2) + T('    Window for Fourier filtering', False) + I(i, 3))
            if nba in (0, -1, -3, -4):
                put(T('!   Background coefficients/codes  for Pattern#', True) + I(i, 3))
                rows = [13] + ([19] if nba in (-3, -4) else [])
                for first in rows:
                    put(''.join(E(val(k), 12, 5) for k in range(first, first + 6)))
                    put(''.join(F(code(k), 12, 3) for k in range(first, first + 6)))
                if nba == -1:
                    put(T('!  Additional background') + I(i, 3))
                    for first in (25, 31):
                        put(''.join(E(val(k), 12, 5) for k in range(first, first + 6)))
                        put(''.join(F(code(k), 12, 3) for k in range(first, first + 6)))
            elif nba == 1:
                put(T('!   Background Tranf_coefficients') + I(i, 3))
                put(''.join(F(val(k), 14, 5) for k in range(13, 17)))
                put(''.join(F(code(k), 14, 5) for k in range(13, 17)))
    pattern_section = len(out)
    for k, ph in enumerate(job_phases(job), 1):
        put('!' + '-' * 79)
        phases.write_phase(job, k, ph, put)
        profile.write_profiles(job, k, ph, put)
        closing.write_constraints(ph, put)
    closing.write_closing(job, put)
    text = ''.join(l.rstrip() + '\n' for l in out)
    return text, job_section, pattern_section


def job_phases(job):
    """The phases of a job: those given, else one plain phase as a read
    completes it from the patterns."""
    if 'phases' in job:
        return job['phases']
    pats = []
    for p in job['patterns']:
        four = p['int'] or job['cry'] not in (0, 4)
        pats.append(phases.pattern_part(irf=4 if four else 0, rmu=[1.0 if four else 0.0, 0.0, 0.0], npr=p['npr'],
                                        jtyp=p['job']))
    return [phases.phase(len(pats), pats=pats) for _ in range(job['nph'])]


closing.use_phases(job_phases)


# ---- The corpus: one job per branch ----

def pattern(**kw):
    p = {'job': 0, 'npr': 7, 'nba': 0, 'nex': 0, 'nsc': 0, 'nor': 0, 'iwg': 0, 'ilo': 0, 'res': 0, 'ste': 0, 'uni': 0,
         'cor': 0, 'anm': 0, 'int': 0, 'flag': 1, 'wpat': 1.0, 'file': 'p1.dat', 'irf': '',
         'out': [0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0], 'lambda': [1.54056, 1.54439, 0.5], 'bkpos': 40.0, 'wdt': 8.0,
         'cthm': 0.91, 'mur': 0.0, 'asylim': 0.0, 'rpolarz': 0.0, 'iabscor': 0, 'range': [10.0, 0.02, 120.0, 0, 0],
         'bkg': [], 'excl': [], 'scat': [], 'values': {}, 'more': 0, 'bank': 0.0, 'window': 0.0}
    p.update(kw)
    return p


def base(n, **kw):
    j = {'title': 'corpus job', 'code': 'job', 'single': False, 'nph': 1, 'dum': 0, 'ias': 0, 'nre': 0, 'cry': 0,
         'opt': 0, 'aut': 0, 'mat': 0, 'pcr': 1, 'nli': 0, 'rpa': 0, 'sym': 0, 'sho': 0, 'ncy': 5, 'eps': 0.2,
         'r': [1.0, 1.0, 1.0, 1.0], 'nrefined': 0, 'chi2': 0,
         'patterns': [pattern(file='p%d.dat' % (i + 1), wpat=round(1.0 / n, 3)) for i in range(n)]}
    j.update(kw)
    if n > 1:
        s = sum(p['wpat'] for p in j['patterns'])
        for p in j['patterns']:
            p['wpat'] = round(p['wpat'] / s, 3)
    return j


def corpus():
    jobs = {}
    for n in range(1, 8):
        jobs['npatt%d' % n] = base(n)
    for uni in (0, 1, 2):
        j = base(1, title='COMM uni %d' % uni, single=True)
        p = j['patterns'][0]
        p['uni'] = uni
        if uni:
            p.update(npr=9 if uni == 1 else 7, bank=145.0, range=[1000.0, 5.0, 20000.0, 0, 0], wdt=2.0)
            p['values'] = {'2': [5.0, 21.0]}  # StE1 0 would be derived from the bank
            p['out'][6] = 3 if uni == 1 else 1
        jobs['single_uni%d' % uni] = j
        m = base(2)
        m['patterns'][1]['uni'] = uni
        if uni:
            m['patterns'][1].update(npr=10 if uni == 1 else 7, bank=90.0,
                                    values={'2': [5.0, 0.0], '4': [2.0, 41.0], '8': [4.0, 81.0]})
            m['patterns'][1]['out'][6] = 3 if uni == 1 else 1
        jobs['multi_uni%d' % uni] = m
    for cry in range(0, 5):
        j = base(1, title='COMM cry %d' % cry, single=True, cry=cry)
        p = j['patterns'][0]
        p['npr'] = 0 if cry else 7
        if abs(cry) > 1:
            p['out'] = [0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0]
        if cry == 4:
            p['job'] = 2
        jobs['cry%d' % cry] = j
    modes = [0, 1, -1, -2, -3, -4, 5, -5]
    j = base(7)
    for k, p in enumerate(j['patterns']):
        nba = modes[k]
        p['nba'] = nba
        if abs(nba) >= 5:
            p['bkg'] = [[10.0 + 5 * i, 100.0 + i, 10 * i + 1.0 if nba > 0 else 0.0] for i in range(1, abs(nba) + 1)]
        p['values'] = {str(k2): [1.0 + 0.25 * k2, 0.0 if k2 % 2 else 10 * k2 + 1.0] for k2 in range(13, 37)}
        p['window'] = 3.5
    jobs['nba_modes'] = j
    j2 = base(2)
    j2['patterns'][0]['nba'] = 5
    j2['patterns'][0]['bkg'] = [[10.0 + 5 * i, 100.0 + i, 10 * i + 1.0] for i in range(1, 6)]
    jobs['nba_positive'] = j2
    j = base(2, title='regions and factors', chi2=12.5)
    p = j['patterns'][0]
    p.update(nex=2, excl=[[0.0, 10.0], [118.5, 180.0]], nsc=2,
             scat=[{'name': 'fe+3', 'dfp': -1.17, 'dfpp': 0.0, 'type': 0, 'coef': [0.5 * c for c in range(1, 10)]},
                   {'name': 'O', 'dfp': 0.0, 'dfpp': 0.0, 'type': 2}])
    q = j['patterns'][1]
    q.update(nsc=-2, scat=[{'name': 'Mn', 'dfp': 0.1, 'dfpp': 0.2, 'type': 1, 'table': [[0.1, 9.0], [0.2, 8.0], [0.3, 7.0]]},
                           {'name': 'Cr', 'dfp': 0.0, 'dfpp': 0.0, 'type': 2}])
    jobs['nex_nsc'] = j
    for more in range(4):
        j = base(1, title='COMM more %d' % more, single=True)
        p = j['patterns'][0]
        p['more'] = more
        p['values'] = {'10': [0.25, 31.0], '12': [0.75, 0.0], '213': [1.5, 0.0], '214': [2.5, 51.0]}
        p['profiles'] = {'scales': [1.5, 2.5], 'codes': [0.0, 51.0], 'files': ['bkg1', 'bkg2'] if more == 3 else []}
        jobs['more%d' % more] = j
    j = base(1, title='COMM absorption', single=True)
    p = j['patterns'][0]
    p.update(mur=0.5, iabscor=4, lambda_=None)
    p['lambda'] = [1.54056, 1.54439, -0.5]
    del p['lambda_']
    jobs['negative_ratio_mur'] = j
    for res in (1, 2):
        j = base(1, title='COMM resolution %d' % res, single=True)
        p = j['patterns'][0]
        p.update(res=res, irf='inst.irf', job=2, lambda_=None)
        del p['lambda_']
        p['lambda'] = [1.5405, 1.5443, 0.48]
        p['cthm'] = 0.8
        p['range'][2] = 150.0
        jobs['res%d' % res] = j
    # Job kinds: neutrons (1), time of flight with neutrons (3, -3), single
    # crystal (4, -4). Type-0 scattering factors of |Job| 1 or 3 have no
    # coefficient line and keep their capitals; the number of refined
    # parameters is kept only while every |Job| is 0, 1 or 4.
    for name, kinds, nrefined in (('job_kinds', [1, 4, -4, 0], 12), ('job_kinds_tof', [3, -3, 1], 0)):
        j = base(len(kinds), title='job kinds', nrefined=nrefined)
        for p, kind in zip(j['patterns'], kinds):
            p['job'] = kind
            if abs(kind) == 3:
                p.update(uni=1, npr=9, bank=145.0, range=[1000.0, 5.0, 20000.0, 0, 0], wdt=2.0,
                         values={'2': [5.0, 0.0]})
                p['out'][6] = 3
        q = j['patterns'][0]
        q.update(nsc=2, scat=[{'name': 'FE3', 'dfp': 0.5, 'dfpp': 0.25, 'type': 0},
                              {'name': 'Mn', 'dfp': 0.0, 'dfpp': 0.0, 'type': 2}])
        jobs[name] = j
    jobs.update(phases.corpus_phases(base, pattern))
    jobs.update(profile.corpus_profiles(base, pattern, phases))
    jobs.update(closing.corpus_closing(base, pattern, phases))
    jobs.update(vectors.corpus_vectors(base, pattern, phases, profile))
    # Constraints behind propagation vectors and special reflections, and the
    # closing sections after them.
    j = copy.deepcopy(jobs['vectors_magnetic'])
    for ph in j['phases']:
        labels = [a['label'] for a in ph['atoms']] or ['Mn1', 'Mn2']
        ph['dis'] = 1
        ph['distances'] = [closing.dist(labels[0], labels[-1], 1, [0.0, 0.0, 1.0], 3.5, 0.02)]
        ph['third'] = 1
        if abs(ph['jbt']) in (1, 5):
            ph['moments'] = [(labels[0][:2], 3.9, 0.05)]
        else:
            ph['angles'] = [closing.angle(labels[0], labels[-1], labels[0], [1, 2], [0, 0, 0], [0, 0, 1], 120.0, 1.0)]
    j['nre'] = 1
    j['limits'] = [{'p': 1, 'low': 0.0, 'high': 1.0, 'step': 0.0, 'bound': 0, 'name': 'Scale'}]
    j['nli'] = 1
    j['restraints'] = [{'id': 'Moment', 'value': 4.0, 'sigma': 0.1, 'pairs': [(1.0, 1), (-1.0, 2)]}]
    jobs['vectors_constraints'] = j
    j = copy.deepcopy(jobs['special_refl'])
    for ph in j['phases']:
        ph['dis'] = 2
        ph['distances'] = [closing.dist('Ca1', 'O1', 1, [0, 0, 0], 2.4, 0.01), closing.dist('O1', 'O1', 2, [1, 0, 0], 2.9, 0.0)]
        for d in ph['distances']:
            d['sigma'] = d['sigma'] or 0.00001  # the floor of a sigma 0
    jobs['special_refl_constraints'] = j
    # The negative kinds of integrated-intensity and magnetic phases.
    j = base(1)
    j['phases'] = [phases.phase(1, name='Jbt -3', jbt=-3),
                   phases.phase(1, name='Jbt -5', jbt=-5, nat=1, atoms=[profile.magnetic('M1', 'MFE3')])]
    j['nph'] = len(j['phases'])
    jobs['phase_jbt_negative'] = j
    return jobs


# ---- A corpus job without one of its phases ----

DENSITY_TYPES = ('MULT', 'DIPO', 'QUAD', 'HXAP', 'DISP')


def record_kind(ph, a):
    """The job-level record the atom's Spc numbers: 'sash', 'density' or
    None (Spc is then the line's own number)."""
    jbt = ph['jbt']
    if jbt in (0, 2, -2):
        return 'sash' if abs(a.get('n_t', 0)) in (4, 5) and a['typ'] == 'SASH' else None
    if abs(jbt) == 10 and a.get('n_t', 0) in (4, 5, -5):
        if a['typ'] == 'SASH':
            return 'sash'
        return 'density' if a['typ'] in DENSITY_TYPES else None
    return None


def renumber_records(phs):
    """Spc of the atoms that own SASH and density records, numbered in atom
    order as a read numbers them."""
    count = {'sash': 0, 'density': 0}
    for ph in phs:
        for a in ph['atoms']:
            kind = record_kind(ph, a)
            if kind:
                count[kind] += 1
                a['spc'] = count[kind]


def with_phase_copy(job, k):
    """The job as it would have been written with a copy of phase k after
    its last phase."""
    j = copy.deepcopy(job)
    phs = job_phases(j)
    phs.append(copy.deepcopy(phs[k - 1]))
    j['phases'] = phs
    j['nph'] = len(phs)
    renumber_records(phs)
    return j


def with_pattern_copy(job, k):
    """The job as it would have been written with a copy of pattern k after
    its last pattern: its rows in every phase copied too, and a FILE_HKL
    command for the copy after each of pattern k's."""
    j = copy.deepcopy(job)
    phs = job_phases(j)
    n = len(j['patterns'])
    j['patterns'].append(copy.deepcopy(j['patterns'][k - 1]))
    for ph in phs:
        ph['pats'].append(copy.deepcopy(ph['pats'][k - 1]))
        for key in ('prof', 'special'):
            if ph.get(key):
                ph[key].append(copy.deepcopy(ph[key][k - 1]))
        cmds = []
        for line in ph['commands']:
            cmds.append(line)
            if file_hkl_pattern(ph, line) == k:
                cmds.append('FILE_HKL %d %s' % (n + 1, line.rstrip().split(' ')[-1]))
        ph['commands'] = cmds
    j['phases'] = phs
    return j


def without_phase(job, k):
    """The job as it would have been written without phase k: the phases
    after it move up, and the records numbered across the phases (SASH and
    density records, in atom order) are numbered again."""
    j = copy.deepcopy(job)
    phs = job_phases(j)
    del phs[k - 1]
    j['phases'] = phs
    j['nph'] = len(phs)
    renumber_records(phs)
    return j


def file_hkl_pattern(ph, line):
    """The pattern a FILE_HKL command names (no number: 1), 0 for another
    command or a phase that reads no reflection files."""
    if abs(ph['jbt']) != 3 or not line.lstrip().upper().startswith('FILE_HKL'):
        return 0
    words = line[8:].replace(',', ' ').split()
    try:
        return int(words[0]) if words else 1
    except ValueError:
        return 1


def without_pattern(job, k):
    """The job as it would have been written without pattern k: the patterns
    after it and their rows in every phase move up, and the FILE_HKL commands
    of pattern k go while those of later patterns are numbered down."""
    j = copy.deepcopy(job)
    phs = job_phases(j)
    del j['patterns'][k - 1]
    for ph in phs:
        del ph['pats'][k - 1]
        for key in ('prof', 'special'):  # the pattern's profile block and its special reflections
            if ph.get(key):
                del ph[key][k - 1]
        cmds = []
        for line in ph['commands']:
            n = file_hkl_pattern(ph, line)
            if n == k:
                continue
            if n > k:
                line = 'FILE_HKL %d %s' % (n - 1, line.rstrip().split(' ')[-1])
            cmds.append(line)
        ph['commands'] = cmds
    j['phases'] = phs
    return j


def pattern_pairs():
    """(name, job, k, job without pattern k) for every corpus job of several
    patterns in the multi-pattern form."""
    out = []
    for name, job in sorted(corpus().items()):
        if len(job['patterns']) < 2:
            continue
        job['code'] = name
        for k in range(1, len(job['patterns']) + 1):
            out.append((name, job, k, without_pattern(job, k)))
    return out


def phase_pairs(make=None, least=2):
    """(name, job, k, job without phase k) for every corpus job of several
    phases that are all given (with make, make(job, k) instead)."""
    out = []
    for name, job in sorted(corpus().items()):
        if 'phases' not in job or len(job['phases']) < least:
            continue
        job['code'] = name
        for k in range(1, len(job['phases']) + 1):
            out.append((name, job, k, (make or without_phase)(job, k)))
    return out


def copy_pairs():
    """(name, job, k, job with a copy of phase k), then (..., job with a copy
    of pattern k) for the jobs in the multi-pattern form."""
    phs = [(n, j, k, less) for n, j, k, less in phase_pairs(with_phase_copy, 1)]
    pats = []
    for name, job in sorted(corpus().items()):
        if job.get('single') and len(job['patterns']) == 1 and job['title'].startswith('COMM'):
            continue
        job['code'] = name
        for k in range(1, len(job['patterns']) + 1):
            pats.append((name, job, k, with_pattern_copy(job, k)))
    return phs, pats


# The comment lines that begin the soft constraints of a phase and the closing
# sections (the lines after them are templated, the ranges read free-format).
CLOSING_HEADINGS = tuple(T(t, t.endswith('InitConf')) for t in ('! Soft distance', '! Soft angle', '! Soft moment',
                                          '! Limits for selected parameters :', '! Limits for selected parameters (',
                                          '! Nconfg', '! T_ini   Anneal  Accept NumTemps NumThCyc InitConf',
                                          '! Parameters for Single', '!  Set of ', '!  2Th1/TOF1', '! Iscale'))


def reflow(text):
    """The same file as a hand-edited one the reader tolerates: every templated
    line with tabs between its fields, D exponents, reals without decimals
    where they are whole, and either the trailing zero fields left out or a
    "!" comment after the values. Comments and the lines read directly stay."""
    out = []
    direct_next = 0
    short = 0  # lines that hold fewer fields than their template
    restraints = False
    lines = text.splitlines()
    phase = False
    for n, line in enumerate(lines):
        # The phase lines stay as written, up to the soft constraints of a
        # phase or the closing sections after the last one.
        if line.startswith('!' + '-' * 79):
            phase = True
        elif phase and line.startswith(CLOSING_HEADINGS):
            phase = False
        if phase:
            out.append(line)
            continue
        if line.startswith('!NCY') and ('TOF-min' in line or 'Emin' in line):
            short = 1
        elif line.startswith('!    TOF-min') or line.startswith('!      Emin'):
            short = 1  # three of the five range fields
        elif line.startswith('! Number and coefficients of profiles'):
            short = 2
        elif (line.startswith('!    Zero    Code      Dtt1') or line.startswith('!    Zero    Code      StE1') or
              line.startswith('! Codes of files')):
            short = 1
        if line.startswith('!'):
            # the lines of pairs after each restraint hold fewer than their 20 fields
            restraints = line.startswith(T('!  Identifier, number of coeff.').rstrip())
        if n == 0 or line.startswith('!') or line.startswith('NPATT') or line.startswith('W_PAT'):
            if line.startswith('!File names of data'):
                direct_next = -1
            elif line.startswith('!  Resolution file'):
                direct_next = 1
            elif line.startswith('!') and direct_next < 0:
                direct_next = 0  # the data-file names end at the next comment
            if line.startswith(T('! T_ini   Anneal  Accept NumTemps NumThCyc InitConf', True)) and 'Seed' not in line:
                short = 1  # six of its seven fields
            elif line.startswith(T('! ISwap     Var-Real/Imag', True)):
                short = 1  # two of five
            elif line.startswith(T('! Coefficients for Real/Imag switch', True)):
                short = 6  # the last line may hold one of two
            out.append(line)
            continue
        if direct_next:
            out.append(line)
            if direct_next > 0:
                direct_next = 0
            continue
        tokens = line.split()
        new = []
        for t in tokens:
            try:
                v = float(t)
            except ValueError:
                new.append(t)
                continue
            if 'E' in t:
                t = t.replace('E', 'D')
            elif '.' in t and v == int(v) and abs(v) < 1e6:
                t = str(int(v))
            new.append(t)
        kept = len(new)
        while len(new) > 1:
            try:
                if float(new[-1].replace('D', 'E')) == 0.0:
                    new.pop()
                    continue
            except ValueError:
                pass
            break
        # A comment after the values only where no field was left out (the
        # reader would take it for the missing fields).
        comment = len(new) == kept and short == 0 and line.strip() != '-100.0' and (not restraints or '->' in line)
        short = max(short - 1, 0)
        out.append('  ' + '\t'.join(new) + ('    ! edited' if comment else ''))
    return ''.join(l + '\n' for l in out)


IRF = 'Diffractometer ireso 2\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nCTHM 0.8\n'


def run_corpus(dump):
    jobs = corpus()
    bad = 0
    with tempfile.TemporaryDirectory() as d:
        for i in range(1, 8):
            open(os.path.join(d, 'p%d.dat' % i), 'w').close()
        open(os.path.join(d, 'inst.irf'), 'w').write(IRF)
        e = os.path.join(d, 'edited')
        os.mkdir(e)
        for i in range(1, 8):
            open(os.path.join(e, 'p%d.dat' % i), 'w').close()
        open(os.path.join(e, 'inst.irf'), 'w').write(IRF)
        for folder in (d, e):
            for name, text in phases.HKL_FILES.items():
                open(os.path.join(folder, name), 'w').write(text)
        request = []
        expected = []
        for name, job in sorted(jobs.items()):
            job['code'] = name  # the job code is the file's name
            text, js, ps = write(job)
            path = os.path.join(d, name + '.pcr')
            open(path, 'w').write(text)
            request.append('R %s\n' % path)
            expected.append((name, text, js, ps))
            path = os.path.join(e, name + '.pcr')
            open(path, 'w').write(reflow(text))
            request.append('R %s\n' % path)
            expected.append((name + ' (edited)', text, js, ps))
        # The files of the closing sections once more, in the opposite order:
        # what one file leaves in the job does not reach the next.
        for name in sorted(closing.corpus_closing(base, pattern, phases), reverse=True):
            path = os.path.join(d, name + '.pcr')
            request.append('R %s\n' % path)
            expected.append((name + ' (read after another)',) + next(x for x in expected if x[0] == name)[1:])
        r = subprocess.run([dump], input=''.join(request), capture_output=True, text=True, check=True)
        answers = r.stdout.split('\x00\n')
        for (name, text, js, ps), got in zip(expected, answers):
            if got.startswith('error'):
                bad += 1
                print('FAIL %s: %s' % (name, got.strip()))
                continue
            want = text.splitlines()
            have = got.splitlines()
            for what, lo, hi in (('job section', 0, js), ('pattern section', js, ps), ('phases', ps, len(want))):
                if want[lo:hi] != have[lo:hi]:
                    bad += 1
                    k = next((k for k in range(lo, hi) if k >= len(have) or want[k] != have[k]), hi)
                    print('FAIL %s, %s, line %d:\n  generator: %r\n  program:   %r' %
                          (name, what, k + 1, want[k] if k < len(want) else '', have[k] if k < len(have) else ''))
                    break
            else:
                if len(have) != len(want):
                    bad += 1
                    print('FAIL %s: %d lines written, %d generated' % (name, len(have), len(want)))
        # Read, written over itself and read again: the same job. (With
        # another file read in between, what the job constructor keeps from
        # job to job by design would differ: the weights of patterns beyond
        # NPATT, extinction models and size and shift conditions, domain
        # sets, file names.)
        names = sorted(jobs)
        again = ''.join('J %s\n' % os.path.join(d, name + '.pcr') for name in names)
        r = subprocess.run([dump], input=again, capture_output=True, text=True, check=True)
        for name, got in zip(sorted(jobs), r.stdout.split('\x00\n')):
            if got.strip() != 'same':
                bad += 1
                print('FAIL %s, read, written and read again: %s' % (name, got.strip()))
        # Every cut of some files: an error or the job, never a crash (the
        # program runs under the sanitizers in the tests).
        cuts = []
        for name in ('nba_modes', 'nex_nsc', 'more3', 'multi_uni1', 'limits_restraints', 'cry3_switches5',
                     'constraints'):
            text, _, _ = write(jobs[name])
            lines = text.splitlines(True)
            for k in range(len(lines)):
                path = os.path.join(d, 'cut_%s_%d.pcr' % (name, k))
                open(path, 'w').write(''.join(lines[:k]))
                cuts.append('R %s\n' % path)
        r = subprocess.run([dump], input=''.join(cuts), capture_output=True, text=True)
        if r.returncode != 0 or r.stdout.count('\x00\n') != len(cuts):
            bad += 1
            print('FAIL cut files: exit %d, %d answers for %d files\n%s' %
                  (r.returncode, r.stdout.count('\x00\n'), len(cuts), r.stderr[-2000:]))
    print('%d generated files and their edited copies, %d wrong' % (len(jobs), bad))
    return 1 if bad else 0


def main():
    if len(sys.argv) == 3 and sys.argv[2] == 'corpus':
        return run_corpus(sys.argv[1])
    if len(sys.argv) == 3 and sys.argv[1] == 'pairs':
        for name, job, k, less in phase_pairs():
            open(os.path.join(sys.argv[2], name + '.pcr'), 'w').write(write(job)[0])
            open(os.path.join(sys.argv[2], '%s_without%d.pcr' % (name, k)), 'w').write(write(less)[0])
        for name, job, k, less in pattern_pairs():
            open(os.path.join(sys.argv[2], name + '.pcr'), 'w').write(write(job)[0])
            open(os.path.join(sys.argv[2], '%s_without_pattern%d.pcr' % (name, k)), 'w').write(write(less)[0])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == 'write':
        job = json.load(open(sys.argv[2]))
        open(sys.argv[3], 'w').write(write(job)[0])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == 'file':
        job = corpus()[sys.argv[2]]
        job['code'] = sys.argv[2]
        open(sys.argv[3], 'w').write(write(job)[0])
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
