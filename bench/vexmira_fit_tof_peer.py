"""Peer of vexmira_fit_tof_bench: builds a time-of-flight job (30
Jorgensen-Von Dreele peaks over 3000 points, Poisson noise, a perturbed
start), writes it for the bench, then fits it with
scipy.optimize.least_squares on a vectorised numpy model (special.erfcx,
complex special.exp1) and prints the milliseconds of that fit.
Argument: the job file to write."""
import sys
import time

import numpy as np
from scipy import optimize, special

LN2 = np.log(2.0)
DTT1 = 5000.0
out = sys.argv[1]
npk, npts, lo, hi, nb = 30, 3000, 5000.0, 14000.0, 4
rs = np.random.default_rng(5)
x = np.linspace(lo, hi, npts)
bkg_pos = np.linspace(lo, hi, nb)
pos = np.sort(rs.uniform(lo + 150, hi - 150, npk))
truth = np.array([0.3, 0.04, 2.0, 40.0, 15.0, 0.2] + [50.0] * nb +
                 sum(([p, rs.uniform(20000, 200000), 0, 0, 0, 0] for p in pos), []))
codes = np.zeros(len(truth), int)
codes[[3, 5]] = 1
codes[6:6 + nb] = 1
for i in range(npk):
    codes[6 + nb + 6 * i] = codes[7 + nb + 6 * i] = 1
refined = np.flatnonzero(codes)


def side(y, u):
    return np.where(y > 0, special.erfcx(np.abs(y)) * np.exp(np.minimum(u - y * y, 0)),
                    special.erfc(y) * np.exp(np.minimum(u, 700)))


def model(p):
    y = np.interp(x, bkg_pos, p[6:6 + nb])
    P = p[6 + nb:].reshape(-1, 6)
    d = P[:, 0] / DTT1
    h = np.sqrt(8 * LN2 * np.abs(p[2] * d ** 4 + p[3] * d ** 2 + p[4] + P[:, 2]))
    a, b, eta = p[0] + P[:, 3], p[1] + P[:, 4], p[5] + P[:, 5]
    dl = x[:, None] - P[None, :, 0]
    near = np.abs(dl) <= 15 * (np.where(dl <= 0, 2 * LN2 / a, 2 * LN2 / b) + h)
    dl = np.where(near, dl, 0.0)
    s2 = h * h / (8 * LN2)
    s = np.sqrt(2 * s2)
    n = a * b / (2 * (a + b))
    g = n * (side((a * s2 + dl) / s, 0.5 * a * (a * s2 + 2 * dl)) + side((b * s2 - dl) / s, 0.5 * b * (b * s2 - 2 * dl)))
    pp = a * dl + 0.5j * a * h
    qq = -b * dl + 0.5j * b * h
    l = -2 * n / np.pi * (np.exp(pp) * special.exp1(pp) + np.exp(qq) * special.exp1(qq)).imag
    return y + (P[:, 1] * np.where(near, (1 - eta) * g + eta * l, 0.0)).sum(axis=1)


mu = model(truth)
y = rs.poisson(mu).astype(float)
w = 1 / np.maximum(y, 1)
start = truth.copy()
start[3] *= 1.15
start[6 + nb::6] += rs.uniform(-3, 3, npk)
start[7 + nb::6] *= rs.uniform(0.85, 1.15, npk)
with open(out, "w") as f:
    f.write("%d %s\n" % (nb, " ".join("%.9g" % v for v in bkg_pos)))
    f.write("%d %s\n" % (len(start), " ".join("%.9g" % v for v in start)))
    f.write(" ".join(str(c) for c in codes) + "\n")
    f.write("%d\n" % npts)
    for u, v, c in zip(x, y, w):
        f.write("%.9g %.9g %.9g\n" % (u, v, c))
sw = np.sqrt(w)


def residual(q):
    p = start.copy()
    p[refined] = q
    return (y - model(p)) * sw


t0 = time.perf_counter()
optimize.least_squares(residual, start[refined], method="lm")
print("%.3f" % ((time.perf_counter() - t0) * 1000))
