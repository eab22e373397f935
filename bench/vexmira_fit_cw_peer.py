"""Peer of vexmira_fit_cw_bench: builds a constant-wavelength job (a
pseudo-Voigt pattern with Kalpha2, Poisson noise, a perturbed start), writes
it for the bench, then fits it with scipy.optimize.least_squares on a
vectorised numpy model and prints the milliseconds of that fit.
Arguments: task (sym15 or big100), the job file to write."""
import sys
import time

import numpy as np
from scipy import optimize

L1, L2 = 1.54056, 1.54439
LN2 = np.log(2.0)
task, out = sys.argv[1], sys.argv[2]
npk, npts, lo, hi = {"sym15": (15, 2000, 20.0, 40.0), "big100": (100, 5000, 20.0, 120.0)}[task]
nb = 4
rs = np.random.default_rng(3)
x = np.linspace(lo, hi, npts)
bkg_pos = np.linspace(lo, hi, nb)
pos = np.sort(rs.uniform(lo + 0.5, hi - 0.5, npk))
truth = np.array([0.5, 0, 0, 0.01, -0.005, 0.008, 0, 0.35, 0.0] + [100.0] * nb
                 + sum(([p, rs.uniform(2000, 20000), 0, 0] for p in pos), []))
codes = np.zeros(len(truth), int)
codes[[3, 5, 7]] = 1
codes[9:9 + nb] = 1
for i in range(npk):
    codes[9 + nb + 4 * i] = codes[10 + nb + 4 * i] = 1
refined = np.flatnonzero(codes)


def model(p):
    y = np.interp(x, bkg_pos, p[9:9 + nb])
    r, u, v, w, z, eta0, xx = p[0], p[3], p[4], p[5], p[6], p[7], p[8]
    s = 1 / (1 + r)
    P = p[9 + nb:].reshape(-1, 4)
    th1 = np.radians(P[:, 0] / 2)
    c2 = np.degrees(2 * np.arcsin(L2 / L1 * np.sin(th1)))
    for c, ic in ((P[:, 0], s * P[:, 1]), (c2, r * s * P[:, 1])):
        th = np.radians(c / 2)
        t = np.tan(th)
        g = np.sqrt(u * t * t + v * t + w) + z / np.cos(th) + P[:, 2]
        e = eta0 + xx * c + P[:, 3]
        d = x[:, None] - c[None, :]
        q = 4 * d * d / (g * g)
        val = e * 2 / (np.pi * g) / (1 + q) + (1 - e) * 2 * np.sqrt(LN2 / np.pi) / g * np.exp(-LN2 * q)
        y = y + (ic * np.where(np.abs(2 * d / g) < 80, val, 0.0)).sum(axis=1)
    return y


mu = model(truth)
y = rs.poisson(mu).astype(float)
w = 1 / np.maximum(y, 1)
start = truth.copy()
start[5] *= 1.2
start[9 + nb::4] += rs.uniform(-0.01, 0.01, npk)
start[10 + nb::4] *= rs.uniform(0.85, 1.15, npk)
with open(out, "w") as f:
    f.write("%d %s\n" % (nb, " ".join("%.9g" % v for v in bkg_pos)))
    f.write("%d %s\n" % (len(start), " ".join("%.9g" % v for v in start)))
    f.write(" ".join(str(c) for c in codes) + "\n")
    f.write("%d\n" % npts)
    for a, b, c in zip(x, y, w):
        f.write("%.9g %.9g %.9g\n" % (a, b, c))
sw = np.sqrt(w)


def residual(q):
    p = start.copy()
    p[refined] = q
    return (y - model(p)) * sw


t0 = time.perf_counter()
optimize.least_squares(residual, start[refined], method="lm")
print("%.3f" % ((time.perf_counter() - t0) * 1000))
