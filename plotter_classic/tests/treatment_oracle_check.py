"""The plotter's spline, smoothing, FFT packing, Fourier filter, sort,
X-space conversions, time-of-flight calibration, wavelength change,
integration, linear background, microstructure line and the selected
points' columns against scipy, numpy and cctbx. Argument: the treatment_dump program."""
import subprocess
import sys

import numpy as np
from scipy import ndimage
from scipy.interpolate import CubicSpline
from cctbx import uctbx

dump = sys.argv[1]
rng = np.random.default_rng(7)
requests, checks = [], []


def fmt(v):
    return " ".join("%.9g" % float(e) for e in v)


def close(name, got, want, rtol, atol):
    got, want = np.asarray(got, float), np.asarray(want, float)
    if got.shape != want.shape or not np.allclose(got, want, rtol=rtol, atol=atol, equal_nan=True):
        bad = np.argmax(np.abs(got - want)) if got.shape == want.shape else -1
        raise SystemExit("%s: differs (first worst index %s): got %s want %s" % (name, bad, got[:8], want[:8]))


# --- spline with end-chord slopes, values (with extrapolation), first derivative
for n in (3, 7, 40):
    x = np.cumsum(rng.uniform(0.2, 1.5, n)).astype(np.float32)
    y = rng.normal(0, 3, n).astype(np.float32)
    e = np.concatenate([np.linspace(x[0] - 1, x[-1] + 1, 25), x[1:-1] + 0.01]).astype(np.float32)
    requests.append("spline %d %s %s %d %s" % (n, fmt(x), fmt(y), len(e), fmt(e)))
    xd, yd = x.astype(float), y.astype(float)
    cs = CubicSpline(xd, yd, bc_type=((1, (yd[1] - yd[0]) / (xd[1] - xd[0])), (1, (yd[-1] - yd[-2]) / (xd[-1] - xd[-2]))))
    h = np.append(np.diff(xd), xd[-1] - xd[-2])

    def check(out, cs=cs, e=e, xd=xd, h=h, n=n):
        scale = 1 + np.abs(cs(xd, 2)).max()
        close("spline y2 n=%d" % n, out[0], cs(xd, 2), 1e-4, 1e-4 * scale)
        close("splint n=%d" % n, out[1], cs(e.astype(float)), 1e-4, 1e-3)
        close("derivative n=%d" % n, out[2], (cs(xd + h / 2) - cs(xd - h / 2)) / h, 1e-3, 1e-3 * scale)
    checks.append((3, check))
# the three-point example
requests.append("spline 3 0 1 2 0 1 0 2 0 2")
checks.append((3, lambda out: close("three points", out[0], [2, -4, 2], 0, 1e-6)))

# --- smoothing: the interior is the correlation with 1 5 10 0 10 5 1 over 32
w = np.array([1, 5, 10, 0, 10, 5, 1], float)


def smooth_ref(y, passes):
    y = y.astype(float)
    for _ in range(passes):
        s = ndimage.correlate1d(y, w, mode="constant") / 32
        s[0] = (10 * y[1] + 5 * y[2] + y[3]) / 16
        s[1] = (10 * y[0] + 10 * y[2] + 5 * y[3] + y[4]) / 26
        s[2] = (5 * y[0] + 10 * y[1] + 10 * y[3] + 5 * y[4] + y[5]) / 31
        s[-3] = (y[-6] + 5 * y[-5] + 10 * y[-4] + 10 * y[-2] + 5 * y[-1]) / 31
        s[-2] = (y[-5] + 5 * y[-4] + 10 * y[-3] + 10 * y[-1]) / 26
        s[-1] = (y[-4] + 5 * y[-3] + 10 * y[-2]) / 16
        y = s
    return y


for n, passes in ((6, 1), (50, 1), (300, 10)):
    y = rng.uniform(0, 1000, n).astype(np.float32)
    requests.append("smooth %d %d %s" % (passes, n, fmt(y)))
    checks.append((1, lambda out, y=y, p=passes, n=n: close("smoothing n=%d passes=%d" % (n, p), out[0], smooth_ref(y, p), 1e-5, 1e-3)))
    if passes == 1 and n > 6:
        interior = ndimage.correlate1d(y.astype(float), w) / 32
        requests.append("smooth 1 %d %s" % (n, fmt(y)))
        checks.append((1, lambda out, i=interior: close("smoothing interior", out[0][3:-3], i[3:-3], 1e-5, 1e-3)))

# --- realft packing: d[0] = F0, d[1] = F(n/2), then Re F(j), and Im with the
# routine's exponent sign (+), the conjugate of numpy's
for n in (4, 16, 1024):
    d = rng.normal(0, 1, n).astype(np.float32)
    f = np.fft.rfft(d.astype(float))
    want = np.empty(n)
    want[0], want[1] = f[0].real, f[n // 2].real
    want[2::2], want[3::2] = f[1:n // 2].real, -f[1:n // 2].imag
    requests.append("rfft %d %s" % (n, fmt(d)))
    checks.append((1, lambda out, want=want, n=n: close("realft n=%d" % n, out[0], want, 1e-4, 1e-4 * np.sqrt(n))))


# --- the Fourier filter
def filter_ref(y, win):
    n = len(y)
    m = 2
    while m < 2 * n + 2 * win:
        m *= 2
    l = m // 2
    z = np.zeros(l)
    z[:n] = y
    f = np.fft.rfft(z)
    g = np.ones(l // 2 + 1)
    fac = 1.0
    for j in range(1, l // 2):
        if fac / l > 1e-8:
            fac = max(0.0, 1 - (win * j / m) ** 2)
            g[j] = fac
        else:
            g[j] = 0.0
    g[l // 2] = max(0.0, 1 - win * win / 4) if fac / l > 1e-8 else 0.0
    return np.fft.irfft(f * g, l)[:n]


for n, win in ((100, 5), (1000, 25), (1025, 1000), (7, 3)):
    t = np.arange(n)
    y = (1000 * np.exp(-0.5 * ((t - n / 2) / (n / 20 + 1)) ** 2) + rng.normal(0, 20, n)).astype(np.float32)
    requests.append("filter %d %d %s" % (n, win, fmt(y)))
    checks.append((1, lambda out, y=y, win=win, n=n: close("filter n=%d W=%d" % (n, win), out[0], filter_ref(y.astype(float), win), 1e-4, 2e-2)))

# --- sort of distinct keys
x = rng.permutation(2000).astype(np.float32) * 0.5
requests.append("sort %d %s" % (len(x), fmt(x)))
checks.append((1, lambda out, x=x: close("sort", out[0], np.sort(x), 0, 0)))

# --- X spaces from 2theta and back, against cctbx
names = {2: "Q", 3: "d", 4: "sin(theta)/lambda", 5: "1/d"}
for lam in (0.5, 0.7093, 1.5406, 2.5):
    tt = np.linspace(5, 170, 34).astype(np.float32)
    d = np.array([uctbx.two_theta_as_d(float(t), lam, deg=True) for t in tt])
    want = {2: 2 * np.pi / d, 3: d, 4: np.array([uctbx.d_star_sq_as_stol(1 / v ** 2) for v in d]), 5: 1 / d}
    back = np.array([uctbx.d_star_sq_as_two_theta(1 / v ** 2, lam, deg=True) for v in d])
    for target in (2, 3, 4, 5):
        requests.append("convert %d %.9g %d %s" % (target, lam, len(tt), fmt(tt)))
        checks.append((2, lambda out, t=target, lam=lam, want=want, back=back: (
            close("2theta -> %s at %g" % (names[t], lam), out[0], want[t], 2e-5, 0),
            close("%s -> 2theta at %g" % (names[t], lam), out[1], back, 2e-5, 1e-4))))

# --- every chain: data of each measured variable first brought to a space,
# then to another, against the direct formulas in float32, and back to the
# measured values: Q = 4 pi sin(theta)/lambda, d = lambda/2 sin(theta),
# sin(theta)/lambda, s = 1/d, TOF = p1 d, E d = p1
variables = {0: ("2theta", 1.5406, np.linspace(8, 150, 30)), 1: ("tof", 7450.0, np.linspace(3000, 20000, 30)),
             2: ("energy", 6.1992, np.linspace(4, 60, 30))}
for v, (vname, c, natural) in variables.items():
    x = natural.astype(np.float32)
    if v == 0:
        d = c / (2 * np.sin(np.radians(x.astype(np.float64) / 2)))
    elif v == 1:
        d = x.astype(np.float64) / c
    else:
        d = c / x.astype(np.float64)
    at = {1: x.astype(np.float64), 2: 2 * np.pi / d, 3: d, 4: 1 / (2 * d), 5: 1 / d}
    for f in range(1, 6):
        for t in range(1, 6):
            requests.append("chain %d %.9g %d %d %d %s" % (v, c, f, t, len(x), fmt(x)))
            checks.append((2, lambda out, v=v, f=f, t=t, want=at[t], x=x, vname=vname: (
                close("%s data, space %d -> %d" % (vname, f, t), out[0], want, 1e-4, 0),
                close("%s data, space %d -> %d -> 1" % (vname, f, t), out[1], x, 1e-4, 0))))

# --- time of flight: the positive root of c2 d^2 + c1 d + zero - tof (the
# smaller when both are); a quadratic term below 1.0E-4 c1^2 is left out
for zero, c1, c2, top in ((10.0, 100.0, 3.0, 2000), (2.0, 50.0, -0.5, 1200), (0.0, 5000.0, 0.0, 40000),
                          (-5.0, 20000.0, -1.5, 40000)):
    tof = np.linspace(max(zero, 0) + 20, top, 12).astype(np.float32)
    want = []
    for t in tof:
        if abs(c2 / c1 ** 2) <= 1e-4:
            want.append((t - zero) / c1)
            continue
        r = np.roots([c2, c1, zero - t])
        r = r[np.isreal(r)].real
        want.append(min(r[r > 0]))
    requests.append("tof %g %g %g %d %s" % (zero, c1, c2, len(tof), fmt(tof)))
    checks.append((1, lambda out, want=want, c=(zero, c1, c2): close("calcul_tof %s" % (c,), out[0], want, 2e-5, 1e-6)))

# --- wavelength change
for l1, l2 in ((1.5406, 0.7093), (0.7093, 1.5406), (1.5406, 1.5406)):
    tt = np.linspace(5, 175, 35).astype(np.float32)
    want = []
    for t in tt:
        s = np.sin(np.radians(t / 2)) * l2 / l1
        want.append(np.nan if s * s >= 1 else uctbx.d_star_sq_as_two_theta(uctbx.two_theta_as_d_star_sq(float(t), l1, deg=True), l2, deg=True))
    requests.append("wave %g %g %d %s" % (l1, l2, len(tt), fmt(tt)))
    checks.append((1, lambda out, want=want, l=(l1, l2): close("wavelength %s" % (l,), out[0], want, 2e-5, 1e-4)))

# --- integration between two marks: trapezoids against numpy.trapz
from scipy import stats
for n, marks in ((41, (3.0, 5.0)), (200, (0.0, 0.0)), (17, (50.0, 40.0))):
    x = np.sort(rng.uniform(20, 30, n)).astype(np.float32)
    y = (100 * np.exp(-0.5 * ((x - 25) / 0.8) ** 2) + 10 + rng.normal(0, 1, n)).astype(np.float32)
    sg = np.sqrt(np.abs(y)).astype(np.float32)
    requests.append("integrate %d %s %s %s %g %g" % (n, fmt(x), fmt(y), fmt(sg), marks[0], marks[1]))

    def check(out, x=x.astype(float), y=y.astype(float), m=marks):
        bg = m[0] + (m[1] - m[0]) / (x[-1] - x[0]) * (x - x[0])
        d = y - bg
        t = np.diff(x) * (d[1:] + d[:-1]) / 2
        close("integral", out[0][:3], [np.trapz(d, x), t[t >= 0].sum(), t[t < 0].sum()], 1e-4, 1e-2)
        close("centroid and maximum", out[0][4:], [np.sum(d * x) / np.sum(d), y.max()], 1e-4, 1e-3)
    checks.append((1, check))

# --- the linear background under a pattern: numpy.interp
bx = np.array([20, 22.5, 26, 29.5], np.float32)
by = np.array([10, 14, 9, 12], np.float32)
xs = np.concatenate([np.linspace(18, 32, 57), bx]).astype(np.float32)
requests.append("bginterp 4 %s %s %d %s" % (fmt(bx), fmt(by), len(xs), fmt(xs)))
checks.append((1, lambda out: close("linear background", out[0], np.interp(xs.astype(float), bx, by), 1e-6, 1e-5)))

# --- the microstructure line: scipy.stats.linregress
for n in (3, 12, 60):
    x = rng.uniform(0, 1, n).astype(np.float32)
    y = (0.004 * x + 0.0004 + rng.normal(0, 1e-4, n)).astype(np.float32)
    requests.append("linefit %d %s %s" % (n, fmt(x), fmt(y)))

    def check(out, x=x.astype(float), y=y.astype(float), n=n):
        r = stats.linregress(x, y)
        close("line n=%d" % n, out[0][:2], [r.slope, r.intercept], 1e-3, 1e-7)
        if n > 2:
            close("line sigmas n=%d" % n, out[0][2:4], [r.stderr, r.intercept_stderr], 1e-2, 1e-9)
    checks.append((1, check))

# --- the selected points' columns from 2theta: d, Q, sin(theta)/lambda by cctbx
for l in (1.5406, 0.7093):
    tt = np.linspace(5, 150, 30).astype(np.float32)
    requests.append("pic 1 1 %g 0 %d %s" % (l, len(tt), fmt(tt)))

    def check(out, tt=tt.astype(float), l=l):
        d = np.array([uctbx.two_theta_as_d(t, l, deg=True) for t in tt])
        want = np.column_stack([tt, d, 2 * np.pi / d, 0.5 / d, np.ones_like(tt)]).ravel()
        close("pic columns %g" % l, out[0], want, 1e-5, 1e-5)
    checks.append((1, check))

assert len(requests) == len(checks)
plan = list(zip(requests, checks))
result = subprocess.run([dump], input="\n".join(r for r, _ in plan) + "\n", capture_output=True, text=True, check=True)
lines = result.stdout.splitlines()
pos = 0
for _, (count, fn) in plan:
    out = [np.array([float(v) for v in lines[pos + k].split()]) for k in range(count)]
    pos += count
    fn(out)
if pos != len(lines):
    raise SystemExit("the dump printed %d lines, %d expected" % (len(lines), pos))
print("%d requests agree with scipy, numpy and cctbx" % len(plan))
