"""The simulated constant-wavelength pattern against scipy.stats: a pure
Gaussian peak (eta 0) is norm.pdf with sigma = FWHM / (2 sqrt(2 ln 2)), a
pure Lorentzian (eta 1) cauchy.pdf with gamma = FWHM / 2, a mixture their
weighted sum, each times its area on the linear background; the point
count is 20 per narrowest FWHM. Argument: the fit_cw_run_dump program."""
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats


def simulate(dump, folder, xmin, xmax, w, eta0, peaks, bkg=(10.0, 30.0)):
    words = "simulate %s %.6f %.6f 0 0 %.8f 0 %.6f 0 %.4f %.4f %d %s\n" % (
        folder, xmin, xmax, w, eta0, bkg[0], bkg[1], len(peaks),
        " ".join("%.6f %.6f %.6f %.6f" % p for p in peaks))
    out = subprocess.run([dump], input=words, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        print("FAIL: the dump ended with", out.returncode, out.stderr[-1000:])
        sys.exit(1)
    return np.loadtxt(folder + "/profile.som", ndmin=2)


def main():
    dump = sys.argv[1]
    ok = True
    cases = [  # eta0, peaks (position, area, fwhm shift, eta shift)
        ("gaussian", 0.0, [(30.0, 50.0, 0.0, 0.0)]),
        ("lorentzian", 1.0, [(30.0, 50.0, 0.0, 0.0)]),
        ("mixed, two peaks", 0.4, [(26.0, 20.0, 0.05, 0.0), (33.0, 80.0, 0.0, 0.2)]),
    ]
    for name, eta0, peaks in cases:
        with tempfile.TemporaryDirectory() as d:
            xmin, xmax, w = 20.0, 40.0, 0.01
            a = simulate(dump, d, xmin, xmax, w, eta0, peaks)
            y = a[:, 1]
            # The abscissae as the simulation forms them, in single precision
            # (the file's five decimals would move the flanks).
            n = len(y)
            step = (np.float32(xmax) - np.float32(xmin)) / np.float32(n - 1)
            x = (np.float32(xmin) + np.arange(n, dtype=np.float32) * step).astype(float)
            fwhm = [np.sqrt(w) + p[2] for p in peaks]
            n_expected = 20 * int((xmax - xmin) / min(fwhm))
            ref = 10.0 + (30.0 - 10.0) * (x - xmin) / (xmax - xmin)
            for (pos, area, _, de), h in zip(peaks, fwhm):
                e = eta0 + de
                g = stats.norm.pdf(x, pos, h / (2 * np.sqrt(2 * np.log(2))))
                l = stats.cauchy.pdf(x, pos, h / 2)
                ref = ref + area * (e * l + (1 - e) * g)
            err = np.max(np.abs(y - ref)) / np.max(np.abs(ref))
            good = len(x) == n_expected and err < 2e-5
            if len(peaks) > 1:
                per = [np.loadtxt("%s/profile_%d.sim" % (d, k + 1), ndmin=2) for k in range(len(peaks))]
                good = good and all(len(p) == n_expected for p in per)
            print("%-18s %d points (expected %d), largest error %.2e of the peak" % (name, len(x), n_expected, err))
            ok = ok and good
    if not ok:
        print("FAIL")
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
