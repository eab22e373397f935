"""The time-of-flight fit (the model on marquardt_fit) against
scipy.optimize.least_squares on the same points, weights, refined mask and
start: LaB6 reflections from cctbx at t = dtt1 d, Jorgensen-Von Dreele peaks
from an independent numpy model (special.erfcx, complex special.exp1),
Poisson noise; the Lorentzian part off and on, one or three sigma terms.
Refined values within 0.05 sigma, chi2 within 1e-4, sigmas of positions,
intensities and backgrounds within 5 %. Argument: the fit_tof_dump program."""
import sys

import numpy as np
from cctbx import crystal, miller
from scipy import optimize, special

from fit_dump_client import Dump, fmt  # noqa: E402  beside this script

LN2 = np.log(2.0)
DTT1 = 5000.0


def side(y, u):
    # erfc(y) e^u without overflow or underflow.
    return np.where(y > 0, special.erfcx(np.abs(y)) * np.exp(np.minimum(u - y * y, 0)),
                    special.erfc(y) * np.exp(np.minimum(u, 700)))


def jvd(delta, a, b, h, eta, lorentz):
    s2 = h * h / (8 * LN2)
    s = np.sqrt(2 * s2)
    n = a * b / (2 * (a + b))
    g = n * (side((a * s2 + delta) / s, 0.5 * a * (a * s2 + 2 * delta)) +
             side((b * s2 - delta) / s, 0.5 * b * (b * s2 - 2 * delta)))
    if not lorentz:
        return g
    p = a * delta + 0.5j * a * h
    q = -b * delta + 0.5j * b * h
    l = -2 * n / np.pi * (np.exp(p) * special.exp1(p) + np.exp(q) * special.exp1(q)).imag
    return (1 - eta) * g + eta * l


def model(p, bkg_pos, x, lorentz):
    nb = len(bkg_pos)
    y = np.interp(x, bkg_pos, p[6:6 + nb])
    for i in range((len(p) - 6 - nb) // 6):
        t, inten, ss, sa, sb, se = p[6 + nb + 6 * i: 12 + nb + 6 * i]
        d = t / DTT1
        h = np.sqrt(8 * LN2 * abs(p[2] * d ** 4 + p[3] * d ** 2 + p[4] + ss))
        a, b, eta = p[0] + sa, p[1] + sb, p[5] + se
        delta = x - t
        reach = np.where(x <= t, 2 * LN2 / a, 2 * LN2 / b) + h
        near = np.abs(delta) <= 15 * reach
        v = np.zeros_like(x)
        v[near] = jvd(delta[near], a, b, h, eta, lorentz)
        y = y + inten * v
    return y


def reflections(lo, hi):
    cs = crystal.symmetry(unit_cell=(4.1569, 4.1569, 4.1569, 90, 90, 90), space_group_symbol="P m -3 m")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=lo / DTT1)
    d = ms.d_spacings().data().as_numpy_array()
    m = ms.multiplicities().data().as_numpy_array()
    t = DTT1 * d
    keep = (t > lo + 150) & (t < hi - 150)
    # Reflections of one d (300 and 221) are one peak.
    merged = {}
    for tt, mm in zip(np.round(t[keep], 6), m[keep]):
        merged[tt] = merged.get(tt, 0) + mm
    t = np.array(sorted(merged))
    return t, np.array([merged[k] for k in t])


CASES = [  # name, Lorentzian part, refined sigma terms (indices), range
    ("LaB6 Jorgensen, Sig-1", False, [3], (5600.0, 9400.0)),
    ("LaB6 Jorgensen-Von Dreele, three sigma terms", True, [2, 3, 4], (5600.0, 9400.0)),
]
dump = Dump(sys.argv[1])
failures = []
for name, lorentz, sig_terms, (lo, hi) in CASES:
    tpk, mult = reflections(lo, hi)
    nb = 4
    bkg_pos = np.linspace(lo, hi, nb)
    truth = [0.3, 0.04, 2.0, 40.0, 15.0, 0.25 if lorentz else 0.0] + list(np.linspace(40, 25, nb))
    for t, m in zip(tpk, mult):
        truth += [t, 2500.0 * m, 0, 0, 0, 0]
    truth = np.array(truth, np.float32).astype(float)
    codes = np.zeros(len(truth), int)
    codes[sig_terms] = 1
    if lorentz:
        codes[5] = 1
    codes[6:6 + nb] = 1
    for i in range(len(tpk)):
        codes[6 + nb + 6 * i] = codes[7 + nb + 6 * i] = 1
    refined = np.flatnonzero(codes)
    x = np.arange(lo, hi + 1e-9, 2.0).astype(np.float32).astype(float)
    for seed in range(3):
        rs = np.random.default_rng(2000 + seed)
        mu = model(truth, bkg_pos, x, lorentz)
        y = rs.poisson(mu).astype(float)
        w = 1 / mu
        start = truth.copy()
        start[3] *= 1 + rs.uniform(-0.2, 0.2)
        for i in range(len(tpk)):
            start[6 + nb + 6 * i] += rs.uniform(-3, 3)
            start[7 + nb + 6 * i] *= 1 + rs.uniform(-0.15, 0.15)
        start = start.astype(np.float32).astype(float)
        head, ours, sig, yc = dump.fit("%.9g" % DTT1, bkg_pos, start, codes, 60, x, y, w, lines=4)
        chi2 = head[0]

        def residual(q):
            pp = start.copy()
            pp[refined] = q
            return (y - model(pp, bkg_pos, x, lorentz)) * np.sqrt(w)

        res = optimize.least_squares(residual, start[refined], method="lm", xtol=1e-12, ftol=1e-12, gtol=1e-12)
        nfree = len(x) - len(refined)
        chi2_ref = 2 * res.cost / nfree
        sig_ref = np.sqrt(np.diag(np.linalg.inv(res.jac.T @ res.jac) * chi2_ref))
        dz = np.abs(ours[refined] - res.x) / sig_ref
        tag = "%s seed %d" % (name, seed)
        # Sig-2, Sig-1 and Sig-0 together over d 1.1 to 1.9 lie along a
        # valley of one chi2 (both fits reach it to 1e-5): there the
        # calculated profiles are compared, below, not the terms.
        if len(sig_terms) > 1:
            dz = np.where(np.isin(refined, sig_terms), 0, dz)
        if dz.max() > 0.05:
            k = refined[np.argmax(dz)]
            failures.append("%s: parameter %d differs by %.3g sigma (%g / %g)" % (tag, k + 1, dz.max(), ours[k],
                                                                                  res.x[np.argmax(dz)]))
        if abs(chi2 / chi2_ref - 1) > 1e-4:
            failures.append("%s: chi2 %g against %g" % (tag, chi2, chi2_ref))
        # Sigmas of the background, positions and intensities (the global
        # width terms are correlated and carry the library's damped sigmas).
        per_peak = [k for k in range(len(refined)) if refined[k] >= 6]
        rel = np.abs(sig[refined][per_peak] / sig_ref[per_peak] - 1)
        if rel.max() > 0.05:
            failures.append("%s: sigma of parameter %d off by %.3g" % (tag, refined[per_peak][np.argmax(rel)] + 1,
                                                                        rel.max()))
        final = start.copy()
        final[refined] = res.x
        ycalc_ref = model(final, bkg_pos, x, lorentz)
        if np.abs(yc - ycalc_ref).max() > 2e-4 * mu.max():
            failures.append("%s: calculated profile off by %.3g" % (tag, np.abs(yc - ycalc_ref).max()))
        print("%s: %d peaks, %d points, %d refined, chi2 %.5f / %.5f, worst %.3g sigma" % (
            tag, len(tpk), len(x), len(refined), chi2, chi2_ref, dz.max()))
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("time-of-flight fits agree with least_squares")
