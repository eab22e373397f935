#!/usr/bin/env python3
"""Writes the Rietveld profile of Vexmira's demo: a calculated powder pattern
of silicon (Fd-3m, a = 5.4309 A, Si on 8a, B = 0.46 A^2) with Cu K-alpha1 and
K-alpha2, as a refinement program writes it in its .prf layout 3: the
"observed" profile is the same model with slightly other cell, widths and
scale and counting noise from a fixed seed, the calculated one the model
itself, so the difference curve and the two rows of ticks (one a wavelength)
look like those of a refinement near its end.

Structure factors from the IT92 form factor of Si (xray_form.tsv of
../shared/data beside the project root), multiplicities by enumeration of the
m-3m images, Lorentz-polarisation for an unpolarised beam, pseudo-Voigt peaks
with Caglioti widths, a polynomial background.

    python3 tools/gen_vexmira_demo_profile.py ../shared/data/xray_form.tsv examples/vexmira/si_refined.prf
"""
import itertools
import math
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
table, out = sys.argv[1:3]
row = next(l.rstrip("\n").split("\t") for l in open(table) if l.split("\t")[0] == "si")
a_coef = [float(v) for v in row[2].split(",")]
b_coef = [float(v) for v in row[3].split(",")]
c_coef = float(row[4])
waves = ((1, 1.54056, 1.0), (2, 1.54439, 0.5))  # wave id, lambda, ratio
x0, step, npts = 20.0, 0.02, 4501


def form_factor(stl):
    return sum(a * math.exp(-b * stl * stl) for a, b in zip(a_coef, b_coef)) + c_coef


def structure_factor_sq(h, k, l, stl, b_iso):
    # Diamond: F = f T (1 + e^{i pi (h+k+l)/2}) over the F-centring sum of 4.
    centring = 4 if len({h % 2, k % 2, l % 2}) == 1 else 0
    if centring == 0:
        return 0.0
    phase = (h + k + l) % 4
    diamond = {0: 2.0, 1: math.sqrt(2.0), 2: 0.0, 3: math.sqrt(2.0)}[phase]
    f = form_factor(stl) * math.exp(-b_iso * stl * stl)
    return (centring * diamond * f) ** 2


def images(h, k, l):
    out = set()
    for p in itertools.permutations((h, k, l)):
        for s in itertools.product((1, -1), repeat=3):
            out.add(tuple(v * e for v, e in zip(p, s)))
    return len(out)


def reflections(a, lam, tt_max):
    refs = []
    for h in range(0, 12):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                if (h, k, l) == (0, 0, 0):
                    continue
                d = a / math.sqrt(h * h + k * k + l * l)
                s = lam / (2 * d)
                if s >= 1:
                    continue
                tt = 2 * math.degrees(math.asin(s))
                if tt > tt_max:
                    continue
                f2 = structure_factor_sq(h, k, l, 1 / (2 * d), 0.46)
                if f2 < 1e-6:
                    continue
                refs.append((tt, h, k, l, f2 * images(h, k, l)))
    return sorted(refs)


def profile(a, scale, widths, mix):
    u, v, w = widths
    ys = [0.0] * npts
    peaks = []
    for wave, lam, ratio in waves:
        for tt, h, k, l, mf2 in reflections(a, lam, x0 + step * (npts - 1) + 2):
            th = math.radians(tt / 2)
            lp = (1 + math.cos(2 * th) ** 2) / (math.sin(th) ** 2 * math.cos(th))
            t = math.tan(th)
            fwhm = math.sqrt(max(u * t * t + v * t + w, 1e-6))
            area = scale * ratio * mf2 * lp
            peaks.append((tt, h, k, l, wave))
            lo = max(0, int((tt - 12 * fwhm - x0) / step))
            hi = min(npts, int((tt + 12 * fwhm - x0) / step) + 2)
            hw = fwhm / 2
            for i in range(lo, hi):
                dx = x0 + step * i - tt
                gauss = math.sqrt(math.log(2) / math.pi) / hw * math.exp(-math.log(2) * dx * dx / (hw * hw))
                lorentz = 1 / (math.pi * hw * (1 + dx * dx / (hw * hw)))
                ys[i] += area * (mix * lorentz + (1 - mix) * gauss)
    return ys, peaks


def background(x):
    return 180.0 + 900.0 * math.exp(-x / 14.0) - 0.4 * x


seed = 20261229


def uniform():
    global seed
    seed = (1103515245 * seed + 12345) % 2 ** 31
    return seed / 2 ** 31


calc, peaks = profile(5.4309, 0.0065, (0.0040, -0.0020, 0.0030), 0.35)
model, _ = profile(5.4311, 0.0066, (0.0043, -0.0021, 0.0031), 0.40)
lines = ["Silicon, Cu Ka1 + Ka2 (demo profile)\n"]
lines.append("%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n" % (1, npts, waves[0][1], waves[1][1], 0, 0, 0))
lines.append("%d 0 0\n" % len(peaks))
lines.append(" 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)".ljust(45) + "K\n")
for i in range(npts):
    x = x0 + step * i
    b = background(x)
    yc = calc[i] + b
    ym = model[i] + b
    g = math.sqrt(-2 * math.log(1 - uniform())) * math.cos(2 * math.pi * uniform())
    yo = max(0.0, ym + g * math.sqrt(ym))
    lines.append("%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\n" % (x, yo, yc, yo - yc, b))
for tt, h, k, l, wave in sorted(peaks):
    lines.append("%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n" % (tt, "", 5.0, h, k, l, 0, wave))
with open(out, "w", encoding="ascii", newline="\n") as f:
    f.write("".join(lines))
