"""The constant-wavelength peak shapes, the fit model and the width helpers
against numpy and scipy: Gauss-Legendre tables (leggauss), areas and the
axial-divergence convolution (integrate.quad), derivatives (central
differences), the model (an independent numpy model), Brent's root
(optimize.brentq), the TCH width and the Voigt breadth (special.voigt_profile).
Argument: the fit_cw_dump program."""
import sys
import warnings

import numpy as np
from numpy.polynomial.legendre import leggauss
from scipy import integrate, optimize, special

from fit_dump_client import Dump, fmt  # noqa: E402  beside this script

GL_COUNTS = [6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000]
GL_OFFSETS = [0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383]


warnings.simplefilter("ignore", integrate.IntegrationWarning)
dump = Dump(sys.argv[1])
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (name, detail))


# ---------------------------------------------------------------- tables
nodes, weights = dump.ask("tables", 2)
check("table size", nodes.size == 1884 and weights.size == 1884, str(nodes.size))
check("element 0", nodes[0] == 0 and weights[0] == 0)
check("counts", sum(n // 2 for n in GL_COUNTS) == 1883)
for n, o in zip(GL_COUNTS, GL_OFFSETS):
    x, w = leggauss(n)
    keep = x > 0
    xs, ws = x[keep], w[keep]
    order = np.argsort(xs)
    xs, ws = xs[order].astype(np.float32), ws[order].astype(np.float32)
    got_x = nodes[o + 1:o + 1 + n // 2].astype(np.float32)
    got_w = weights[o + 1:o + 1 + n // 2].astype(np.float32)
    ulp_x = np.abs(got_x - xs) / np.spacing(xs)
    ulp_w = np.abs(got_w - ws) / np.spacing(ws)
    check("nodes N=%d" % n, ulp_x.max() <= 1, "max %g ulp" % ulp_x.max())
    check("weights N=%d" % n, ulp_w.max() <= 1, "max %g ulp" % ulp_w.max())

# ---------------------------------------------------------------- shapes
LN2 = np.log(2.0)


def gauss(d, g):
    return 2 * np.sqrt(LN2 / np.pi) / g * np.exp(-4 * LN2 * d * d / (g * g))


def lorentz(d, g):
    return 2 / (np.pi * g) / (1 + 4 * d * d / (g * g))


for kind in ("g", "l", "pv"):
    for fwhm in (0.05, 0.3, 2.0):
        eta = 0.35
        x0 = 40.0

        def f(x):
            return dump.ask("shape %s %.9g %.9g %.9g %.9g" % (kind, x, x0, eta, fwhm))[0]

        lo, hi = (x0 - 6 * fwhm, x0 + 6 * fwhm) if kind == "g" else (-np.inf, np.inf)
        if kind == "g":
            area = integrate.quad(f, lo, hi, points=[x0], limit=200)[0]
            want = 1.0
        else:
            # Inside +-40 widths by quad, the tails of the Lorentzian part in
            # closed form.
            area = integrate.quad(f, x0 - 40 * fwhm, x0 + 40 * fwhm, points=[x0], limit=400)[0]
            lw = eta if kind == "pv" else 1.0
            area += lw * (1 - 2 / np.pi * np.arctan(80.0))
            want = 1.0
        check("area %s fwhm %g" % (kind, fwhm), abs(area - want) < 2e-5, "%.8f" % area)
        peak = f(x0)
        wpeak = {"g": gauss(0, fwhm), "l": lorentz(0, fwhm), "pv": eta * lorentz(0, fwhm) + (1 - eta) * gauss(0, fwhm)}[kind]
        check("peak %s fwhm %g" % (kind, fwhm), abs(peak / wpeak - 1) < 2e-6, "%g %g" % (peak, wpeak))

# Derivatives: a table of cases of d/fwhm, against the closed forms and
# central differences of the closed forms (double precision).
for kind in ("g", "l", "pv"):
    for r in (0.0, 0.3, -0.3, 2.0, -2.0, 5.9, 6.1):
        fwhm, x0, eta = 0.25, 30.0, 0.4
        x = x0 + r * fwhm
        got = dump.ask("shape %s %.9g %.9g %.9g %.9g" % (kind, x, x0, eta, fwhm))

        def ref(xx0, g, e):
            d = x - xx0
            gv = gauss(d, g) if abs(d) / g <= 6 else 0.0
            lv = lorentz(d, g)
            return {"g": gv, "l": lv, "pv": e * lv + (1 - e) * gv}[kind]

        h = 1e-6
        want = [ref(x0, fwhm, eta), (ref(x0 + h, fwhm, eta) - ref(x0 - h, fwhm, eta)) / (2 * h),
                (ref(x0, fwhm + h, eta) - ref(x0, fwhm - h, eta)) / (2 * h)]
        if kind == "pv":
            want.append(ref(x0, fwhm, eta + h) / 1 - ref(x0, fwhm, eta - h))
            want[-1] /= 2 * h
        want = np.array(want)
        scale = np.maximum(np.abs(want), 1e-3 * abs(ref(x0, fwhm, eta) if r == 0 else gauss(0, fwhm)))
        err = np.abs(got - want) / np.maximum(scale, 1e-12)
        if kind == "g" and abs(r) > 6:
            check("gauss cut r=%g" % r, np.all(got == 0), fmt(got))
        else:
            check("derivs %s r=%g" % (kind, r), err.max() < 1e-4, "got %s want %s" % (fmt(got), fmt(want)))

# ---------------------------------------------------------------- FCJ
D2R = np.pi / 180


def fcj_reference(eta, fwhm, s_l, d_l, x, x0):
    """The pseudo-Voigt convoluted with the Finger-Cox-Jephcoat weight
    function (L = 1, H = S_L, S = D_L), by quad after delta = x0 - u^2."""
    c0 = np.cos(x0 * D2R)
    a = s_l + d_l
    b = abs(s_l - d_l)
    t = c0 * np.sqrt(1 + a * a)
    phi_m = np.degrees(np.arccos(t)) if abs(t) <= 1 else (0.0 if t > 0 else 180.0)
    ti = c0 * np.sqrt(1 + b * b)
    phi_i = np.degrees(np.arccos(ti)) if abs(ti) <= 1 else x0

    def weight(delta):
        cd = np.cos(delta * D2R)
        if cd * cd <= c0 * c0:
            return 0.0
        h = np.sqrt(cd * cd / (c0 * c0) - 1)  # height on the detector, units of L
        if h > a:
            return 0.0
        # The system's rule: with S_L or D_L at 1e-7 or below the inflection
        # angle is the peak itself, so the whole range takes the first form.
        first = h > b or min(s_l, d_l) <= 1e-7
        inner = a - h if first else 2 * min(s_l, d_l)
        return inner / (h * abs(cd))

    def pv(delta):
        d = x - delta
        return eta * lorentz(d, fwhm) + (1 - eta) * (gauss(d, fwhm) if abs(d) / fwhm <= 6 else 0.0)

    # Beyond 90 degrees the lowest angle lies above the peak.
    sg = 1.0 if phi_m <= x0 else -1.0
    umax = np.sqrt(abs(x0 - phi_m))
    ui = np.sqrt(abs(x0 - phi_i))
    pts = sorted({ui} | {np.sqrt(abs(x0 - (x - k * fwhm))) for k in (-1, 0, 1)})
    pts = [p for p in pts if 0 < p < umax]

    def num(u):
        dl = x0 - sg * u * u
        return weight(dl) * pv(dl) * 2 * u

    def den(u):
        return weight(x0 - sg * u * u) * 2 * u

    if umax < 1e-6 or bot_zero(den, umax):
        return pv(x0)  # no divergence to speak of (2theta near 90)
    top = integrate.quad(num, 0, umax, points=pts or None, limit=500, epsabs=0, epsrel=1e-9)[0]
    bot = integrate.quad(den, 0, umax, points=[ui] if 0 < ui < umax else None, limit=500, epsabs=0, epsrel=1e-9)[0]
    return top / bot


def bot_zero(den, umax):
    return max(den(u) for u in np.linspace(0, umax, 50)[1:]) == 0


def prof(eta, fwhm, s_l, d_l, x, x0, rule=-1):
    return dump.ask("prof %.9g %.9g %.9g %.9g %.9g %.9g %d" % (eta, fwhm, s_l, d_l, x, x0, rule))


FCJ_CASES = [  # eta, fwhm, s_l, d_l, x0
    (0.3, 0.10, 0.03, 0.01, 20.0),   # S_L > D_L
    (0.5, 0.10, 0.01, 0.03, 20.0),   # S_L < D_L
    (0.2, 0.08, 0.02, 0.02, 10.0),   # S_L = D_L
    (0.4, 0.10, 5e-8, 0.03, 20.0),   # S_L <= 1e-7: no outer region
    (0.3, 0.05, 0.02, 0.01, 5.0),    # a narrow low-angle peak
    (0.3, 0.20, 0.02, 0.01, 90.0),   # c0 ~ 0
    (0.3, 0.10, 0.02, 0.01, 150.0),  # back reflection
]
for eta, fwhm, s_l, d_l, x0 in FCJ_CASES:
    xs = x0 + fwhm * np.linspace(-4, 2, 13)
    got = np.array([prof(eta, fwhm, s_l, d_l, x, x0)[0] for x in xs])
    forced = np.array([prof(eta, fwhm, s_l, d_l, x, x0, 13)[0] for x in xs])
    ref = np.array([fcj_reference(eta, fwhm, s_l, d_l, x, x0) for x in xs])
    peak = ref.max()
    err = np.abs(got - ref).max() / peak
    errf = np.abs(forced - ref).max() / peak
    case = FCJ_CASES.index((eta, fwhm, s_l, d_l, x0))
    check("fcj %s" % case, err < 0.015, "rel %.4g" % err)
    check("fcj forced 1000 %s" % case, errf < 2e-3, "rel %.4g" % errf)

# Extent rule: 0.0055 degrees -> N = 6 (index 0); 0.75 -> N = 800 (index 12);
# 0.801 and beyond -> 1000; 0.0071 -> 10.
for extent, want in ((0.0055, 0), (0.75, 12), (0.801, 13), (5.0, 13), (0.0071, 1), (0.15, 7)):
    got = dump.ask("extent 30 %.9g" % (30 - extent))[0]
    check("extent %g" % extent, int(got) == want, "%d" % got)

# FCJ derivatives against central differences of prof_val itself.
for eta, fwhm, s_l, d_l, x0 in FCJ_CASES[:5]:
    xs = x0 + fwhm * np.linspace(-3, 1.5, 10)
    base = np.array([prof(eta, fwhm, s_l, d_l, x, x0) for x in xs])
    for col, name, step in ((2, "fwhm", 1e-3 * fwhm), (3, "eta", 1e-3), (4, "s_l", 1e-3 * max(s_l, 1e-3)),
                            (5, "d_l", 1e-3 * max(d_l, 1e-3)), (1, "x0", 1e-3 * fwhm)):
        def at(delta):
            e, f, s, d, p = eta, fwhm, s_l, d_l, x0
            if name == "fwhm": f += delta
            if name == "eta": e += delta
            if name == "s_l": s += delta
            if name == "d_l": d += delta
            if name == "x0": p += delta
            # Use the same rule as the base call so that a jump of N does
            # not enter the difference.
            return np.array([prof(e, f, s, d, x, p, -1)[0] for x in xs])

        if name in ("s_l", "d_l", "x0"):
            k = None
        fd = (at(step) - at(-step)) / (2 * step)
        an = base[:, col]
        rel = np.linalg.norm(an - fd) / max(np.linalg.norm(fd), 1e-30)
        tol = {"fwhm": 2e-3, "eta": 2e-3, "s_l": 2e-2, "d_l": 2e-2, "x0": 2e-2}[name]
        if name in ("s_l", "d_l") and min(s_l, d_l) <= 1e-7:
            continue  # one-sided: the rule's region jump at S_L = 0
        check("fcj d/%s case %d" % (name, FCJ_CASES.index((eta, fwhm, s_l, d_l, x0))), rel < tol, "rel %.3g" % rel)

# Symmetric cases: asymmetry off or s_l + d_l < 1e-5 equals psvoigtian exactly.
for s_l, d_l in ((0.0, 0.0), (4e-6, 4e-6)):
    for x in (29.9, 30.0, 30.13):
        a = prof(0.3, 0.1, s_l, d_l, x, 30.0)
        b = dump.ask("shape pv %.9g 30 0.3 0.1" % x)
        check("symmetric %g" % x, np.array_equal(a[:4], b[[0, 1, 2, 3]]) and a[4] == 0 and a[5] == 0,
              "%s / %s" % (fmt(a), fmt(b)))

# ---------------------------------------------------------------- model
TO_RAD = 0.0174532924


def model_np(p, mode, l1, l2, bkg_pos, x, width_from=None):
    """Independent model: symmetric pseudo-Voigt peaks, Kalpha2 by Bragg's
    law, modified Caglioti widths, eta linear in 2theta, linear background."""
    p = np.asarray(p, float)
    nb = len(bkg_pos)
    npk = (len(p) - 9 - nb) // 4
    r, u, v, w, z, eta0, xx = p[0], p[3], p[4], p[5], p[6], p[7], p[8]
    h = p[9:9 + nb]
    y = np.interp(x, bkg_pos, h)
    s = 1 / (1 + r)
    # width_from: the parameters whose positions give the widths and eta
    # (the derivative by a position leaves them alone).
    wp = p if width_from is None else np.asarray(width_from, float)
    for i in range(npk):
        pos, inten, sg, se = p[9 + nb + 4 * i: 13 + nb + 4 * i]
        wpos = wp[9 + nb + 4 * i]
        comps = [(pos, s * inten, wpos)]
        if mode in (1, 3):
            th2 = np.arcsin(l2 / l1 * np.sin(np.radians(pos / 2)))
            wth2 = np.arcsin(l2 / l1 * np.sin(np.radians(wpos / 2)))
            comps.append((np.degrees(2 * th2), r * s * inten, np.degrees(2 * wth2)))
        for c, ic, cw in comps:
            th = np.radians(cw / 2)
            t = np.tan(th)
            g = np.sqrt(u * t * t + v * t + w) + z / np.cos(th) + sg
            e = eta0 + xx * cw + se
            if c == pos:
                e = max(e, 1e-6)
            d = x - c
            gv = np.where(np.abs(d) / g <= 6, gauss(d, g), 0.0)
            val = e * lorentz(d, g) + (1 - e) * gv
            y = y + ic * np.where(np.abs(2 * d / g) < 80, val, 0.0)
    return y


def job_words(mode, l1, l2, asym, bkg_pos, p, codes):
    return "%d %.9g %.9g %d %d %s %d %s %s" % (mode, l1, l2, asym, len(bkg_pos), fmt(bkg_pos), len(p), fmt(p),
                                              " ".join(str(c) for c in codes))


def model_ours(mode, l1, l2, asym, bkg_pos, p, codes, x):
    rows = dump.ask("model %s %d %s" % (job_words(mode, l1, l2, asym, bkg_pos, p, codes), len(x), fmt(x)), len(x))
    return np.atleast_2d(np.array(rows))


rng = np.random.default_rng(11)
MODEL_CASES = [  # mode, n_bkg, peaks, all codes on
    (1, 2, 1, True), (2, 2, 3, False), (1, 5, 3, True), (2, 5, 12, False), (1, 3, 12, True),
]
for mode, nb, npk, all_on in MODEL_CASES:
    lo, hi = 20.0, 60.0
    bkg_pos = np.linspace(lo, hi, nb)
    glob = [0.5, 0.0, 0.0, 0.02, -0.01, 0.01, 0.003, 0.3, 0.004]
    p = list(glob) + list(rng.uniform(50, 200, nb))
    for i in range(npk):
        p += [rng.uniform(lo + 2, hi - 2), rng.uniform(500, 5000), rng.uniform(-0.01, 0.02), rng.uniform(-0.1, 0.1)]
    p = np.array(p, np.float32).astype(float)
    if mode == 2:
        p[0] = 0.0
    codes = np.ones(len(p), int) if all_on else rng.integers(0, 2, len(p))
    codes[1] = codes[2] = 0  # the symmetric model
    x = np.sort(np.concatenate([rng.uniform(lo, hi, 60), bkg_pos[1:-1]])).astype(np.float32).astype(float)
    ours = model_ours(mode, 1.54056, 1.54439, 0, bkg_pos, p, codes, x)
    want = model_np(p, mode, 1.54056, 1.54439, bkg_pos, x)
    # Relative to the largest value: single-precision positions of Kalpha2
    # move a steep flank by 1e-5 of its own height.
    rel = np.abs(ours[:, 0] - want) / np.abs(want).max()
    check("model mode %d nb %d peaks %d" % (mode, nb, npk), rel.max() < 2e-5, "max rel %.3g" % rel.max())
    # Packed derivatives against central differences of the numpy model.
    refined = np.flatnonzero(codes)
    for col, k in enumerate(refined):
        step = max(abs(p[k]) * 1e-7, 1e-8)  # small: no point crosses a cut-off
        if k == 0 and mode == 2:
            fd = np.zeros_like(x)
        else:
            pp, pm = p.copy(), p.copy()
            pp[k] += step
            pm[k] -= step
            fd = (model_np(pp, mode, 1.54056, 1.54439, bkg_pos, x, p) - model_np(pm, mode, 1.54056, 1.54439, bkg_pos, x, p)) / (2 * step)
        an = ours[:, 1 + col]
        if k == 6 and p[6] <= 1e-6:
            fd = np.zeros_like(x)
        den = max(np.linalg.norm(fd), 1e-3 * np.linalg.norm(want))
        rel = np.linalg.norm(an - fd) / den
        check("model d/p%d mode %d peaks %d" % (k + 1, mode, npk), rel < 2e-3, "rel %.3g" % rel)

# The Kalpha2 position: 30 degrees -> 30.0763.
th2 = np.degrees(2 * np.arcsin(1.54439 / 1.54056 * np.sin(np.radians(15))))
one = [0.5, 0, 0, 0, 0, 0.0001, 0, 0.5, 0, 10, 10, 30.0, 1000, 0, 0]
y2 = model_ours(1, 1.54056, 1.54439, 0, [20, 40], one, [0] * 15, [th2])[0, 0]
y2n = model_np(one, 1, 1.54056, 1.54439, np.array([20.0, 40.0]), np.array([th2]))[0]
check("ka2 position", abs(th2 - 30.0763) < 1e-3 and abs(y2 / y2n - 1) < 1e-5, "%g %g" % (y2, y2n))

# Asymmetric model: the S_L and D_L derivatives chain through the peaks.
p = np.array([0.5, 0.02, 0.01, 0.01, -0.005, 0.008, 0.0, 0.3, 0.002, 100, 120, 14.0, 3000, 0.01, 0.0,
              16.0, 1500, 0.0, 0.05], float)
codes = [1] * len(p)
codes[6] = 0
x = np.linspace(13.0, 16.5, 50)
ours = model_ours(1, 1.54056, 1.54439, 1, [12.0, 17.0], p, codes, x)
refined = [k for k in range(len(p)) if codes[k]]
for k in (1, 2, 11, 13):
    step = 1e-3 * max(abs(p[k]), 1e-2)
    pp, pm = p.copy(), p.copy()
    pp[k] += step
    pm[k] -= step
    fd = (model_ours(1, 1.54056, 1.54439, 1, [12.0, 17.0], pp, codes, x)[:, 0]
          - model_ours(1, 1.54056, 1.54439, 1, [12.0, 17.0], pm, codes, x)[:, 0]) / (2 * step)
    an = ours[:, 1 + refined.index(k)]
    rel = np.linalg.norm(an - fd) / np.linalg.norm(fd)
    check("asym model d/p%d" % (k + 1), rel < 3e-2, "rel %.3g" % rel)

# ---------------------------------------------------------------- widths
def tch_eta(q):
    return 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3


def tch_h(g, l):
    return (g ** 5 + 2.69269 * g ** 4 * l + 2.42843 * g ** 3 * l ** 2 + 4.47163 * g ** 2 * l ** 3
            + 0.07842 * g * l ** 4 + l ** 5) ** 0.2


# eta = 1: in single precision the cubic at q = 1 is not exactly 1, so the
# bracket may fail; the flag tells which, the value is near 1 either way.
f32 = np.float32
at_one = f32(1) - (f32(1.36603) * f32(1) - f32(0.47719) * f32(1) + f32(0.11116) * f32(1))
got, ok = dump.ask("brent_eta 1")
check("brent eta 1", ok == (0 if at_one > 0 else 1) and abs(got - 1) < 1e-3, "%g %g (%g)" % (got, ok, at_one))
for eta in (0.0, 0.05, 0.3, 0.5, 0.77, 0.99):
    got, ok = dump.ask("brent_eta %.9g" % eta)
    want = optimize.brentq(lambda q: eta - tch_eta(q), 0, 1) if 0 < eta < 1 else (0.0 if eta == 0 else
                                                                                   optimize.brentq(lambda q: eta - tch_eta(q), 0, 1.0001))
    check("brent eta %g" % eta, ok == 1 and abs(got - want) < 2e-6, "%g %g" % (got, want))
for h, hl in ((0.1, 0.03), (0.2, 0.0), (0.15, 0.1), (1.0, 0.5)):
    got, ok = dump.ask("brent_gau %.9g %.9g" % (h, hl))
    want = optimize.brentq(lambda g: h - tch_h(g, hl), 0, h) if hl > 0 else h
    check("brent gau %g %g" % (h, hl), ok == 1 and abs(got - want) < 2e-6 * max(h, 1), "%g %g" % (got, want))
    check("tch round trip %g" % h, abs(tch_h(got, hl) - h) < 1e-5 * h, "%g" % tch_h(got, hl))
got, ok = dump.ask("brent_eta 1.5")  # no bracket: flag cleared, a value all the same
check("brent no bracket", ok == 0 and np.isfinite(got), "%g %g" % (got, ok))

# TCH total width against the FWHM of the exact Voigt profile (0.5 %).
for hg, hl in ((0.1, 0.01), (0.1, 0.1), (0.05, 0.2), (0.2, 0.05), (0.01, 0.3)):
    sigma, gamma = hg / (2 * np.sqrt(2 * LN2)), hl / 2
    top = special.voigt_profile(0, sigma, gamma)
    half = optimize.brentq(lambda d: special.voigt_profile(d, sigma, gamma) - top / 2, 0, 5 * (hg + hl))
    check("tch vs voigt %g %g" % (hg, hl), abs(tch_h(hg, hl) / (2 * half) - 1) < 5e-3, "%g %g" % (tch_h(hg, hl), 2 * half))

# De Keijser's integral breadth within 1 % of the exact Voigt breadth.
for bg in (0.1, 1.0):
    for ratio in (0.01, 0.1, 0.5, 1, 3, 10, 30):
        bl = ratio * bg
        got = dump.ask("beta %.9g %.9g" % (bg, bl))[0]
        exact = 1 / special.voigt_profile(0, bg / np.sqrt(2 * np.pi), bl / np.pi)
        sq = np.sqrt(np.pi)
        k = bl / (sq * bg)
        written = bg / (0.5 * (np.sqrt(np.pi * k * k + 4) - sq * k) - 0.234 * k * np.exp(-2.176 * k))
        check("beta %g %g written" % (bg, bl), abs(got / written - 1) < 1e-4, "%g %g" % (got, written))
        check("beta %g %g voigt" % (bg, bl), abs(got / exact - 1) < 1e-2, "%g %g" % (got, exact))
got = dump.ask("beta 0 0.3")[0]
check("beta pure lorentzian", abs(got - 0.3) < 1e-7, "%g" % got)

# Instrumental widths by resolution type.
U, V, W, X, Y, Z = 0.004, -0.003, 0.002, 0.01, 0.02, 0.005
for tth in (10.0, 45.0, 120.0):
    t = np.tan(np.radians(tth / 2))
    c = np.cos(np.radians(tth / 2))
    hg, hl, _ = dump.ask("hghl 1 %g %g %g %g %g %g 0 %g" % (U, V, W, X, Y, Z, tth))
    check("ireso 1 %g" % tth, abs(hg - np.sqrt(U * t * t + V * t + W)) < 1e-6 and abs(hl - (X * t + Y / c + Z)) < 1e-6,
          "%g %g" % (hg, hl))
    hg, hl, _ = dump.ask("hghl -2 %g %g %g %g %g %g 0 %g" % (U, V, W, X, Y, Z, tth))
    check("ireso -2 %g" % tth, abs(hg - np.sqrt(U * t * t + V * t + W + Z / c)) < 1e-6 and hl == 0, "%g %g" % (hg, hl))
    for eta in (0.0, 0.4, 0.9):
        hg, hl, ok = dump.ask("hghl -1 %g %g %g %g %g %g %g %g" % (U, V, W, X, Y, Z, eta, tth))
        h = np.sqrt(U * t * t + V * t + W)
        q = optimize.brentq(lambda qq: eta - tch_eta(qq), 0, 1) if eta > 0 else 0.0
        g = optimize.brentq(lambda gg: h - tch_h(gg, q * h), 0, h) if eta > 0 else h
        check("ireso -1 %g eta %g" % (tth, eta), ok == 1 and abs(hl - q * h) < 2e-6 and abs(hg - g) < 2e-6,
              "%g %g / %g %g" % (hg, hl, g, q * h))
hg, hl, _ = dump.ask("hghl 1 0 0 -0.01 0 0 0 0 30")
check("negative square", abs(hg + 0.1) < 1e-7, "%g" % hg)

dump.p.stdin.close()
dump.p.wait()
if failures:
    print("\n".join(failures))
    raise SystemExit("%d failures" % len(failures))
print("fit_cw oracle: all checks passed")
