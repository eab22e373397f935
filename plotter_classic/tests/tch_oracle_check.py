"""The Thompson-Cox-Hastings widths of osz peaks against scipy.

For a table of FWHM H and mixing eta (the two ends 0 and 1 and random values
between), q is the root in [0, 1] of eta = q (1.36603 - 0.47719 q + 0.11116 q^2)
and HG the root in [0, H] of H^5 = HG^5 + 2.69269 HG^4 HL + 2.42843 HG^3 HL^2
+ 4.47163 HG^2 HL^3 + 0.07842 HG HL^4 + HL^5 with HL = q H, both by
scipy.optimize.brentq; betaG = (HG/2) sqrt(pi/ln 2), betaL = (pi/2) HL and
beta = (pi H/2) / (eta + (1 - eta) sqrt(pi ln 2)).

    python3 tch_oracle_check.py path/to/vexmira_tch_dump
"""
import math
import subprocess
import sys

import numpy as np
from scipy.optimize import brentq

DUMP = sys.argv[1]
rng = np.random.default_rng(20261229)
cases = [(0.1, 0.0), (0.1, 1.0), (0.05, 0.5), (1.2, 0.3)]
cases += [(float(h), float(e)) for h, e in zip(rng.uniform(0.01, 2.0, 40), rng.uniform(0.0, 1.0, 40))]
text = "".join(f"{h:.6f} {e:.6f}\n" for h, e in cases)
out = subprocess.run([DUMP], input=text, capture_output=True, text=True, check=True).stdout.split("\n")


def f_eta(q, eta):
    return eta - q * (1.36603 - 0.47719 * q + 0.11116 * q * q)


def f_gau(g, h, hl):
    return h ** 5 - (g ** 5 + 2.69269 * g ** 4 * hl + 2.42843 * g ** 3 * hl ** 2 + 4.47163 * g ** 2 * hl ** 3
                     + 0.07842 * g * hl ** 4 + hl ** 5)


def root(f, a, b):
    fa, fb = f(a), f(b)
    if abs(fa) < 1e-12:
        return a
    if abs(fb) < 1e-12 or fa * fb > 0:   # the end itself within rounding
        return b
    return brentq(f, a, b, xtol=1e-12)


bad = 0
for (h, eta), line in zip(cases, out):
    h, eta = float(f"{h:.6f}"), float(f"{eta:.6f}")
    q, hl, hg, bg, bl, beta = (float(v) for v in line.split())
    q_ref = root(lambda x: f_eta(x, eta), 0.0, 1.0)
    hl_ref = q_ref * h
    hg_ref = root(lambda g: f_gau(g, h, hl_ref), 0.0, h)
    want = {
        "q": (q, q_ref),
        "HL": (hl, hl_ref),
        "HG": (hg, hg_ref),
        "betaG": (bg, hg_ref / 2 * math.sqrt(math.pi / math.log(2))),
        "betaL": (bl, math.pi / 2 * hl_ref),
        "beta": (beta, (math.pi * h / 2) / (eta + (1 - eta) * math.sqrt(math.pi * math.log(2)))),
    }
    for name, (got, ref) in want.items():
        # zbrent's tolerance 1.0E-6 in single precision, on widths up to 2
        if abs(got - ref) > 2e-5 * max(1.0, h):
            print(f"H={h} eta={eta}: {name} {got} against {ref}")
            bad += 1
# The ends the guide gives: eta 0 and 1 at FWHM 0.1.
assert f"{float(out[0].split()[3]):.4f}" == "0.1064" and f"{float(out[0].split()[5]):.4f}" == "0.1064", out[0]
assert f"{float(out[1].split()[4]):.4f}" == "0.1571" and f"{float(out[1].split()[5]):.4f}" == "0.1571", out[1]
print(f"{len(cases)} peaks, {bad} differences")
sys.exit(1 if bad else 0)
