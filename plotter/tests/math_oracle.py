#!/usr/bin/python3
"""The smoothing filters and the Fourier transforms against numpy and scipy:
  the five-point filter equals savgol_filter(y, 5, 2) inside (ends kept);
  fourier(+1) equals nn * ifft, fourier(-1) equals fft;
  realft(+1) is the packed transform with e^{+2 pi i}: [sum, Nyquist term,
  Re X1, -Im X1, ...] of numpy's rfft, and realft(-1) of it gives n/2 times
  the data;
  smooft: the points padded to L = m/2 points, frequency j multiplied by
  max(0, 1 - (pts/m)^2 j^2), the Nyquist term by max(0, 1 - pts^2/4), the
  ends kept; pure cosines of frequency j on the L-grid come out multiplied
  by that factor.

    math_oracle.py TOOL"""
import subprocess
import sys

import numpy as np
from scipy.signal import savgol_filter


def run(tool, head, values):
    text = head + "\n" + "\n".join(repr(float(v)) for v in values) + "\n"
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    return np.array([float(s) for s in out.split()], dtype=np.float64)


def close(name, got, want, tol):
    err = np.max(np.abs(got - want)) / max(1.0, np.max(np.abs(want)))
    if not err <= tol:
        print("FAIL %s: relative error %.3g > %.3g" % (name, err, tol))
        return 1
    return 0


def padded_length(n, pts):
    m = 2
    while m < int(np.float32(2 * pts) + np.float32(2 * n)):
        m *= 2
    return m


def smooft_expected(y, pts):
    n = len(y)
    m = padded_length(n, pts)
    L = m // 2
    w = np.zeros(L)
    w[:n] = y
    W = np.fft.rfft(w)
    c = (pts / m) ** 2
    j = np.arange(1, L // 2)
    W[1:L // 2] *= np.maximum(0.0, 1.0 - c * j * j)
    W[L // 2] *= max(0.0, 1.0 - 0.25 * pts * pts)
    out = np.fft.irfft(W, L)[:n]
    out[0], out[-1] = y[0], y[-1]
    return out, m, L


def main():
    tool = sys.argv[1]
    rng = np.random.default_rng(122)
    bad = 0
    for n in (5, 6, 17, 200):
        y = rng.uniform(0, 1000, n).astype(np.float32)
        want = savgol_filter(y.astype(np.float64), 5, 2)
        want[:2], want[-2:] = y[:2], y[-2:]
        bad += close("conv %d" % n, run(tool, "conv %d 0" % n, y), want, 2e-6)
    y = rng.uniform(0, 1, 4).astype(np.float32)
    if not np.array_equal(run(tool, "conv 4 0", y).astype(np.float32), y):
        print("FAIL conv 4: changed")
        bad += 1
    for nn in (1, 2, 8, 64, 1024):
        z = rng.normal(size=nn) + 1j * rng.normal(size=nn)
        pairs = np.empty(2 * nn, dtype=np.float32)
        pairs[0::2], pairs[1::2] = z.real, z.imag
        zz = pairs[0::2].astype(np.float64) + 1j * pairs[1::2]
        for isign, want in ((1, nn * np.fft.ifft(zz)), (-1, np.fft.fft(zz))):
            got = run(tool, "fourier %d %d" % (nn, isign), pairs)
            bad += close("fourier %d %+d" % (nn, isign), got[0::2] + 1j * got[1::2], want, 1e-5)
    for n in (2, 4, 16, 256, 4096):
        x = rng.normal(size=n).astype(np.float32)
        X = np.fft.rfft(x.astype(np.float64))
        want = np.empty(n)
        want[0], want[1] = X[0].real, X[n // 2].real
        want[2::2], want[3::2] = X[1:n // 2].real, -X[1:n // 2].imag
        packed = run(tool, "realft %d 1" % n, x)
        bad += close("realft %d" % n, packed, want, 1e-5)
        back = run(tool, "realft %d -1" % n, packed.astype(np.float32))
        bad += close("realft %d inverse" % n, back, (n / 2) * x.astype(np.float64), 1e-5)
    for n, pts in ((100, 5), (37, 1), (1000, 20), (333, 7.5)):
        y = (rng.uniform(100, 200, n) + 50 * np.sin(np.arange(n) / 5.0)).astype(np.float32)
        want, m, L = smooft_expected(y.astype(np.float64), pts)
        got = run(tool, "smooft %d %r" % (n, pts), y)
        bad += close("smooft %d %g" % (n, pts), got, want, 2e-5)
        if np.float32(got[0]) != y[0] or np.float32(got[-1]) != y[-1]:
            print("FAIL smooft %d: an end moved" % n)
            bad += 1
    # n = 100, pts = 5: m = 256, L = 128.
    if padded_length(100, 5) != 256:
        print("FAIL padded length")
        bad += 1
    # Cosines of frequency j on the L-grid.
    n, pts = 100, 5
    m = padded_length(n, pts)
    L = m // 2
    for j in (1, 3, 10, 20, 40):
        y = np.cos(2 * np.pi * j * np.arange(n) / L).astype(np.float32)
        want, _, _ = smooft_expected(y.astype(np.float64), pts)
        factor = max(0.0, 1 - (pts / m) ** 2 * j * j)
        got = run(tool, "smooft %d %r" % (n, pts), y)
        bad += close("smooft cosine %d" % j, got, want, 2e-5)
        print("cosine %2d: factor %.5f" % (j, factor))
    print("%d failures" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
