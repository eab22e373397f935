"""The time-of-flight peak shapes and fit model against scipy: erfc
(special.erfc), the scaled exponential integral (exp(z) special.exp1(z)),
the Jorgensen and Jorgensen-Von Dreele functions against integrate.quad
convolutions of the back-to-back exponential with a Gaussian or a
Lorentzian, their derivatives and the model's packed derivatives against
central differences of an independent numpy model (special.erfcx, complex
exp1). Argument: the fit_tof_dump program."""
import sys
import warnings

import numpy as np
from scipy import integrate, special

from fit_dump_client import Dump, fmt  # noqa: E402  beside this script


warnings.simplefilter("ignore", integrate.IntegrationWarning)
dump = Dump(sys.argv[1])
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (name, detail))


LN2 = np.log(2.0)

# ---------------------------------------------------------------- erfc
worst = 0.0
for x in np.concatenate([np.linspace(-6, 6, 241), np.linspace(6, 26, 81)]):
    e, de = dump.ask("erfc %.17g" % x)
    ref = special.erfc(x)
    worst = max(worst, abs(e - ref) / ref)
    check("derfccp %g" % x, abs(de + 2 / np.sqrt(np.pi) * np.exp(-x * x)) <= 1e-12 * abs(de) + 1e-300, fmt(de))
    if x > 0:
        em, _ = dump.ask("erfc %.17g" % -x)
        check("erfc(-x) = 2 - erfc(x) at %g" % x, abs(em - (2 - e)) <= 4e-16, fmt([em, e]))
check("derfcc within 1.2e-7", worst <= 1.2e-7, "%.3g" % worst)

# ---------------------------------------------------------------- e^z E1(z)
def e1_ref(z):
    return np.exp(z) * special.exp1(z)


cases = [12, -15, -25, 5, -5, 0.3, 30, -19.5, -21]
cases += [complex(a, b) for a in (-30, -18, -8, -2, 0.5, 3, 9, 11, 25) for b in (0.01, 0.7, 4, 12, 30)]
cases += [complex(1e-4, 0.02), complex(-0.3, 1e-3), complex(0, 10.5)]
for z in cases:
    z = complex(z)
    re, im = dump.ask("e1 %.17g %.17g" % (z.real, z.imag))
    got, ref = complex(re, im), e1_ref(z)
    # The series loses digits to cancellation near |z| = 10 and the
    # continued fraction converges slowly just past 20 on the negative axis:
    # both stay far inside what the single-precision shapes need.
    check("expi_e1 %s" % z, abs(got - ref) <= 5e-8 * abs(ref), "%r against %r" % (got, ref))
for z, imag in ((-15, -np.pi * np.exp(-15)), (-25, -np.pi * np.exp(-25))):
    re, im = dump.ask("e1 %g 0" % z)
    check("expi_e1 %g on the negative axis" % z, abs(im - imag) <= 1e-12 * abs(imag), fmt([re, im]))
re, im = dump.ask("e1 0 0")
check("expi_e1 0", re == 1e300 and im == 0, fmt([re, im]))


# ---------------------------------------------------------------- shapes by quadrature
def b2b(t, a, b):
    n = a * b / (a + b)
    return np.where(t < 0, n * np.exp(a * np.minimum(t, 0)), n * np.exp(-b * np.maximum(t, 0)))


def conv_quad(delta, a, b, kernel, reach):
    # Omega(delta) = int E(tau) K(delta - tau) dtau, split at 0 and delta.
    f = lambda t: b2b(t, a, b) * kernel(delta - t)
    lo, hi = -60.0 / a - reach, 60.0 / b + reach
    pts = sorted({0.0, float(delta)} | {float(delta) + s * reach / 6 for s in (-3, -1, 1, 3)})
    pts = [p for p in pts if lo < p < hi]
    v, _ = integrate.quad(f, lo, hi, points=pts, limit=800, epsabs=1e-15, epsrel=1e-12)
    return v


def gauss(s2):
    return lambda x: np.exp(-x * x / (2 * s2)) / np.sqrt(2 * np.pi * s2)


def lorentz(h):
    return lambda x: (h / 2) / np.pi / (x * x + h * h / 4)


# alpha, beta, sigma^2: ordinary peaks, a high-u case (stepwise exponential),
# and the underflow case alpha = 2, beta = 0.05, sigma = 30.
shape_cases = [(0.3, 0.03, 100.0), (0.5, 0.5, 25.0), (1.0, 0.02, 400.0), (2.0, 0.05, 900.0), (0.08, 0.04, 9.0)]
for a, b, s2 in shape_cases:
    s = np.sqrt(s2)
    for delta in (-6 * s, -2 * s, -0.5 * s, 0.0, 0.7 * s, 3 * s, 8 * s):
        om = dump.ask("jorg %.9g %.9g %.9g %.9g" % (delta, a, b, s2))[0]
        ref = conv_quad(delta, a, b, gauss(s2), 10 * s)
        check("jorgensen a=%g b=%g s2=%g d=%g" % (a, b, s2, delta), abs(om - ref) <= 5e-8 + 2e-7 * ref,
              fmt([om, ref]))
# The underflow case at the top: the rising side must not vanish.
om = dump.ask("jorg 0 2 0.05 900")[0]
ref = conv_quad(0.0, 2.0, 0.05, gauss(900.0), 300)
check("jorgensen alpha sigma > 37 keeps its rising side", abs(om - ref) <= 1e-6 * ref, fmt([om, ref]))

for a, b, h, eta in ((0.3, 0.03, 20.0, 0.4), (0.5, 0.5, 10.0, 1.0), (1.0, 0.02, 40.0, 0.7), (0.1, 0.06, 6.0, 0.2)):
    s2 = h * h / (8 * LN2)
    for delta in (-5 * h, -h, -0.2 * h, 0.0, 0.6 * h, 2 * h, 6 * h):
        om = dump.ask("jvd 1 %.9g %.9g %.9g %.9g %.9g" % (delta, a, b, h, eta))[0]
        g = conv_quad(delta, a, b, gauss(s2), 10 * h)
        l = conv_quad(delta, a, b, lorentz(h), 10 * h)
        ref = (1 - eta) * g + eta * l
        check("jvd a=%g b=%g h=%g eta=%g d=%g" % (a, b, h, eta, delta), abs(om - ref) <= 5e-8 + 2e-7 * ref,
              fmt([om, ref]))
    om = dump.ask("jvd 0 %.9g %.9g %.9g %.9g 0.5" % (0.3 * h, a, b, h))
    jo = dump.ask("jorg %.9g %.9g %.9g %.9g" % (0.3 * h, a, b, np.float32(h) ** 2 / (8 * LN2)))
    check("jvd without lorentz_on is the Jorgensen value", abs(om[0] - jo[0]) <= 1e-7 * jo[0] and om[6] == 0,
          fmt([om[0], jo[0], om[6]]))

# Unit area of the dump's own function (trapezoid on a fine grid).
for a, b, h, eta in ((0.3, 0.03, 20.0, 0.0), (0.5, 0.5, 10.0, 0.6)):
    grid = np.linspace(-400, 2000, 24001) if eta == 0 else np.linspace(-20000, 20000, 40001)
    vals = np.array([dump.ask("jvd %d %.9g %g %g %g %g" % (eta > 0, t, a, b, h, eta))[0] for t in grid])
    area = np.trapz(vals, grid)
    # A Lorentzian's tails beyond +-20000 hold 2 (h/2)/(pi 20000) of its area.
    tail = eta * (h / np.pi / 20000) if eta else 0
    check("unit area a=%g eta=%g" % (a, eta), abs(area + tail - 1) <= 2e-5, "%.9g" % area)


# ---------------------------------------------------------------- numpy shapes and derivatives
def np_gauss(delta, a, b, s2):
    u = 0.5 * a * (a * s2 + 2 * delta)
    v = 0.5 * b * (b * s2 - 2 * delta)
    s = np.sqrt(2 * s2)
    y, z = (a * s2 + delta) / s, (b * s2 - delta) / s
    t1 = np.where(y > 0, special.erfcx(np.abs(y)) * np.exp(u - y * y), special.erfc(y) * np.exp(np.minimum(u, 700)))
    t2 = np.where(z > 0, special.erfcx(np.abs(z)) * np.exp(v - z * z), special.erfc(z) * np.exp(np.minimum(v, 700)))
    return a * b / (2 * (a + b)) * (t1 + t2)


def np_lorentz(delta, a, b, h):
    p = complex(a * delta, a * h / 2)
    q = complex(-b * delta, b * h / 2)
    return -a * b / (np.pi * (a + b)) * (e1_ref(p) + e1_ref(q)).imag


def np_jvd(delta, a, b, h, eta, lor=True):
    g = np_gauss(delta, a, b, h * h / (8 * LN2))
    return (1 - eta) * g + eta * np_lorentz(delta, a, b, h) if lor else g


# The numpy model is itself checked against the quadrature once.
for a, b, h, eta, delta in ((0.3, 0.03, 20.0, 0.4, 7.0), (2.0, 0.05, 70.6, 0.3, -20.0)):
    s2 = h * h / (8 * LN2)
    ref = (1 - eta) * conv_quad(delta, a, b, gauss(s2), 10 * h) + eta * conv_quad(delta, a, b, lorentz(h), 10 * h)
    check("numpy model against quad", abs(np_jvd(delta, a, b, h, eta) - ref) <= 1e-10, fmt([np_jvd(delta, a, b, h,
                                                                                                 eta), ref]))


def central(f, x, rel=1e-5):
    e = rel * max(abs(x), 1e-3)
    return (f(x + e) - f(x - e)) / (2 * e)


for lor in (0, 1):
    for a, b, h, eta in ((0.3, 0.03, 20.0, 0.4), (0.5, 0.5, 10.0, 0.9), (1.0, 0.02, 40.0, 0.1)):
        for delta in (-2.5 * h, -0.4 * h, 0.0, 0.5 * h, 3 * h):
            got = dump.ask("jvd %d %.9g %.9g %.9g %.9g %.9g" % (lor, delta, a, b, h, eta))
            f = lambda **k: np_jvd(k.get("d", delta), k.get("a", a), k.get("b", b), k.get("h", h), k.get("e", eta),
                                   lor == 1)
            ref = [central(lambda v: f(a=v), a), central(lambda v: f(b=v), b), central(lambda v: f(d=v), delta),
                   0.0, central(lambda v: f(h=v), h), central(lambda v: f(e=v), eta) if lor else 0.0]
            ref[3] = ref[4] / (h / (4 * LN2))
            scale = np.abs(ref).max() if lor else np.abs(ref[:5]).max()
            for k in range(6):
                scale_k = max(abs(ref[k]), 1e-3 * np.abs(ref[:5]).max() * (h if k in (3, 4) else 1) / h)
                check("jvd derivative %d lorentz=%d a=%g h=%g d=%g" % (k + 1, lor, a, h, delta),
                      abs(got[k + 1] - ref[k]) <= 2e-4 * max(abs(ref[k]), 1e-3 * scale),
                      fmt([got[k + 1], ref[k]]))
        # Jorgensen's own derivatives (sigma^2 as the variable).
        s2 = h * h / (8 * LN2)
        got = dump.ask("jorg %.9g %.9g %.9g %.9g" % (0.3 * h, a, b, s2))
        g = lambda dd=0.3 * h, aa=a, bb=b, ss=s2: np_gauss(dd, aa, bb, ss)
        ref = [central(lambda v: g(aa=v), a), central(lambda v: g(bb=v), b), central(lambda v: g(dd=v), 0.3 * h),
               central(lambda v: g(ss=v), s2)]
        ref.append(ref[3] * 2 * h / (8 * LN2))
        scale = np.abs(ref).max()
        for k in range(5):
            check("jorgensen derivative %d a=%g h=%g" % (k + 1, a, h),
                  abs(got[k + 1] - ref[k]) <= 2e-4 * max(abs(ref[k]), 1e-3 * scale), fmt([got[k + 1], ref[k]]))

# ---------------------------------------------------------------- the model
TWO_LN2 = 2 * LN2


def np_model(x, dtt1, bkg_pos, p):
    nb = len(bkg_pos)
    y = np.interp(x, bkg_pos, p[6:6 + nb])
    npk = (len(p) - 6 - nb) // 6
    for i in range(npk):
        k = 6 + nb + 6 * i
        t, inten, ss, sa, sb, se = p[k:k + 6]
        d = t / dtt1
        s2 = p[2] * d ** 4 + p[3] * d ** 2 + p[4] + ss
        h = np.sqrt(8 * LN2 * abs(s2))
        a, b, eta = p[0] + sa, p[1] + sb, p[5] + se
        for m, xm in enumerate(x):
            w = TWO_LN2 / a if xm <= t else TWO_LN2 / b
            if abs(xm - t) <= 15 * (w + h):
                y[m] += inten * np_jvd(xm - t, a, b, h, eta)
    return y


def job_line(dtt1, bkg_pos, p, codes):
    return "%.9g %d %s %d %s %s" % (dtt1, len(bkg_pos), fmt(bkg_pos), len(p), fmt(p), " ".join(str(c) for c in codes))


dtt1 = 5000.0
bkg_pos = [9000.0, 11000.0, 14000.0]
peaks = [[10000.0, 3000.0, 4.0, 0.02, 0.001, 0.05], [12500.0, 2000.0, -3.0, -0.01, 0.002, -0.05]]
p = np.array([0.25, 0.03, 2.0, 60.0, 20.0, 0.3, 50.0, 45.0, 30.0] + sum(peaks, []))
codes = [1] * len(p)
x = np.linspace(9200, 13800, 47)
rows = dump.ask("model %s %d %s" % (job_line(dtt1, bkg_pos, p, codes), len(x), fmt(x)), len(x))
y = np.array([r[0] for r in rows])
der = np.array([r[1:] for r in rows])
ref = np_model(x, dtt1, bkg_pos, p)
check("model values", np.abs(y - ref).max() <= 2e-6 * np.abs(ref).max(), "%.3g" % np.abs(y - ref).max())
for k in range(len(p)):
    e = 1e-4 * max(abs(p[k]), 1e-2)
    pp, pm = p.copy(), p.copy()
    pp[k] += e
    pm[k] -= e
    cd = (np_model(x, dtt1, bkg_pos, pp) - np_model(x, dtt1, bkg_pos, pm)) / (2 * e)
    err = np.abs(der[:, k] - cd).max()
    check("model derivative %d" % (k + 1), err <= 2e-3 * max(np.abs(cd).max(), 1e-6), "%.3g of %.3g" % (err, np.abs(
        cd).max()))

# Packed: only the refined parameters, in vector order.
codes2 = [0, 1, 0, 1, 0, 0, 1, 0, 1] + [1, 1, 0, 0, 0, 0] + [1, 0, 1, 0, 0, 1]
rows2 = dump.ask("model %s %d %s" % (job_line(dtt1, bkg_pos, p, codes2), len(x), fmt(x)), len(x))
sel = [k for k, c in enumerate(codes2) if c]
check("packed derivatives", all(np.allclose(r2[1:], r[1:][sel], rtol=0, atol=0) for r, r2 in zip(rows, rows2)))

# Pure Jorgensen: eta zero with code 0 everywhere; the eta derivatives vanish.
p0 = p.copy()
p0[5] = 0
p0[9 + 5] = p0[15 + 5] = 0
c0 = [1] * len(p)
c0[5] = 2
c0[14] = c0[20] = 2
rows0 = dump.ask("model %s %d %s" % (job_line(dtt1, bkg_pos, p0, c0), len(x), fmt(x)), len(x))
check("eta code 2 keeps lorentz_on off", all(r[6] == 0 and r[15] == 0 and r[21] == 0 for r in rows0))
ref0 = np_model(x, dtt1, bkg_pos, p0)
check("pure Jorgensen model", np.abs(np.array([r[0] for r in rows0]) - ref0).max() <= 2e-6 * ref0.max())

# Sub-profiles after one pass: background plus each peak alone.
subs = dump.ask("sub %s %d %s" % (job_line(dtt1, bkg_pos, p, codes), len(x), fmt(x)), len(x))
for i in range(2):
    q = p.copy()
    q[9 + 6 * (1 - i) + 1] = 0  # the other peak's intensity
    ref = np_model(x, dtt1, bkg_pos, q)
    err = np.abs(np.array([s[i] for s in subs]) - ref).max()
    check("sub-profile %d" % (i + 1), err <= 2e-6 * ref.max(), "%.3g" % err)

if failures:
    print("\n".join(failures[:60]))
    print("%d failures" % len(failures))
    sys.exit(1)
print("time-of-flight shapes and model agree with scipy")
