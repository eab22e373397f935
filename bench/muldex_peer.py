#!/usr/bin/python3
"""The supercell matching of muldex_bench in numpy, for scale.

usage: muldex_peer.py <job.sat> <trials>
Reads the job muldex_bench writes (2theta positions, Ind 3), draws <trials>
random trial cells inside the tolerances (orthorhombic), and for every multiple
up to the maxima generates the reflections of the multiple cell to Smax (h, k,
l >= 0), matches every observation within its error and sums R, as the
program does. Prints the seconds per cell (best of three), the cells tried and
the cells that explained every observation.
"""
import math
import sys
import time

import numpy as np


def read_job(path):
    lines = [l for l in open(path).read().splitlines()[1:] if not l.lstrip().startswith("!")]
    nobs, tol = int(lines[0].split()[0]), float(lines[0].split()[1])
    cell = [float(x) for x in lines[1].split()[:6]]
    lam = float(lines[1].split()[6])
    tth = np.array([float(lines[2 + i]) for i in range(nobs)])
    maxima = [int(x) for x in lines[2 + nobs].split()[:3]]
    deltas = [float(x) for x in lines[4 + nobs].split()[:6]]
    return tol, cell, lam, tth, maxima, deltas


def main():
    tol, cell, lam, tth, maxima, deltas = read_job(sys.argv[1])
    trials = int(sys.argv[2])
    theta = np.radians(tth / 2)
    dstar = 2 * np.sin(theta) / lam
    err = math.radians(tol) * np.cos(theta) / lam
    smax = float(np.max(dstar + 10 * err))
    rng = np.random.default_rng(19937)
    best, cells, explained = None, 0, 0
    for _ in range(3):
        t0 = time.perf_counter()
        cells = explained = 0
        for _ in range(trials):
            a, b, c = (cell[i] + deltas[i] * (2 * rng.random() - 1) for i in range(3))
            for ia in range(1, maxima[0] + 1):
                for ib in range(1, maxima[1] + 1):
                    for ic in range(1, maxima[2] + 1):
                        A, B, C = 1 / (ia * a), 1 / (ib * b), 1 / (ic * c)
                        h = np.arange(0, int(smax / A) + 2)
                        k = np.arange(0, int(smax / B) + 2)
                        l = np.arange(0, int(smax / C) + 2)
                        q = np.sqrt((h[:, None, None] * A) ** 2 + (k[None, :, None] * B) ** 2 +
                                    (l[None, None, :] * C) ** 2).ravel()
                        q = q[(q <= smax) & (q > 0)]
                        cells += 1
                        diff = np.abs(q[None, :] - dstar[:, None])
                        ok = diff <= err[:, None]
                        if not ok.any(axis=1).all():
                            continue
                        explained += 1
                        _r = np.sum(np.min(np.where(ok, diff, np.inf), axis=1) / dstar)
        t = (time.perf_counter() - t0) / cells
        best = t if best is None else min(best, t)
    print("%.9f %d %d" % (best, cells, explained))


if __name__ == "__main__":
    main()
