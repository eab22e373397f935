#!/usr/bin/python3
"""Resizing, deleting and copying patterns and phases, against plain models.

usage: edit_oracle.py <edit_dump> resize|lists|corpus

resize: the 28 pattern-indexed work arrays after decrease_arrays_pattern(k)
        equal numpy.delete(a, k - 1, axis=-1) (Y with two patterns keeps both
        slices), after increase_arrays_pattern numpy.concatenate with one new
        slice; the byte counter moves by 121 R + 24 P, and 4 P more when Y
        gains or loses a slice.
lists:  delete and copy of patterns and phases equal the erase and append of
        whole records in a list of records (atoms included).
corpus: deleting phase or pattern k of a corpus file read, then writing,
        gives the file the generator makes without it, and copying it the
        file the generator makes with a copy of it; reading a file after another one
        gives the job that reading it alone gives.
"""
import os
import subprocess
import sys
import tempfile

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pcr_fixture_generator as gen  # noqa: E402

bad = 0


def fail(msg):
    global bad
    bad += 1
    print('FAIL ' + msg)


def ask(dump, requests):
    """The answers of one run of the dump, one list of lines per request."""
    r = subprocess.run([dump], input=''.join(q + '\n' for q in requests), capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit('FAIL the dump ended with %d:\n%s' % (r.returncode, r.stderr[-3000:]))
    answers, cur = [], []
    for line in r.stdout.split('\n'):
        if line == 'end':
            answers.append(cur)
            cur = []
        else:
            cur.append(line)
    if len(answers) != len(requests):
        raise SystemExit('FAIL %d answers for %d requests' % (len(answers), len(requests)))
    return answers


def arrays(lines):
    """name -> numpy array (Fortran order) from a W answer."""
    out = {}
    i = 0
    while i < len(lines):
        head = lines[i].split()
        i += 1
        if not head:
            continue
        name, ext = head[0], [int(e) for e in head[1:]]
        n = int(numpy.prod(ext))
        vals = []
        while len(vals) < n:
            vals.extend(lines[i].split())
            i += 1
        vals = [v[1:] if name == 'extraSXinfo' else int(v) for v in vals]
        a = numpy.array(vals[:n], dtype=object).reshape(ext, order='F')
        out[name] = a
        while i < len(lines) and lines[i] == '':
            i += 1
    return out


def resize(dump):
    P, R = 5, 3
    cases = []
    for n in range(1, 8):
        cases.append((n, 0))
        for k in range(1, n + 1):
            cases.append((n, k))
    requests = []
    for n, k in cases:
        requests += ['A %d %d %d' % (n, P, R), 'W', 'I' if k == 0 else 'D %d' % k, 'W']
    answers = ask(dump, requests)
    for c, (n, k) in enumerate(cases):
        before = arrays(answers[4 * c + 1])
        status = answers[4 * c + 2][0].split()
        after = arrays(answers[4 * c + 3])
        what = ('increase from %d' % n) if k == 0 else ('decrease %d of %d' % (k, n))
        refused = (k == 0 and n == 7) or (k > 0 and n == 1)
        if status[1] != ('0' if refused else '1'):
            fail('%s: status %s' % (what, status[1]))
            continue
        if refused:
            want_bytes = 0
        elif k == 0:
            want_bytes = 121 * R + 24 * P + (4 * P if n > 1 else 0)
        else:
            want_bytes = -(121 * R + 24 * P + (4 * P if n > 2 else 0))
        if int(status[2]) != want_bytes:
            fail('%s: bytes moved by %s, not %d' % (what, status[2], want_bytes))
        if len(before) != 28 or sorted(before) != sorted(after):
            fail('%s: %d arrays before, %d after' % (what, len(before), len(after)))
            continue
        for name, a in before.items():
            b = after[name]
            if refused:
                want = a
            elif k == 0:
                fresh = numpy.zeros(a.shape[:-1] + (1,), dtype=object)
                if name == 'extraSXinfo':
                    fresh[...] = ''
                want = a if (name == 'Y' and n == 1) else numpy.concatenate([a, fresh], axis=-1)
                if b.shape != want.shape:
                    fail('%s, %s: shape %s, not %s' % (what, name, b.shape, want.shape))
                    continue
                # the new slice is not filled: only the kept slices count
                b = b[..., :a.shape[-1]]
                want = want[..., :a.shape[-1]]
            else:
                want = a if (name == 'Y' and n == 2) else numpy.delete(a, k - 1, axis=-1)
            if b.shape != want.shape or not (b == want).all():
                fail('%s, %s: %s' % (what, name, 'shape %s, not %s' % (b.shape, want.shape)
                                     if b.shape != want.shape else 'elements differ'))
    print('resize: %d cases' % len(cases))


def lists(dump):
    """Records as tags: patterns 1..7, phases 1..16, atoms 1..830."""
    cases = []
    for n in (1, 2, 3, 5, 7):
        for k in range(0, n + 2):
            cases.append(('P', n, [2, 1], k))
            cases.append(('Q', n, [2, 1], k))
    for nat in ([2, 1, 1], [2, 3, 1, 2], [3, 0, 4], [0, 5], [800, 20], [800, 15], [1] * 16, []):
        for k in range(0, len(nat) + 2):
            cases.append(('F', 2, nat, k))
            cases.append(('G', 2, nat, k))
    requests = []
    for op, n, nat, k in cases:
        requests += ['L %d %d %s' % (n, len(nat), ' '.join(map(str, nat))), '%s %d' % (op, k), 'T']
    answers = ask(dump, requests)
    for c, (op, n, nat, k) in enumerate(cases):
        ok = answers[3 * c + 1][0] == 'ok 1'
        tags = {line.split()[0]: [int(v) for v in line.split()[1:]] for line in answers[3 * c + 2]}
        pats = list(range(1, 8))
        slices = list(range(1, n + 1))
        phs = list(range(1, 17))
        atoms = list(range(1, 831))
        nph = len(nat)
        total = sum(nat)
        if op == 'P':  # delete pattern k
            expect_ok = n > 1 and 1 <= k <= n
            if expect_ok:
                pats[k - 1:n - 1] = pats[k:n]
                del slices[k - 1]
        elif op == 'Q':  # copy pattern k
            expect_ok = n < 7 and 1 <= k <= n
            if expect_ok:
                pats[n] = k
                slices.append(k)
        elif op == 'F':  # delete phase k
            expect_ok = nph > 0 and 1 <= k <= nph
            if expect_ok:
                before = sum(nat[:k - 1])
                removed = nat[k - 1]
                phs[k - 1:nph - 1] = phs[k:nph]
                atoms[before:830 - removed] = atoms[before + removed:830]
        else:  # copy phase k
            expect_ok = nph < 16 and 1 <= k <= nph and total + nat[k - 1] <= 830
            if expect_ok:
                before = sum(nat[:k - 1])
                phs[nph] = k
                atoms[total:830] = atoms[before:before + 830 - total]
        what = '%s %d (%d patterns, phases %s)' % ({'P': 'delete pattern', 'Q': 'copy pattern', 'F': 'delete phase',
                                                    'G': 'copy phase'}[op], k, n, nat)
        if ok != expect_ok:
            fail('%s: %s' % (what, 'done' if ok else 'refused'))
            continue
        for key, want in (('patterns', pats), ('slices', slices), ('phases', phs), ('atoms', atoms)):
            if tags.get(key) != want:
                got = tags.get(key) or []
                i = next((i for i in range(max(len(got), len(want)))
                          if i >= len(got) or i >= len(want) or got[i] != want[i]), 0)
                fail('%s: %s slot %d holds %s, the list model %s' %
                     (what, key, i + 1, got[i] if i < len(got) else '-', want[i] if i < len(want) else '-'))
    print('lists: %d cases' % len(cases))


def corpus(dump):
    pairs = gen.phase_pairs()
    with tempfile.TemporaryDirectory() as d:
        for i in range(1, 8):
            open(os.path.join(d, 'p%d.dat' % i), 'w').close()
        open(os.path.join(d, 'inst.irf'), 'w').write(gen.IRF)
        for name, text in gen.phases.HKL_FILES.items():
            open(os.path.join(d, name), 'w').write(text)
        requests, expected, checks = [], [], []
        written = set()
        copies_ph, copies_pat = gen.copy_pairs()
        for what, op, some in (('phase', 'X', pairs), ('pattern', 'Y', gen.pattern_pairs()),
                               ('a copy of phase', 'C', copies_ph), ('a copy of pattern', 'Z', copies_pat)):
            for name, job, k, less in some:
                path = os.path.join(d, name + '.pcr')
                if name not in written:
                    open(path, 'w').write(gen.write(job)[0])
                    written.add(name)
                requests.append('%s %s %d' % (op, path, k))
                text = gen.write(less)[0]
                expected.append(('%s %s %s %d' % (name, 'with' if op in 'CZ' else 'without', what, k), text))
                # A file that would not read (special reflections onto the
                # further parameters) is one the deletion may refuse to make.
                other = os.path.join(d, 'made_%s_%s%d.pcr' % (name, op, k))
                open(other, 'w').write(text)
                checks.append('R %s' % other)
        readable = [not (a and a[0].startswith('error')) for a in ask(dump, checks)]
        refused = 0
        answers = ask(dump, requests)
        for (what, want), got, ok in zip(expected, answers, readable):
            if not ok and got == ['error the operation was refused']:
                refused += 1
                if os.environ.get('EDIT_ORACLE_VERBOSE'):
                    print('refused: ' + what)
                continue
            if got and got[0].startswith('error'):
                fail('%s: %s' % (what, ' / '.join(got)))
                continue
            w = want.splitlines()
            if got[-1:] == ['']:
                got = got[:-1]
            if w != got:
                i = next((i for i in range(max(len(w), len(got))) if i >= len(w) or i >= len(got) or w[i] != got[i]))
                fail('%s, line %d:\n  generator: %r\n  program:   %r' %
                     (what, i + 1, w[i] if i < len(w) else '', got[i] if i < len(got) else ''))
        print('corpus: %d phases and patterns deleted or copied in %d files (%d refused: their files would not read)' %
              (len(expected), len(written), refused))
        # Two reads in a row: every file after each of a few others gives the
        # job it gives alone.
        jobs = gen.corpus()
        names = sorted(jobs)
        for name in names:
            jobs[name]['code'] = name
            open(os.path.join(d, name + '.pcr'), 'w').write(gen.write(jobs[name])[0])
        firsts = [n for n in ('phase_domains', 'profile_sizes', 'profile_shifts1', 'atoms_magnetic', 'cry3', 'cry4',
                              'phase_magnetic') if n in jobs]
        if len(firsts) < 5:
            fail('the corpus lacks the files read first: %s' % firsts)
        alone = ask(dump, ['H %s' % os.path.join(d, n + '.pcr') for n in names])
        alone = {n: a for n, a in zip(names, alone)}
        pairs_read = 0
        for first in firsts:
            answers = ask(dump, [q for n in names for q in ('H %s' % os.path.join(d, first + '.pcr'),
                                                           'H %s' % os.path.join(d, n + '.pcr'))])
            for i, n in enumerate(names):
                pairs_read += 1
                if answers[2 * i + 1] != alone[n]:
                    fail('%s read after %s: %s, alone %s' % (n, first, answers[2 * i + 1], alone[n]))
        print('two reads: %d pairs' % pairs_read)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('resize', 'lists', 'corpus'):
        print(__doc__)
        return 2
    {'resize': resize, 'lists': lists, 'corpus': corpus}[sys.argv[2]](sys.argv[1])
    print('%d wrong' % bad)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
