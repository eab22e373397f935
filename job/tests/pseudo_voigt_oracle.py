#!/usr/bin/python3
"""Checks the pseudo-Voigt functions against scipy and numpy.

    pseudo_voigt_oracle.py DUMP MODE

DUMP is the pseudo_voigt_dump program; MODE is one of:
  shapes  pv_w1 integrates to 1 (scipy.integrate.quad); at eta 0 and 1 it is
          scipy.special.voigt_profile of unit full width at half maximum; the
          derivatives against central differences in double precision; every
          value bit-equal to a numpy.float32 evaluation of the same formulas;
  widths  the TCH width H within 0.5 % of the full width at half maximum of
          voigt_profile(x, Hg/(2 sqrt(2 ln2)), Hl/2), measured numerically, for
          Hl/Hg from 0 to 100; the mixing parameter, the derivatives against
          central differences, and bit-equality in float32;
  split   de Keijser's widths (HG, HL) rebuild H and the integral breadth
          H/phi within 0.5 % for eta 0 to 0.9; beyond the Lorentzian limit the
          split is all Lorentzian with the same integral breadth; bit-equality
          in float32.
Exits non-zero and prints the failures when anything disagrees.
"""
import math
import subprocess
import sys

import numpy as np
from scipy import integrate, optimize, special

f32 = np.float32
TWO_PI = f32(0.63661975)
GPEAK = f32(0.93943727)
FOUR_LN2 = f32(2.7725887)
EIGHT_PI = f32(2.5464790)
GDPEAK = f32(2.6046731)
ONE_PI = f32(0.31830987)
SQ = f32(0.46971864)
W = [f32(2.69269), f32(2.42843), f32(4.47163), f32(0.07842)]
E = [f32(1.36603), f32(0.47719), f32(0.11116)]
DG = [f32(10.77076), f32(7.28529), f32(8.94326)]
DL = [f32(4.85686), f32(13.41489), f32(0.31368)]
DE = [f32(0.95438), f32(0.33348)]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def gauss32(x2):
    arg = f32(-FOUR_LN2) * f32(x2)
    return f32(math.exp(float(arg)))


def pv_w1_32(eta, x2):
    e = gauss32(x2)
    return TWO_PI * eta / (f32(1) + f32(4) * x2) + GPEAK * (f32(1) - eta) * e


def dpv_x_32(eta, x2):
    e = gauss32(x2)
    l = f32(1) + f32(4) * x2
    return EIGHT_PI * eta / (l * l) + GDPEAK * (f32(1) - eta) * e


def dpv_e_32(x2):
    return TWO_PI / (f32(1) + f32(4) * x2) - GPEAK * gauss32(x2)


def pv_nn_32(eta, x2):
    return eta / (f32(1) + f32(4) * x2) + (f32(1) - eta) * gauss32(x2)


def dpv_enn_32(x2):
    return f32(1) / (f32(1) + f32(4) * x2) - gauss32(x2)


def pv_w1_64(eta, x2):
    return 2 / math.pi * eta / (1 + 4 * x2) + 2 * math.sqrt(math.log(2) / math.pi) * (1 - eta) * math.exp(
        -4 * math.log(2) * x2)


def poly32(hg, hl):
    hg2, hl2 = hg * hg, hl * hl
    return (hg2 * hg2 * hg + W[0] * hg2 * hg2 * hl + W[1] * hg2 * hg * hl2 + W[2] * hg2 * hl2 * hl
            + W[3] * hg * hl2 * hl2 + hl2 * hl2 * hl)


def root32(p):
    return f32(math.pow(float(p), float(f32(0.2))))


def mixing32(q):
    eta = (E[0] - E[1] * q) * q + E[2] * q * q * q
    return max(eta, f32(1.0e-6))


def tch64(hg, hl):
    p = hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3 + 0.07842 * hg * hl**4 + hl**5
    h = p**0.2
    q = hl / h
    return h, max(1.36603 * q - 0.47719 * q * q + 0.11116 * q**3, 1.0e-6)


def run(dump, mode):
    out = subprocess.run([dump, mode], capture_output=True, text=True, check=True).stdout
    return [[f32(v) for v in line.split()] for line in out.splitlines()]


def same(a, b):
    return np.float32(a).tobytes() == np.float32(b).tobytes()


def fwhm(profile, peak_guess):
    top = profile(0.0)
    hi = peak_guess
    while profile(hi) > top / 2:
        hi *= 2
    return 2 * optimize.brentq(lambda x: profile(x) - top / 2, 0.0, hi, xtol=1e-14, rtol=1e-14)


def shapes(rows):
    sigma_unit = 1 / (2 * math.sqrt(2 * math.log(2)))
    for eta, x2, w1, dx, de, nn, denn in rows:
        tag = "eta %g x2 %g" % (eta, x2)
        check(same(w1, pv_w1_32(eta, x2)), "pv_w1 " + tag)
        check(same(dx, dpv_x_32(eta, x2)), "dpv_x " + tag)
        check(same(de, dpv_e_32(x2)), "dpv_e " + tag)
        check(same(nn, pv_nn_32(eta, x2)), "pv_nn " + tag)
        check(same(denn, dpv_enn_32(x2)), "dpv_enn " + tag)
        e, x2d = float(eta), float(x2)
        hstep = 1e-6
        num_dx = -(pv_w1_64(e, x2d + hstep) - pv_w1_64(e, x2d - hstep)) / (2 * hstep)
        check(abs(float(dx) - num_dx) <= 2e-5 * max(1.0, abs(num_dx)), "dpv_x central difference " + tag)
        num_de = (pv_w1_64(e + hstep, x2d) - pv_w1_64(e - hstep, x2d)) / (2 * hstep)
        check(abs(float(de) - num_de) <= 2e-5 * max(1.0, abs(num_de)), "dpv_e central difference " + tag)
        if eta in (f32(0), f32(1)):
            x = math.sqrt(x2d)
            ref = special.voigt_profile(x, sigma_unit if eta == 0 else 0.0, 0.0 if eta == 0 else 0.5)
            check(abs(float(w1) - ref) <= 2e-6 * max(1.0, ref) + 1e-7, "voigt_profile " + tag)
    for eta in [f32(0), f32(0.3), f32(0.5), f32(0.8), f32(1)]:
        area, _ = integrate.quad(lambda x: float(pv_w1_32(eta, f32(x * x))), -np.inf, np.inf, limit=400)
        check(abs(area - 1) <= 1e-5, "pv_w1 area %g at eta %g" % (area, eta))
    check(same(pv_nn_32(f32(0), f32(0.25)), f32(0.5)) and same(pv_nn_32(f32(1), f32(0.25)), f32(0.5)), "half maximum")


def widths(rows):
    worst = 0.0
    for hg, hl, h, eta, h0, q0, eta0, dg, dl, deg, del_, gdg, gdl, dq in rows:
        tag = "Hg %g Hl %g" % (hg, hl)
        p = poly32(hg, hl)
        h32 = root32(p)
        check(same(h, h32) and same(h0, h32), "H " + tag)
        q32 = hl / h32
        check(same(q0, q32), "q " + tag)
        check(same(eta, mixing32(q32)) and same(eta0, mixing32(q32)), "eta " + tag)
        g, l = float(hg), float(hl)
        hd, etad = tch64(g, l)
        step = 1e-7 * max(1.0, g + l)
        ndg = (tch64(g + step, l)[0] - tch64(g - step, l)[0]) / (2 * step) if g > step else None
        ndl = (tch64(g, l + step)[0] - tch64(g, l - step)[0]) / (2 * step) if l > step else None
        if ndg is not None:
            check(abs(float(dg) - ndg) <= 1e-4 * max(1, abs(ndg)), "dH/dHg " + tag)
            check(same(dg, gdg), "g_tch dH/dHg " + tag)
            nedg = (tch64(g + step, l)[1] - tch64(g - step, l)[1]) / (2 * step)
            check(abs(float(deg) - nedg) <= 2e-4 * max(1, abs(nedg)), "deta/dHg " + tag)
        if ndl is not None:
            check(abs(float(dl) - ndl) <= 1e-4 * max(1, abs(ndl)), "dH/dHl " + tag)
            check(same(dl, gdl), "g_tch dH/dHl " + tag)
            nedl = (tch64(g, l + step)[1] - tch64(g, l - step)[1]) / (2 * step)
            check(abs(float(del_) - nedl) <= 2e-4 * max(1, abs(nedl)), "deta/dHl " + tag)
        check(same(dq, (E[0] - (DE[0] - DE[1] * q32) * q32)), "deta/dq " + tag)
        if hg > 0:
            sigma = g / (2 * math.sqrt(2 * math.log(2)))
            real = fwhm(lambda x: special.voigt_profile(x, sigma, l / 2), g + l)
            err = abs(float(h) - real) / real
            worst = max(worst, err)
            check(err <= 0.005, "TCH width %.4f against the Voigt width %.4f, %s" % (float(h), real, tag))
    print("worst TCH width error: %.3f %%" % (100 * worst))


def split(rows):
    for h, eta, hg, hl in rows:
        tag = "H %g eta %g" % (h, eta)
        phi = f32(2) * (ONE_PI * eta + SQ * (f32(1) - eta))
        beta = h / phi
        if phi < TWO_PI:
            bg, bl = f32(0), beta
        else:
            bl = beta * (f32(2.0207) + f32(-0.4803) * phi + f32(-1.7756) * phi * phi)
            bg = beta * (f32(0.6420) + f32(1.4187) * np.sqrt(f32(phi - TWO_PI)) + f32(-2.2043) * phi
                         + f32(1.8706) * phi * phi)
        check(same(hg, f32(2) * SQ * bg) and same(hl, TWO_PI * bl), "float32 split " + tag)
        if phi < TWO_PI:
            # All Lorentzian with the pseudo-Voigt's integral breadth.
            check(hg == 0 and same(hl, TWO_PI * (h / phi)), "beyond the Lorentzian limit " + tag)
        if eta <= f32(0.9) + f32(1e-6):
            sigma = float(hg) / (2 * math.sqrt(2 * math.log(2)))
            gamma = float(hl) / 2
            prof = lambda x: special.voigt_profile(x, sigma, gamma)
            real_h = fwhm(prof, float(h))
            breadth = 1 / prof(0.0)
            want_breadth = float(h) / float(phi)
            check(abs(real_h - float(h)) <= 0.005 * float(h), "rebuilt width %.5f of %s" % (real_h, tag))
            check(abs(breadth - want_breadth) <= 0.005 * want_breadth,
                  "rebuilt breadth %.5f against %.5f, %s" % (breadth, want_breadth, tag))


def main():
    dump, mode = sys.argv[1], sys.argv[2]
    rows = run(dump, mode)
    if not rows:
        print("no values from the dump")
        return 1
    {"shapes": shapes, "widths": widths, "split": split}[mode](rows)
    for f in failures[:20]:
        print("FAIL:", f)
    print("%d rows, %d failures" % (len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
