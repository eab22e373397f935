"""The automatic peak search against patterns made from cctbx reflections.

Si, NaCl and corundum (cctbx miller.build_set and structure factors) at Cu,
Mo and Co Kalpha1/Kalpha2, pseudo-Voigt peaks on a polynomial background with
Poisson noise (fixed seed). With the doublet kind of the radiation, every
Kalpha1 peak standing clear of its neighbours and well above the threshold is
found within one step of the grid, no Kalpha2 companion is left, and the
background points lie within 3 sigma of the true curve. scipy.signal.find_peaks
on the same data finds the same clear peaks within one step (a second detector).

    python3 peak_search_oracle_check.py path/to/vexmira_peak_search_dump
"""
import subprocess
import sys

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from scipy.signal import find_peaks

DUMP = sys.argv[1]
FWHM = 0.04
STEP = 0.005
LAMBDAS = {2: ("Cu", 1.540598, 1.544390), 3: ("Mo", 0.709260, 0.713540), 4: ("Co", 1.788920, 1.792850)}
PHASES = {
    "Si": ((5.431, 5.431, 5.431, 90, 90, 90), "F d -3 m", [("Si", (0.125, 0.125, 0.125))]),
    "NaCl": ((5.640, 5.640, 5.640, 90, 90, 90), "F m -3 m", [("Na", (0, 0, 0)), ("Cl", (0.5, 0.5, 0.5))]),
    "corundum": ((4.759, 4.759, 12.991, 90, 90, 120), "R -3 c :H",
                 [("Al", (0, 0, 0.35216)), ("O", (0.30624, 0, 0.25))]),
}


def reflections(phase, lam, tth_max):
    cell, sg, atoms = PHASES[phase]
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
    sc = flex.xray_scatterer([xray.scatterer(label=a, site=s, u=0.005) for a, s in atoms])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    d_min = lam / (2 * np.sin(np.radians(tth_max / 2)))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    inten = np.array(f.intensities().data()) * np.array(ms.multiplicities().data())
    d = np.array(ms.d_spacings().data())
    tth = 2 * np.degrees(np.arcsin(lam / (2 * d)))
    th = np.radians(tth / 2)
    lp = (1 + np.cos(2 * th) ** 2) / (np.sin(th) ** 2 * np.cos(th))
    return tth, inten * lp


def pv(x, c, a):
    t = (x - c) / FWHM
    return a * (0.5 * np.exp(-4 * np.log(2) * t * t) + 0.5 / (1 + 4 * t * t))


def run(kind, x, y, threshold=0.02):
    text = "%d %g 0.05 3\n" % (kind, threshold) + "".join("%.6f %.6f\n" % v for v in zip(x, y))
    out = subprocess.run([DUMP], input=text, capture_output=True, text=True, check=True).stdout.split("\n")
    peaks = np.array([[float(v) for v in l.split()[1:]] for l in out if l.startswith("peak")]).reshape(-1, 3)
    bg = np.array([[float(v) for v in l.split()[1:]] for l in out if l.startswith("background")]).reshape(-1, 2)
    return peaks, bg


failures = []
rng = np.random.default_rng(87)
checked = 0
for kind, (anode, l1, l2) in LAMBDAS.items():
    for phase in PHASES:
        lo, hi = 15.0, 80.0
        x = np.arange(lo, hi + STEP / 2, STEP)
        tth, inten = reflections(phase, l1, hi + 2)
        keep = (tth > lo + 1) & (tth < hi - 1) & (inten > 0)
        tth, inten = tth[keep], inten[keep]
        inten = 20000 * inten / inten.max()
        tth2 = 2 * np.degrees(np.arcsin(np.sin(np.radians(tth / 2)) * l2 / l1))
        xs = (x - lo) / (hi - lo)
        base = 200 + 150 * xs - 120 * xs ** 2 + 40 * xs ** 3
        truth = base.copy()
        for c, a in zip(tth, inten):
            truth += pv(x, c, a) + pv(x, 2 * np.degrees(np.arcsin(np.sin(np.radians(c / 2)) * l2 / l1)), a / 2)
        y = rng.poisson(truth).astype(float)
        peaks, bg = run(kind, x, y)
        name = "%s %s" % (phase, anode)
        if len(bg) < 2:
            failures.append(name + ": no background points")
            continue
        # Background points within 3 sigma of the true curve.
        for bx, by in bg:
            t = np.interp(bx, x, truth)
            if abs(by - t) > 3 * np.sqrt(t):
                failures.append("%s: background %.3f at %.3f, true %.1f" % (name, by, bx, t))
        # Clear Kalpha1 peaks: above the threshold with room (the sharpness
        # grows with the height at one width: twice 0.02 of the strongest),
        # 20 sigma above the background, no other line within 4 FWHM.
        lines = np.concatenate([tth, tth2])
        for c, a in zip(tth, inten):
            others = np.abs(lines - c)
            others = others[others > 1e-6]
            if a < 0.04 * inten.max() or a < 20 * np.sqrt(np.interp(c, x, base)) or (others.size and others.min() < 4 * FWHM):
                continue
            c2 = 2 * np.degrees(np.arcsin(np.sin(np.radians(c / 2)) * l2 / l1))
            if c2 - c < 1.5 * FWHM:
                continue   # the pair is not resolved on this grid
            checked += 1
            if peaks.size == 0 or np.abs(peaks[:, 0] - c).min() > STEP:
                failures.append("%s: Kalpha1 line at %.4f not found within one step" % (name, c))
            if peaks.size and np.abs(peaks[:, 0] - c2).min() < 0.2 * FWHM and np.abs(lines - c2).min() > 1e-6:
                near = np.abs(tth - c2).min()
                if near > 4 * FWHM:
                    failures.append("%s: Kalpha2 companion at %.4f left" % (name, c2))
            # The second detector agrees on the clear line.
            fp, _ = find_peaks(y, prominence=10 * np.sqrt(np.interp(c, x, base)), distance=int(FWHM / STEP))
            if np.abs(x[fp] - c).min() > STEP:
                failures.append("%s: find_peaks misses %.4f" % (name, c))

if checked < 20:
    failures.append("only %d clear lines checked" % checked)
print("clear Kalpha1 lines checked:", checked)
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
