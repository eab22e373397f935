"""The constant-wavelength fitting command end to end (the mouse entry's job,
the parameter dialog answered with OK, the run, the written _PF.new read back)
against scipy.optimize.least_squares on the same points, weights, refined
mask and start. Three pseudo-Voigt peaks of one wavelength on a sloping
background, Poisson noise, five seeds. Refined values within 0.05 of our
sigma, the weighted sum of squares within 1e-4, the file read back as the
same job. Argument: the fit_cw_run_dump program."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import optimize

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fit_cw_fit_check import model  # noqa: E402  the numpy model of the fit

POSITIONS = [28.5, 30.0, 31.2]
AREAS = [800.0, 1500.0, 600.0]
W_TRUE, ETA_TRUE = 0.01, 0.35


def truth_params():
    p = [0.0, 0.0, 0.0, 0.0, 0.0, W_TRUE, 0.0, ETA_TRUE, 0.0, 150.0, 120.0]
    for x, a in zip(POSITIONS, AREAS):
        p += [x, a, 0.0, 0.0]
    return np.array(p)


def run(dump, seed):
    rs = np.random.RandomState(seed)
    x = np.arange(27.5, 32.5 + 1e-9, 0.01).astype(np.float32).astype(float)
    mu = model(truth_params(), np.array([x[0], x[-1]]), x)
    y = rs.poisson(mu).astype(float)
    sig = np.sqrt(np.maximum(y, 1.0))
    clicks = [(x0 + rs.uniform(-0.01, 0.01), a * rs.uniform(0.9, 1.1), 0.12) for x0, a in zip(POSITIONS, AREAS)]
    with tempfile.TemporaryDirectory() as d:
        text = "%s\n%d %s\n%d\n" % (d, len(clicks), " ".join("%.6f %.4f %.4f" % c for c in clicks), len(x))
        text += "".join("%.6f %.4f %.6f\n" % t for t in zip(x, y, sig))
        out = subprocess.run([dump], input=text, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        print("FAIL: the dump ended with", out.returncode, out.stdout[-500:], out.stderr[-2000:])
        sys.exit(1)
    rows = [np.array([float(t) for t in l.split()]) for l in out.stdout.strip().splitlines()]
    ours, sigmas, codes, bkg, back = rows
    # The start the dialog left: the clicked positions and intensities, the
    # squared mean width as W, Eta0 0.3, the end heights, one wavelength.
    start = [0.0, 0.0, 0.0, 0.0, 0.0, 0.12 ** 2, 0.0, 0.3, 0.0, y[0], y[-1]]
    for c in clicks:
        start += [c[0], c[1], 0.0, 0.0]
    start = np.array(start, np.float32).astype(float)
    mask = codes != 0
    w = (1 / sig.astype(np.float32) ** 2).astype(float)

    def res(q):
        p = start.copy()
        p[mask] = q
        return (model(p, bkg, x) - y) * np.sqrt(w)

    r = optimize.least_squares(res, start[mask], method="lm", xtol=1e-12, ftol=1e-12, gtol=1e-12)
    ok = True
    s_ours = float(np.sum(res(ours[mask]) ** 2))
    s_ref = float(np.sum(r.fun ** 2))
    if abs(s_ours - s_ref) > 1e-4 * s_ref:
        print("FAIL seed %d: sum of squares %.6g against %.6g" % (seed, s_ours, s_ref))
        ok = False
    z = np.abs(ours[mask] - r.x) / np.maximum(sigmas[mask], 1e-12)
    if np.max(z) > 0.05:
        print("FAIL seed %d: refined values off by %.3g sigma (%s)" % (seed, np.max(z), np.argmax(z)))
        ok = False
    if len(back) != len(ours) or np.max(np.abs(back - ours) / np.maximum(np.abs(ours), 1.0)) > 1e-4:
        print("FAIL seed %d: the written job reads back as another (%s against %s)" % (seed, back, ours))
        ok = False
    print("seed %d: %d refined, S %.6g / %.6g, largest |d|/sigma %.2g" % (seed, mask.sum(), s_ours, s_ref, np.max(z)))
    return ok


def main():
    dump = sys.argv[1]
    results = [run(dump, seed) for seed in range(5)]
    if not all(results):
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
