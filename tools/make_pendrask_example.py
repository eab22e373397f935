#!/usr/bin/python3
"""The control file of Pendrask's example: rutile (TiO2, P 42/m n m) refined on
two patterns at once, an X-ray pattern (Cu K-alpha 1 and 2) and a constant-
wavelength neutron pattern (1.594 A), written by the suite's fixture generator
(job/tests/pcr_fixture_generator.py, which writes control files from the
file's column tables and not through the program's writer); and the two data
files it names, calculated patterns in the plain format (Thmin, Step, Thmax,
then the counts, ten a line).

The patterns are illustrative: Gaussian peaks of the structure's |F|^2 times
multiplicity and Lorentz-polarization factor on a flat background, with
neutron scattering lengths (Ti -3.438 fm, O 5.803 fm) and for X-rays a form
factor Z exp(-s^2) (s = sin(theta)/lambda), which is only a rough shape.

usage: make_pendrask_example.py <folder>   (writes rutile.pcr, rutile_xray.dat,
                                             rutile_neutron.dat there)
"""
import cmath
import itertools
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'job', 'tests'))
import pcr_fixture_generator as gen  # noqa: E402
import pcr_fixture_phases as phases  # noqa: E402
import pcr_fixture_profile as profile  # noqa: E402

# Every profile slot of a phase fixed at 0 unless given here: (value, code).
PROFILE = {
    1: (0.0125, 11.0),   # scale (pattern 1); pattern 2 gets its own number below
    2: (0.0, 0.0),       # Bov
    3: (0.0120, 0.0), 4: (-0.0085, 0.0), 5: (0.0049, 0.0),  # U, V, W
    15: (0.0, 0.0), 16: (0.0721, 0.0),                      # X, Y
    17: (0.45, 0.0),     # shape
}


def phase_profile(scale_code, xray):
    v = {s: 0.0 for s in range(1, 120)}
    c = {s: 0.0 for s in range(1, 120)}
    for s, (x, code) in PROFILE.items():
        v[s], c[s] = x, code
    c[1] = scale_code
    if not xray:  # broader neutron peaks, Gaussian
        v[1], v[3], v[4], v[5], v[16], v[17] = 1.83, 0.1642, -0.4251, 0.3947, 0.0, 0.0
    return profile.prof(v=v, c=c, cell=[4.5937, 4.5937, 2.9587, 90.0, 90.0, 90.0])


def job():
    j = gen.base(2, title='Rutile TiO2: X-ray and neutron patterns', ncy=10, eps=0.1, nrefined=3)
    xray, neutron = j['patterns']
    xray.update(file='rutile_xray.dat', wpat=0.5, range=[15.0, 0.02, 130.0, 0, 0],
                values={'13': [120.0, 0.0], '14': [-0.35, 0.0]})
    neutron.update(job=1, file='rutile_neutron.dat', wpat=0.5, lambda_=None, range=[10.0, 0.05, 155.0, 0, 0],
                   cthm=0.0, values={'13': [310.0, 0.0], '14': [-1.2, 0.0]})
    del neutron['lambda_']
    neutron['lambda'] = [1.594, 1.594, 0.0]
    pats = [phases.pattern_part(npr=7, jtyp=0), phases.pattern_part(npr=7, jtyp=1)]
    ti = phases.atom('Ti', 'TI', [0.0, 0.0, 0.0], biso=0.42, occ=0.125)
    o = phases.atom('O', 'O', [0.30476, 0.30476, 0.0], biso=0.61, occ=0.25, codes=[31.0, 31.0, 0.0, 0.0, 0.0])
    rutile = phases.phase(2, name='Rutile', nat=2, symbol='P 42/m n m', pats=pats, atoms=[ti, o],
                          prof=[phase_profile(11.0, True), phase_profile(21.0, False)])
    j['nph'] = 1
    j['phases'] = [rutile]
    return j


A, C, X_O = 4.5937, 2.9587, 0.30476


def sites():
    """(kind, fractional position) of the unit cell's six atoms."""
    x = X_O
    return [('Ti', (0.0, 0.0, 0.0)), ('Ti', (0.5, 0.5, 0.5)),
            ('O', (x, x, 0.0)), ('O', (-x, -x, 0.0)), ('O', (0.5 + x, 0.5 - x, 0.5)), ('O', (0.5 - x, 0.5 + x, 0.5))]


def pattern(lam, thmin, step, thmax, scatter, lp, height, background, fwhm):
    """Counts at every step: one Gaussian per reflection hkl (all of them,
    so multiplicity comes by itself), |F|^2 by the scattering function."""
    n = int(round((thmax - thmin) / step)) + 1
    y = [background] * n
    hmax = int(2 * A / lam) + 1
    lmax = int(2 * C / lam) + 1
    for h, k, l in itertools.product(range(-hmax, hmax + 1), range(-hmax, hmax + 1), range(-lmax, lmax + 1)):
        if (h, k, l) == (0, 0, 0):
            continue
        inv_d = math.sqrt((h * h + k * k) / (A * A) + l * l / (C * C))
        sin_t = lam * inv_d / 2
        if sin_t >= 1:
            continue
        tt = 2 * math.degrees(math.asin(sin_t))
        if not thmin - 3 * fwhm < tt < thmax + 3 * fwhm:
            continue
        s = inv_d / 2
        f = sum(scatter(kind, s) * cmath.exp(2j * math.pi * (h * p[0] + k * p[1] + l * p[2])) for kind, p in sites())
        i = height * abs(f) ** 2 * lp(math.radians(tt))
        sigma = fwhm / 2.3548
        lo, hi = max(0, int((tt - 4 * fwhm - thmin) / step)), min(n, int((tt + 4 * fwhm - thmin) / step) + 1)
        for m in range(lo, hi):
            t = thmin + m * step
            y[m] += i * math.exp(-0.5 * ((t - tt) / sigma) ** 2)
    return ['%8.4f%10.5f%10.4f' % (thmin, step, thmax)] + \
        [''.join('%8d' % round(v) for v in y[r:r + 10]) for r in range(0, n, 10)]


def xray_f(kind, s):
    return {'Ti': 22.0, 'O': 8.0}[kind] * math.exp(-s * s)


def neutron_b(kind, s):
    return {'Ti': -3.438, 'O': 5.803}[kind]


def lp_xray(tt):
    return (1 + math.cos(tt) ** 2) / (math.sin(tt / 2) ** 2 * math.cos(tt / 2))


def lp_neutron(tt):
    return 1 / (math.sin(tt / 2) ** 2 * math.cos(tt / 2))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    with open(os.path.join(folder, 'rutile.pcr'), 'w') as f:
        f.write(gen.write(job())[0])
    with open(os.path.join(folder, 'rutile_xray.dat'), 'w') as f:
        f.write('\n'.join(pattern(1.54056, 15.0, 0.02, 130.0, xray_f, lp_xray, 0.02, 120, 0.12)) + '\n')
    with open(os.path.join(folder, 'rutile_neutron.dat'), 'w') as f:
        f.write('\n'.join(pattern(1.594, 10.0, 0.05, 155.0, neutron_b, lp_neutron, 0.6, 310, 0.45)) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
