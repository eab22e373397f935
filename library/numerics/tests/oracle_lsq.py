"""Checks marquardt_fit against scipy.optimize.least_squares on synthetic peaks.

Runs the C++ test lsq_oracle.* (argument: the optimization_lsq_tests binary),
which fits a linear background, a Gaussian and a pseudo-Voigt peak to Poisson
counts and writes the data, the start, its fitted values and sigmas and the
reduced chi-square. The same model is fitted here in double precision with
least_squares(method='lm'); sigmas are sqrt(diag(inv(J^T W J))) at the minimum
(curve_fit's absolute_sigma=True), since the fit does not scale them by chi2.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.optimize import least_squares


def model(p, x):
    b0, b1, a1, c1, s1, a2, c2, h2, eta = p
    g = np.exp(-0.5 * ((x - c1) / s1) ** 2)
    v = (x - c2) / h2
    shape = eta / (1.0 + 4.0 * v * v) + (1.0 - eta) * np.exp(-4.0 * np.log(2.0) * v * v)
    return b0 + b1 * (x - 50.0) + a1 * g + a2 * shape


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "lsq_fit.txt")
        env = dict(os.environ, LSQ_ORACLE_DUMP=dump)
        run = subprocess.run([binary, "--gtest_filter=lsq_oracle.*"], env=env, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            sys.exit("the C++ fit failed")
        with open(dump) as f:
            nobs, npar = map(int, f.readline().split())
            obs = np.array([list(map(float, f.readline().split())) for _ in range(nobs)])
            par = np.array([list(map(float, f.readline().split())) for _ in range(npar)])
            chi2 = float(f.readline())
    x, y, w, yc = obs.T
    start, ours, our_sig = par.T
    sw = np.sqrt(w)
    res = least_squares(lambda p: sw * (y - model(p, x)), start, method="lm", xtol=1e-14, ftol=1e-14, gtol=1e-14)
    ref = res.x
    jac = res.jac
    ref_sig = np.sqrt(np.diag(np.linalg.inv(jac.T @ jac)))
    ref_chi2 = np.sum(res.fun ** 2) / (nobs - npar)

    failures = []
    for i in range(npar):
        off = abs(ours[i] - ref[i]) / ref_sig[i]
        rel = abs(our_sig[i] / ref_sig[i] - 1.0)
        print(f"p{i+1}: ours {ours[i]:.6g} +- {our_sig[i]:.4g}   scipy {ref[i]:.6g} +- {ref_sig[i]:.4g}"
              f"   offset {off:.3g} sigma, sigma ratio - 1 = {rel:.2g}")
        if off > 0.01:
            failures.append(f"parameter {i+1} differs by {off:.3g} sigma")
        if rel > 1e-3:
            failures.append(f"sigma {i+1} differs by {rel:.3g} relative")
    print(f"chi2: ours {chi2:.7g} scipy {ref_chi2:.7g}")
    if abs(chi2 / ref_chi2 - 1.0) > 1e-4:
        failures.append("reduced chi-square differs")
    # The returned model values belong to the returned parameters.
    if np.max(np.abs(yc - model(ours, x))) > 1e-4 * np.max(np.abs(y)):
        failures.append("yc is not the model at the returned values")
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
