#!/usr/bin/python3
"""The chiral-fraction flag of magnetic phases against cctbx.

usage: vectors_oracle.py <vectors_dump> chiral

For space groups of every centring (both settings of the rhombohedral ones)
and every k in {0, 1/4, 1/3, 1/2, 2/3, 3/4}^3, the control-file reader gives a
magnetic phase with the single vector k chiral fractions exactly when k is not
equivalent to -k: when 2k is not a vector of the reciprocal lattice, that is
2k not integral, or 2k.t not integral for a centring translation t of the
group (cctbx sgtbx.space_group_info(symbol).group().ltr()).
"""
import itertools
import subprocess
import sys
import tempfile
from fractions import Fraction

from cctbx import sgtbx

SYMBOLS = ['P -1', 'P 21/c', 'A m m 2', 'B 1 1 2', 'C 2/m', 'C 2/c', 'I m m m', 'I 41/a m d', 'F m m m', 'F d -3 m',
           'R -3', 'R -3 c', 'R -3:R', 'R 3 m:R', 'P 63/m m c']
GRID = [Fraction(0), Fraction(1, 4), Fraction(1, 3), Fraction(1, 2), Fraction(2, 3), Fraction(3, 4)]


def equivalent(k, translations):
    d = [2 * x for x in k]
    if any(x.denominator != 1 for x in d):
        return False
    return all(sum(a * b for a, b in zip(d, t)).denominator == 1 for t in translations)


def translations(symbol):
    out = []
    for t in sgtbx.space_group_info(symbol).group().ltr():
        out.append([Fraction(x).limit_denominator(12) for x in t.as_double()])
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[2] != 'chiral':
        print(__doc__)
        return 2
    cases = []
    for s in SYMBOLS:
        for k in itertools.product(GRID, repeat=3):
            cases.append((s, k))
    text = ''.join('%s|%s\n' % (s, ' '.join('%.7f' % float(x) for x in k)) for s, k in cases)
    with tempfile.TemporaryDirectory() as d:
        out = subprocess.run([sys.argv[1], 'chiral'], input=text, capture_output=True, text=True, cwd=d,
                             check=True).stdout.splitlines()
    if len(out) != len(cases):
        print('FAIL: %d answers for %d cases' % (len(out), len(cases)))
        return 1
    bad = 0
    lattice = {s: translations(s) for s in SYMBOLS}
    for (s, k), got in zip(cases, out):
        f = got.split()
        if f[0] == 'error':
            bad += 1
            print('FAIL %s %s: %s' % (s, k, got))
            continue
        if int(f[1]) != len(lattice[s]):
            bad += 1
            print('FAIL %s: %s centring translations, cctbx %d' % (s, f[1], len(lattice[s])))
            continue
        want = 0 if equivalent(k, lattice[s]) else 1
        if int(f[2]) != want:
            bad += 1
            if bad <= 20:
                print('FAIL %s k = (%s): chiral flag %s, cctbx says %s (lattice letter %s)' %
                      (s, ', '.join(str(x) for x in k), f[2], 'k ~ -k' if want == 0 else 'k !~ -k', f[0]))
    print('%d space groups x %d vectors, %d wrong' % (len(SYMBOLS), len(GRID) ** 3, bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
